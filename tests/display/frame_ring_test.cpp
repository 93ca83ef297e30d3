// The frame ring between the composer and the drawing side: reclaiming released frames, taking
// over their buffers, a full ring, the hold of screen re-creation and the ring fault.
#include "tests/display/display_fixture.h"

#include "runtime/flags.h"
#include "tests/support/child_process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {

class FrameRingTest : public ::testing::Test {
  protected:
    void SetUp() override { make_start_up_screen(); }

    // A change on the page and a composition: one new frame unless the ring is full.
    void compose_change() {
        ++changes;
        put_cell(1 + changes / 80 % 25, 1 + changes % 80, uint8_t('A' + changes % 26), 0x07);
        compose_frame();
        ASSERT_EQ(ring_fault(), nullptr);
    }

    // What present_frame does with the ring once it has drawn the newest frame.
    static void draw_newest() {
        int32_t newest = frame_ring.newest.load();
        ring_release_older(newest);
        frame_ring.slots[newest].drawn.store(1);
    }

    int changes = 0;
};

TEST_F(FrameRingTest, ReleasedFramesAreReclaimedAndTheirBufferTakenOver) {
    for (int i = 0; i < 6; ++i) compose_change();
    ASSERT_EQ(frame_ring.first_pending.load(), 1);
    ASSERT_EQ(frame_ring.newest.load(), 6);
    uint32_t* buffer_of_3 = frame_ring.slots[3].pixels;

    draw_newest(); // slots 1 to 5 become releasable
    compose_change();
    // Slots 1 and 2 are freed; slot 3, the oldest left and of the same size, gives its buffer to
    // the new frame in slot 7. The four newest are never freed.
    EXPECT_EQ(frame_ring.newest.load(), 7);
    EXPECT_EQ(frame_ring.first_pending.load(), 4);
    EXPECT_EQ(frame_ring.slots[1].pixels, nullptr);
    EXPECT_EQ(frame_ring.slots[2].pixels, nullptr);
    EXPECT_EQ(frame_ring.slots[3].pixels, nullptr);
    EXPECT_EQ(frame_ring.slots[7].pixels, buffer_of_3);
    EXPECT_EQ(frame_ring.slots[7].releasable.load(), 0);
    EXPECT_EQ(frame_ring.slots[7].drawn.load(), 0);
    EXPECT_EQ(cell_difference(newest_frame(), 7, 0, 'H', 7, 0), "") << "the frame is complete";
}

TEST_F(FrameRingTest, UnreleasedFramesAreKept) {
    for (int i = 0; i < 10; ++i) compose_change();
    EXPECT_EQ(frame_ring.first_pending.load(), 1);
    for (int32_t slot = 1; slot <= 10; ++slot) EXPECT_NE(frame_ring.slots[slot].pixels, nullptr);
}

TEST_F(FrameRingTest, FullRingComposesNothingUntilFramesAreReleased) {
    for (int i = 0; i < FRAME_SLOTS; ++i) compose_change();
    ASSERT_EQ(frame_ring.newest.load(), 64);
    ASSERT_EQ(frame_ring.first_pending.load(), 1);

    compose_change();
    EXPECT_EQ(frame_ring.newest.load(), 64) << "a full ring composes nothing";

    draw_newest();
    compose_frame(); // the change made while the ring was full
    EXPECT_EQ(frame_ring.newest.load(), 1);
    EXPECT_EQ(frame_ring.first_pending.load(), 62);
    EXPECT_EQ(cell_difference(newest_frame(), 65 % 80, 0, uint8_t('A' + 65 % 26), 7, 0), "");
    EXPECT_EQ(ring_fault(), nullptr);
}

