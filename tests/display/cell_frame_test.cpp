// Cell frames, which the composer makes for the front ends that draw text themselves: what a frame
// carries, what makes a new one, and the ring's hand-over with cell buffers.
#include "tests/display/display_fixture.h"

#include "screen/text.h"

#include <cstring>
#include <functional>
#include <random>

namespace {

class CellFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        make_start_up_screen();
        compose_set_frame_kind(DISPLAY_CELL_FRAMES);
    }

    static bool newest_shows_the_page() {
        const DisplayFrame& frame = newest_frame();
        const ImageRecord& page = page0();
        return frame.cells != nullptr && frame.width == page.width && frame.height == page.height &&
               memcmp(frame.cells, page.data, size_t(page.width * page.height * 2)) == 0;
    }

    // What present_frame does with the ring once it has drawn the newest frame.
    static void draw_newest() {
        int32_t newest = frame_ring.newest.load();
        ring_release_older(newest);
        frame_ring.slots[newest].drawn.store(1);
    }
};

TEST_F(CellFrameTest, CarriesThePageItsCursorColoursBlinkPhaseAndClears) {
    scr_cls(0, 0, 0);
    put_text(1, 1, "HELLO", 0x1E);
    put_cell(2, 1, 'B', 0x87);
    place_cursor(3, 80, true, 0, 7);
    shared_store(page0().pending_wrap, uint8_t(2)); // owed after a bare locate: the next row
    set_blink_phase(true);
    compose_frame();

    ASSERT_EQ(ring_fault(), nullptr);
    const DisplayFrame& frame = newest_frame();
    EXPECT_EQ(frame.pixels, nullptr) << "no pixels";
    EXPECT_TRUE(newest_shows_the_page());
    EXPECT_EQ(frame.size, 80 * 25 * 2);
    EXPECT_EQ(frame.cursor.col, 0);
    EXPECT_EQ(frame.cursor.row, 3);
    EXPECT_EQ(frame.cursor.visible, 1);
    EXPECT_EQ(frame.cursor.start, 0);
    EXPECT_EQ(frame.cursor.end, 7);
    EXPECT_EQ(frame.blink_phase, 1);
    EXPECT_TRUE(std::equal(frame.colours, frame.colours + 16, page0().palette));
    EXPECT_EQ(frame.clears, scr_clear_count.load());
    EXPECT_EQ(frame.change.count, 0);
}

// From a composed page with the cursor hidden and nothing blinking, each change in turn, and
// whether it makes a new frame. The cursor's own blink is the front end's: a terminal blinks it.
TEST_F(CellFrameTest, ANewFrameComesForWhatTheTextFrontEndsShow) {
    compose_frame();
    ASSERT_EQ(frame_ring.newest.load(), 1);
    struct Change {
        const char* what;
        std::function<void()> change;
        bool new_frame;
    };
    const Change changes[] = {
        {"nothing", [] {}, false},
        {"a cell", [] { put_cell(5, 5, 'x', 0x07); }, true},
        {"the hidden cursor moves", [] { place_cursor(4, 4, false); }, false},
        {"the cursor shows", [] { place_cursor(4, 4, true); }, true},
        {"the shown cursor moves", [] { place_cursor(4, 5, true); }, true},
        {"its shape", [] { place_cursor(4, 5, true, 0, 15); }, true},
        {"the blink phase, nothing blinks", [] { set_blink_phase(true); }, false},
        {"a blinking cell", [] { put_cell(6, 6, 'b', 0x8F); }, true},
        {"the blink phase, a cell blinks", [] { set_blink_phase(false); }, true},
        {"a clear of a blank page",
         [] {
             put_cell(5, 5, ' ', 0x07);
             put_cell(6, 6, ' ', 0x07);
             compose_frame();
             scr_cls(0, 0, 0);
         },
         true},
        {"the palette", [] { page0().palette[1] = 0xFF123456; }, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        int32_t before = frame_ring.newest.load();
        compose_frame();
        EXPECT_EQ(frame_ring.newest.load() != before, c.new_frame);
        EXPECT_TRUE(newest_shows_the_page());
        ASSERT_EQ(ring_fault(), nullptr);
        draw_newest();
    }
}

// Random changes, compositions and draws: the ring stays sound after every step, the buffers of
// released frames are taken over, and a composition after a draw shows the page.
TEST_F(CellFrameTest, RandomHandOversKeepTheRingSound) {
    std::mt19937 random(20260303);
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    for (int step = 0; step < 3000; ++step) {
        switch (pick(5)) {
        case 0: put_cell(1 + pick(25), 1 + pick(80), uint8_t(pick(256)), uint8_t(pick(256))); break;
        case 1:
            place_cursor(1 + pick(25), 1 + pick(80), pick(2), uint8_t(pick(8)), uint8_t(pick(16)));
            break;
        case 2: set_blink_phase(pick(2)); break;
        case 3: compose_frame(); break;
        case 4:
            draw_newest();
            compose_frame();
            ASSERT_TRUE(newest_shows_the_page()) << "step " << step;
            break;
        }
        ASSERT_EQ(ring_fault(), nullptr) << "step " << step;
    }
}

TEST_F(CellFrameTest, TheRingCheckerFindsBrokenCellSlots) {
    compose_frame();
    put_cell(1, 1, 'x', 0x07);
    compose_frame();
    ASSERT_EQ(ring_fault(), nullptr);
    DisplayFrame& frame = frame_ring.slots[2];
    frame.size = 80 * 25 * 4;
    EXPECT_STREQ(ring_fault(), "a frame's size is wrong");
    frame.size = 80 * 25 * 2;
    frame.pixels = frame_ring.slots[1].pixels; // null: still sound
    EXPECT_EQ(ring_fault(), nullptr);
    uint32_t pixel = 0;
    frame.pixels = &pixel;
    EXPECT_STREQ(ring_fault(), "a slot owns two buffers");
    frame.pixels = nullptr;
    frame_ring.slots[3].cells = frame.cells;
    EXPECT_STREQ(ring_fault(), "a slot outside the pending run owns a buffer");
    frame_ring.slots[3].cells = nullptr;
}

} // namespace
