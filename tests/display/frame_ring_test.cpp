// The frame ring between the composer and the drawing side: reclaiming released frames, taking
// over their buffers, a full ring, the hold of screen re-creation, the ring fault, and the switch
// to manual presentation with the real display thread.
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
        ASSERT_EQ(display_ring_fault(), nullptr);
    }

    // What present_frame does with the ring once it has drawn the newest frame.
    static void draw_newest() {
        int32_t newest = frame_ring.newest.load();
        display_release_older(newest);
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
    EXPECT_EQ(display_ring_fault(), nullptr);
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
            display_invalidate_snapshot();
            compose_frame();
            ASSERT_TRUE(std::equal(incremental.begin(), incremental.end(), newest_frame().pixels))
                << "step " << step;
            break;
        }
        }
        ASSERT_EQ(display_ring_fault(), nullptr) << "step " << step;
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
            if (pick(20) == 0) display_invalidate_snapshot();
            break;
        }
        ASSERT_EQ(display_ring_fault(), nullptr) << "step " << step;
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

// The real display thread composes while presentation is automatic; the first display_now waits
// for one more of its frames and switches to manual, after which display_now composes at once.
TEST_F(FrameRingTest, DisplayNowSwitchesToManual) {
    ChildResult child = run_child([] {
        std::thread(display_thread).detach();
        put_text(1, 1, "BEFORE", 0x07);
        long long start = monotonic_ms();
        display_now();
        long long waited = monotonic_ms() - start;
        child_check(auto_display.load() == 0, "manual after the first display_now");
        child_check(waited < 5000, "the switch waits for one composing pass, not for ever");
        child_check(cell_difference(newest_frame(), 0, 0, 'B', 7, 0).empty(), "frame shows page");

        // Manual: composed on this thread before display_now returns.
        put_text(1, 1, "AFTER", 0x07);
        int32_t before = frame_ring.newest.load();
        display_now();
        child_check(frame_ring.newest.load() == display_next_slot(before), "a frame at once");
        child_check(cell_difference(newest_frame(), 0, 0, 'A', 7, 0).empty(), "shows the change");
        for (int pass = 0; pass < 10; ++pass) { // the display thread composes no more
            put_cell(2, 1 + pass, 'x', 0x07);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        child_check(frame_ring.newest.load() == display_next_slot(before), "no frame in manual");

        display_auto();
        long long deadline = monotonic_ms() + 1000;
        while (frame_ring.newest.load() == display_next_slot(before) && monotonic_ms() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        child_check(cell_difference(newest_frame(), 9, 1, 'x', 7, 0).empty(), "automatic again");
    });
    EXPECT_TRUE(child.exited) << child.err;
    EXPECT_EQ(child.exit_code, 0) << child.err;
}

// A switch to manual is served between the display thread's passes: its frame comes at once,
// and the passes, which count the blink's phases, keep their grid however often the program
// switches.
TEST_F(FrameRingTest, SwitchesToManualLeaveThePassGridAlone) {
    ChildResult child = run_child([] {
        std::thread(display_thread).detach();
        constexpr int SWITCHES = 40;
        long long start = monotonic_ms();
        uint32_t counted = frame_counter.load();
        for (int i = 0; i < SWITCHES; ++i) {
            put_cell(1, 1 + i, 'x', 0x07);
            display_now();
            child_check(auto_display.load() == 0, "manual after each switch");
            child_check(cell_difference(newest_frame(), i, 0, 'x', 7, 0).empty(), "its frame");
            display_auto();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        long long elapsed = monotonic_ms() - start;
        long long passes = static_cast<long long>(frame_counter.load() - counted);
        fprintf(stderr, "%d switches in %lld ms, %lld passes\n", SWITCHES, elapsed, passes);
        child_check(passes <= elapsed / 32 + 1, "no more passes than the grid has");
    });
    EXPECT_TRUE(child.exited) << child.err;
    EXPECT_EQ(child.exit_code, 0) << child.err;
}

// While nothing changes the display thread sleeps through its passes: it looks only where the
// blink phase changes while a cursor shows (else about once a second), yet counts every pass of
// the grid, so that a cursor shown goes on blinking in step. What the program writes before it goes
// to sleep is composed when it does.
TEST_F(FrameRingTest, TheDisplayThreadSleepsThroughPassesWhileNothingChanges) {
    ChildResult child = run_child([] {
        rt_set_program_waits_handler(display_program_waits);
        std::thread(display_thread).detach();
        put_text(1, 1, "STILL", 0x07);
        rt_program_waits();
        for (int waited = 0; waited < 1000 && frame_ring.newest.load() == 0; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        child_check(frame_ring.newest.load() != 0, "a first frame");

        struct Case {
            const char* what;
            bool cursor;
            uint32_t most_frames; // in one second: none, or one a blink phase
            uint32_t most_looks;  // in one second: the safety look, or one a blink phase
            uint32_t owed_passes; // slept through and not yet counted: up to a sleep's worth
        };
        for (const Case& c :
             {Case{"no cursor", false, 0, 2, 32}, Case{"cursor shown", true, 5, 6, 8}}) {
            place_cursor(3, 1, c.cursor);
            rt_program_waits();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            long long start = monotonic_ms();
            uint32_t looks = display_looks.load(), passes = frame_counter.load();
            int32_t newest = frame_ring.newest.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            long long grid = (monotonic_ms() - start) / 32;
            uint32_t looked = display_looks.load() - looks;
            uint32_t counted = frame_counter.load() - passes;
            uint32_t frames = uint32_t(frame_ring.newest.load() - newest + 64) % 64;
            fprintf(stderr, "%s: %u looks, %u passes counted, %u frames in %lld passes\n", c.what,
                    looked, counted, frames, grid);
            child_check(looked <= c.most_looks, "a look where the blink phase changes, no more");
            // The passes slept through are counted when the thread next wakes.
            child_check(counted + c.owed_passes + 2 >= grid && counted <= grid + 2,
                        "every pass counted");
            child_check(frames <= c.most_frames, "frames only for the blink");
            child_check(!c.cursor || frames >= 3, "the cursor blinks");
        }

        place_cursor(3, 1, false);
        int32_t before = frame_ring.newest.load();
        put_text(2, 1, "MOVED", 0x07);
        rt_program_waits();
        for (int waited = 0; waited < 1000 && frame_ring.newest.load() == before; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        child_check(cell_difference(newest_frame(), 0, 1, 'M', 7, 0).empty(), "the change shown");
    });
    EXPECT_TRUE(child.exited) << child.err;
    EXPECT_EQ(child.exit_code, 0) << child.err;
}

TEST_F(FrameRingTest, DisplayNowParksWhenTheProcessIsStopping) {
    // No display thread answers: a stopping process parks the program thread instead.
    ChildResult child = run_child(
        [] {
            stop_requested.store(1);
            std::thread([] {
                while (threads_done.program_parked.load() == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                _exit(0);
            }).detach();
            display_now();
            _exit(4);
        },
        3000);
    EXPECT_TRUE(child.exited) << child.err;
    EXPECT_EQ(child.exit_code, 0) << child.err;
}

} // namespace