// Random changes of cells (blinking ones among them), of the cursor and the blink phase, with
// compositions and draws in between: the ring stays sound after every step, and every
// incremental frame equals the frame composed in full from the same page.
TEST_F(FrameRingTest, RandomHandOversKeepTheRingSoundAndFramesExact) {
    std::mt19937 random(20260101);
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    for (int step = 0; step < 3000; ++step) {
        switch (pick(6)) {
        case 0: put_cell(1 + pick(25), 1 + pick(80), uint8_t(pick(256)), uint8_t(pick(256))); break;
        case 1:
            place_cursor(1 + pick(25), 1 + pick(80), pick(2), uint8_t(pick(8)), uint8_t(pick(16)));
            break;
        case 2: set_blink_phase(pick(2)); break;
        case 3: compose_frame(); break;
        case 4: draw_newest(); break;
        case 5: {
            draw_newest();
            compose_frame();
            if (frame_ring.newest.load() == 0) break;
            const DisplayFrame& frame = newest_frame();
            std::vector<uint32_t> incremental(frame.pixels,
                                              frame.pixels + frame.width * frame.height);
            draw_newest();
            compose_invalidate_snapshot();
            compose_frame();
            ASSERT_TRUE(std::equal(incremental.begin(), incremental.end(), newest_frame().pixels))
                << "step " << step;
            break;
        }
        }
        ASSERT_EQ(ring_fault(), nullptr) << "step " << step;
    }
}

// A window that copies only the newest frame's change onto the picture it shows, skipping frames
// at random as a busy window would: after every presentation its picture equals the newest frame
// pixel for pixel, so no change of a skipped frame is lost.
TEST_F(FrameRingTest, DrawingOnlyEachChangeShowsEveryFrameExactly) {
    std::mt19937 random(20260202);
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    std::vector<uint32_t> shown;
    for (int step = 0; step < 4000; ++step) {
        switch (pick(8)) {
        case 0:
        case 1: put_cell(1 + pick(25), 1 + pick(80), uint8_t(pick(256)), uint8_t(pick(256))); break;
        case 2:
            place_cursor(1 + pick(25), 1 + pick(80), pick(2), uint8_t(pick(8)), uint8_t(pick(16)));
            break;
        case 3: set_blink_phase(pick(2)); break;
        case 4:
        case 5: compose_frame(); break;
        case 6: {
            int32_t newest = frame_ring.newest.load();
            if (newest == 0 || frame_ring.slots[newest].drawn.load()) break;
            const DisplayFrame& frame = frame_ring.slots[newest];
            size_t pixels = size_t(frame.width) * size_t(frame.height);
            if (shown.size() != pixels) shown.assign(frame.pixels, frame.pixels + pixels);
            ASSERT_LE(frame.change.count, FRAME_CHANGE_RECTS);
            for (int32_t i = 0; i < frame.change.count; ++i) {
                const PixelRect& r = frame.change.rects[i];
                ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.left + r.width <= frame.width &&
                            r.top + r.height <= frame.height)
                    << "step " << step;
                for (int32_t y = r.top; y < r.top + r.height; ++y)
                    std::copy_n(frame.pixels + y * frame.width + r.left, r.width,
                                shown.begin() + y * frame.width + r.left);
            }
            draw_newest();
            ASSERT_TRUE(std::equal(shown.begin(), shown.end(), frame.pixels)) << "step " << step;
            break;
        }
        case 7:
            if (pick(20) == 0) compose_invalidate_snapshot();
            break;
        }
        ASSERT_EQ(ring_fault(), nullptr) << "step " << step;
    }
}

TEST_F(FrameRingTest, ScreenRecreationHoldsCompositionOff) {
    display_hold.store(1);
    compose_change();
    EXPECT_EQ(display_hold.load(), 2) << "the hold is granted";
    EXPECT_EQ(frame_ring.newest.load(), 0);
    compose_frame();
    EXPECT_EQ(frame_ring.newest.load(), 0) << "nothing while the hold lasts";
    display_hold.store(0);
    compose_frame();
    EXPECT_EQ(frame_ring.newest.load(), 1);
}

TEST_F(FrameRingTest, SlotThatStillOwnsPixelsEndsTheProcessWith9090) {
    compose_change();
    frame_ring.slots[2].pixels = static_cast<uint32_t*>(malloc(16)); // a broken hand-over
    EXPECT_EXIT(compose_change(), ::testing::ExitedWithCode(exit_code_seen(9090)), "");
}

} // namespace
