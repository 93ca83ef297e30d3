// The screen and its pages: the start-up screen, scr_screen and scr_width rebuilding the pages
// (with the display side held off meanwhile), scr_pcopy, the destination, source and display
// page, page 8 made on first use, and the calls refused; then the image table beneath them.
#include "screen_start_up.h"
#include "tests/support/watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Every test starts from the start-up screen built by screen_start_up, so the page slots 2 to 9
// and the handle -2 it leaves are the baseline the checks below compare against.
class Pages : public testing::Test {
  protected:
    void SetUp() override { screen_start_up(); }
    // Disarming runs after every test, so a watchdog armed by one hand-shake test is cleared
    // before the next test starts.
    void TearDown() override { watchdog_disarm(); } // the hand-shake tests bound their waits
};

// Rows and columns are 1-based, as in the cursor fields; the walk stops at the first differing
// cell, so an 80 by 25 page needs all 2000 cells to match.
bool all_cells_are(const ImageRecord* image, uint16_t cell) {
    for (int32_t row = 1; row <= image->height; ++row)
        for (int32_t col = 1; col <= image->width; ++col)
            if (cell_of(image, row, col) != cell) return false;
    return true;
}

// Tells whether an image's cells sit inside the shared video text block, as the first pages of a
// size do, rather than in memory the image owns; the upper bound is exclusive.
bool lies_in_block(const ImageRecord* image) {
    return image->data >= VideoTextBlock && image->data < VideoTextBlock + VIDEO_TEXT_BLOCK_SIZE;
}

// Copies the page table's slot list so a test can compare it whole against an expected vector;
// after start-up it is slots 2 to 9 for pages 0 to 7.
std::vector<int32_t> page_slots() {
    return std::vector<int32_t>(PageTable.slots, PageTable.slots + PageTable.count);
}

// Handles are negated slot numbers: -2 names slot 2, which holds page 0 and is at once the
// display, the destination and the source. Slots 0 and 1 stay unused, so ten slots are handed out
// for eight pages. Each 80 by 25 page takes 4000 bytes of cells and starts 4096 bytes after the
// one before, and the print window runs from row 1 to 24, leaving row 25 outside it.
TEST_F(Pages, StartUpScreen) {
    EXPECT_EQ(scr_get_display(), -2);
    EXPECT_EQ(scr_get_dest(), -2);
    EXPECT_EQ(source_image.slot.load(), 2);
    EXPECT_EQ(display_page.record.load(), slot_record(2));
    EXPECT_EQ(page_slots(), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(ImageTable.handed_out, 10);
    EXPECT_EQ(slot_record(0)->in_use, 0);
    EXPECT_EQ(slot_record(1)->in_use, 0);
    for (int32_t page = 0; page < 8; ++page) {
        SCOPED_TRACE(page);
        const ImageRecord* p = page_record(page);
        EXPECT_EQ(p->data, VideoTextBlock + page * 4096);
        EXPECT_EQ(p->width, 80);
        EXPECT_EQ(p->height, 25);
        EXPECT_EQ(p->font, 16);
        EXPECT_EQ(p->fg, 7);
        EXPECT_EQ(p->bg, 0u);
        EXPECT_EQ(p->cursor_row, 1);
        EXPECT_EQ(p->cursor_col, 1);
        EXPECT_EQ(p->cursor_visible, 0);
        EXPECT_EQ(p->cursor_start, 4);
        EXPECT_EQ(p->cursor_end, 4);
        EXPECT_EQ(p->view_top, 1);
        EXPECT_EQ(p->view_bottom, 24);
        EXPECT_EQ(p->pending_wrap, 0);
        EXPECT_EQ(p->colour_mask, 0xFFFFu);
        EXPECT_EQ(p->flags, IMG_OWNS_PALETTE | IMG_SCREEN_PAGE);
    }
    // The block holds 16-bit cells, so the walk steps two bytes at a time; ASSERT stops at the
    // first non-blank cell instead of reporting thousands.
    for (int32_t i = 0; i < VIDEO_TEXT_BLOCK_SIZE; i += 2)
        ASSERT_EQ(shared_load_cell(VideoTextBlock + i), BLANK_TEXT_CELL) << i;
    EXPECT_EQ(auto_tall_allowed, 1);
    EXPECT_EQ(pending_text_size.columns, -1);
    EXPECT_EQ(display_hold.load(), 0);
}

// With threads_started set, a rebuild would wait for a display side that no thread plays;
// scr_screen with mode 0 and no pending size must therefore return without rebuilding, keeping the
// text, the cursor at column 5 after "kept", and display_hold at 0.
TEST_F(Pages, ScreenCallWithNothingPendingChangesNothing) {
    watchdog_arm(20); // a hand-shake nobody answers would hang: end the test instead
    threads_started.store(1);
    print_text("kept", 0);
    scr_screen(0, SCREEN_MODE);
    EXPECT_EQ(row_text(page_record(0), 1), "kept");
    EXPECT_EQ(page_record(0)->cursor_col, 5);
    EXPECT_EQ(page_slots(), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(display_hold.load(), 0);
}

// Page 0 gets attribute 0x1E (background 1 in the high nibble, foreground 14 in the low) before
// the print, so the copied first cell reads 0x1E00 | 's'. Page 1's colour, its cursor row and a
// byte past its 4000 cell bytes are set beforehand to show that scr_pcopy moves exactly 80 * 25 *
// 2 bytes of cells and nothing of the record or of the gap before the next page.
TEST_F(Pages, PageCopyMovesCellsOnly) {
    scr_color(14, 1, 0, COLOR_FOREGROUND | COLOR_BACKGROUND);
    print_text("saved text", 0);
    ImageRecord* target = page_record(1);
    target->fg = 3;
    shared_store(target->cursor_row, int16_t(7));
    shared_store(VideoTextBlock[4096 + 4000], uint8_t(0x5A)); // beyond page 1's cells

    // A copy onto itself must leave the text as it was.
    scr_pcopy(0, 0);
    EXPECT_EQ(row_text(page_record(0), 1), "saved text");
    scr_pcopy(0, 1);
    EXPECT_EQ(memcmp(VideoTextBlock, VideoTextBlock + 4096, 4000), 0);
    EXPECT_EQ(cell_of(target, 1, 1), 0x1E00 | 's');
    EXPECT_EQ(target->fg, 3);
    EXPECT_EQ(target->cursor_row, 7);
    EXPECT_EQ(target->cursor_col, 1);
    EXPECT_EQ(VideoTextBlock[4096 + 4000], 0x5A);
    EXPECT_EQ(pending_error.load(), 0);
}

// Page 8 does not exist at start-up: the first img_page(8) takes the next free slot, 10, and
// appends it as a ninth page table entry, and a second call returns the same slot rather than
// making another. Unlike pages 0 to 7 its cells are owned memory outside the block, and it shares
// page 0's palette instead of owning one.
TEST_F(Pages, PageEightOnFirstUse) {
    int32_t slot = img_page(8);
    ASSERT_EQ(slot, 10);
    ASSERT_EQ(PageTable.count, 9);
    EXPECT_EQ(img_page(8), slot);
    const ImageRecord* p = slot_record(slot);
    EXPECT_EQ(p->width, 80);
    EXPECT_EQ(p->height, 25);
    EXPECT_FALSE(lies_in_block(p));
    EXPECT_TRUE(all_cells_are(p, BLANK_TEXT_CELL));
    EXPECT_EQ(p->palette, page_record(0)->palette);
    EXPECT_EQ(p->flags, IMG_SCREEN_PAGE | IMG_OWNS_DATA);
    EXPECT_EQ(p->font, 16);
    EXPECT_EQ(p->cursor_row, 1);
    EXPECT_EQ(p->cursor_col, 1);
    EXPECT_EQ(p->view_top, 1);
    EXPECT_EQ(p->view_bottom, 24);

    // Printing to page 8 through the destination must leave page 0 untouched, which shows the two
    // records keep separate cells.
    scr_set_dest(8);
    print_text("page eight", 0);
    EXPECT_EQ(row_text(p, 1), "page eight");
    EXPECT_EQ(row_text(page_record(0), 1), "");
}

// An explicit 80 by 50 size rebuilds all eight pages with font 8, view bottom 49 and blank cells,
// 8000 bytes apart in the block (80 * 50 * 2), clears the automatic tall switch and the pending
// row count, and points display and destination back at page 0's slot.
TEST_F(Pages, WidthEightyByFiftyRebuildsTheScreen) {
    print_text("gone", 0);
    scr_width(0, 80, 50, WIDTH_COLUMNS | WIDTH_ROWS);
    EXPECT_EQ(auto_tall_allowed, 0);
    EXPECT_EQ(pending_text_size.rows, -1);
    EXPECT_EQ(scr_get_display(), -PageTable.slots[0]);
    EXPECT_EQ(scr_get_dest(), -PageTable.slots[0]);
    for (int32_t page = 0; page < 8; ++page) {
        SCOPED_TRACE(page);
        const ImageRecord* p = page_record(page);
        EXPECT_EQ(p->data, VideoTextBlock + page * 8000);
        EXPECT_EQ(p->height, 50);
        EXPECT_EQ(p->font, 8);
        EXPECT_EQ(p->fg, 7);
        EXPECT_EQ(p->bg, 0u);
        EXPECT_EQ(p->cursor_row, 1);
        EXPECT_EQ(p->cursor_col, 1);
        EXPECT_EQ(p->view_bottom, 49);
        EXPECT_TRUE(all_cells_are(p, BLANK_TEXT_CELL));
    }
    EXPECT_EQ(ImageTable.released_count, 0); // the eight old slots were taken again
}

// Asking for the size the screen already has still clears the tall switch, but the text and the
// page slots stay as they were.
TEST_F(Pages, WidthOfTheCurrentSizeRebuildsNothing) {
    print_text("kept", 0);
    scr_width(0, 80, 25, WIDTH_COLUMNS | WIDTH_ROWS);
    EXPECT_EQ(auto_tall_allowed, 0);
    EXPECT_EQ(row_text(page_record(0), 1), "kept");
    EXPECT_EQ(page_slots(), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9}));
}

// Each size is checked for its font, its view bottom (rows minus one) and where its pages lie. For
// a stride s the first min(65536 / s, 8) pages sit s bytes apart in the block and the rest outside
// it: 80 by 43 gives 6880 bytes and 65536 / 6880 = 9, so all eight lie in the block, while 200 by
// 200 needs 80000 bytes a page, so stride 0 marks that none does. 40 by 25 steps 2048 bytes
// although its cells take 2000.
TEST_F(Pages, OtherTextSizes) {
    struct Case {
        int32_t columns, rows, font;
        int64_t stride; // 0: no page lies in the block
        int32_t view_bottom;
    };
    const Case cases[] = {
        {40, 25, 17, 2048, 24},
        {80, 43, 14, 80 * 43 * 2, 42},
        {42, 25, 16, 42 * 25 * 2, 24},
        {200, 200, 8, 0, 199},
    };
    for (const Case& c : cases) {
        // The trace value packs the size, so 80 by 43 shows as 80043.
        SCOPED_TRACE(c.columns * 1000 + c.rows);
        scr_width(0, c.columns, c.rows, WIDTH_COLUMNS | WIDTH_ROWS);
        ASSERT_EQ(pending_error.load(), 0);
        int64_t in_block = c.stride != 0 ? std::min<int64_t>(65536 / c.stride, 8) : 0;
        for (int32_t page = 0; page < 8; ++page) {
            const ImageRecord* p = page_record(page);
            EXPECT_EQ(p->width, c.columns);
            EXPECT_EQ(p->height, c.rows);
            EXPECT_EQ(p->font, c.font);
            EXPECT_EQ(p->view_bottom, c.view_bottom);
            if (page < in_block)
                EXPECT_EQ(p->data, VideoTextBlock + page * c.stride) << page;
            else
                EXPECT_FALSE(lies_in_block(p)) << page;
            EXPECT_TRUE(all_cells_are(p, BLANK_TEXT_CELL)) << page;
        }
    }
}

// Each call is refused with the error given and leaves the screen as it was.
TEST_F(Pages, RefusedCalls) {
    // An image of a different size from the pages, so that a page copy between unequal sizes can
    // be shown refused.
    int32_t other = img_create(40, 25, 0);
    ASSERT_NE(other, 0);
    struct Case {
        const char* name;
        std::function<void()> call;
        int32_t error;
    };
    const Case cases[] = {
        {"page copy from a free slot", [] { scr_pcopy(-50, 0); }, 5},
        {"page copy to a free slot", [] { scr_pcopy(0, -50); }, 5},
        {"page copy between sizes", [other] { scr_pcopy(0, -other); }, 5},
        {"destination a free slot", [] { scr_set_dest(-50); }, 258},
        {"source a free slot", [] { scr_set_source(-50); }, 258},
        {"width of a free slot", [] { scr_image_width(-50, IMAGE_WIDTH_HANDLE); }, 258},
        {"reserved slot 1", [] { scr_set_dest(-1); }, 258},
        {"most negative handle", [] { scr_set_dest(INT32_MIN); }, 258},
        {"free a page number", [] { img_free(1, 1); }, 5},
        {"free a screen page", [] { img_free(-2, 1); }, 5},
        {"free a free slot", [] { img_free(-50, 1); }, 258},
        {"screen mode 3", [] { scr_screen(3, SCREEN_MODE); }, 5},
        {"screen mode 14", [] { scr_screen(14, SCREEN_MODE); }, 5},
        {"screen mode 13 (graphics)", [] { scr_screen(13, SCREEN_MODE); }, 5},
        {"width without sizes", [] { scr_width(0, 80, 50, 0); }, 5},
        {"width of 0 rows", [] { scr_width(0, 80, 0, WIDTH_COLUMNS | WIDTH_ROWS); }, 5},
        {"width of 70000 columns", [] { scr_width(0, 70000, 25, WIDTH_COLUMNS | WIDTH_ROWS); }, 5},
        {"width of another target", [] { scr_width(1, 80, 50, WIDTH_COLUMNS | WIDTH_ROWS); }, 5},
        {"negative page", [] { img_page(-3); }, 5},
    };
    // The error is cleared before each call so a refusal left by the previous case cannot stand in
    // for this one's; after every refusal the page slots, destination, source and page 0's 25 rows
    // must match start-up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pending_error.store(0);
        c.call();
        EXPECT_EQ(pending_error.load(), c.error);
        EXPECT_EQ(page_slots(), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9}));
        EXPECT_EQ(scr_get_dest(), -2);
        EXPECT_EQ(source_image.slot.load(), 2);
        EXPECT_EQ(page_record(0)->height, 25);
    }
}

// A width call clears auto_tall_allowed before its arguments are judged, so even a call refused
// for 0 rows switches automatic tall screens off.
TEST_F(Pages, WidthClearsTheTallSwitchEvenWhenRefused) {
    scr_width(0, 80, 0, WIDTH_COLUMNS | WIDTH_ROWS);
    EXPECT_EQ(pending_error.load(), 5);
    EXPECT_EQ(auto_tall_allowed, 0);
}

// With an error already pending, each call returns without acting: the tall switch stays on,
// img_page(8) answers 0 and adds no ninth page, the destination stays -2, the width and resolve
// queries answer 0, and the pending error keeps its value 7 rather than being replaced.
TEST_F(Pages, NothingChangesWhileAnErrorIsPending) {
    pending_error.store(7);
    scr_width(0, 80, 50, WIDTH_COLUMNS | WIDTH_ROWS);
    scr_screen(3, SCREEN_MODE);
    EXPECT_EQ(auto_tall_allowed, 1);
    EXPECT_EQ(img_page(8), 0);
    EXPECT_EQ(PageTable.count, 8);
    scr_set_dest(1);
    EXPECT_EQ(scr_get_dest(), -2);
    EXPECT_EQ(scr_image_width(0, IMAGE_WIDTH_HANDLE), 0);
    EXPECT_EQ(img_resolve(-50), 0);
    EXPECT_EQ(pending_error.load(), 7);
    EXPECT_EQ(page_record(0)->height, 25);
}

// The image table beneath the pages: images made and freed, their slots taken again.
using Images = Pages;

// A new 10 by 3 image takes slot 10, owns both palette and cells, gets view bottom 2 (height minus
// one) and starts blank. scr_image_width answers the named image's width with handle flag 1 and
// the destination page's width with 0. A record of zero width or zero height is not made.
TEST_F(Images, ANewImageIsBlankAndAFreedSlotIsTakenFirst) {
    int32_t slot = img_create(10, 3, 0);
    ASSERT_EQ(slot, 10);
    const ImageRecord* image = slot_record(slot);
    EXPECT_EQ(image->flags, IMG_OWNS_PALETTE | IMG_OWNS_DATA);
    EXPECT_EQ(image->view_bottom, 2);
    EXPECT_TRUE(all_cells_are(image, BLANK_TEXT_CELL));
    EXPECT_EQ(scr_image_width(-slot, 1), 10);
    EXPECT_EQ(scr_image_width(0, 0), 80);
    EXPECT_EQ(img_new_record(nullptr, 0, 5, 0), 0);
    EXPECT_EQ(img_new_record(nullptr, 5, 0, 0), 0);

    // Freeing the image that is both destination and source sends both back to slot 2, page 0,
    // with no error.
    scr_set_dest(-slot);
    scr_set_source(-slot);
    img_free(0, 0); // the destination
    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_EQ(scr_get_dest(), -2);
    EXPECT_EQ(source_image.slot.load(), 2);
    EXPECT_EQ(slot_record(slot)->in_use, 0);
    // Releasing the already freed slot again answers 0 and leaves it in the released list once:
    // the next create takes slot 10 and the one after moves on to 11.
    EXPECT_EQ(img_release_slot(slot), 0);
    EXPECT_EQ(img_create(4, 4, 0), slot); // released slots are taken first
    EXPECT_EQ(img_create(4, 4, 0), 11);
}

// 5000 one-cell images after the ten start-up slots end at slot 5009 and grow the table to 8192
// records. The destination, source and display records must still be slot 2's record after the
// growth, and printing through the destination must still reach page 0.
TEST_F(Images, TableGrowthKeepsTheCurrentImages) {
    std::vector<int32_t> slots;
    for (int32_t i = 0; i < 5000; ++i) slots.push_back(img_create(1, 1, 0));
    EXPECT_EQ(slots.back(), 5009);
    EXPECT_EQ(ImageTable.size, 8192);
    EXPECT_EQ(dest_image.record.load(), slot_record(2));
    EXPECT_EQ(source_image.record.load(), slot_record(2));
    EXPECT_EQ(display_page.record.load(), slot_record(2));
    print_text("still here", 0);
    EXPECT_EQ(row_text(page_record(0), 1), "still here");

    // Freeing all 5000 fills the released list, whose capacity grows to 8192; img_alloc_slot then
    // hands back the slot freed last, 5009, so released slots are reused last in, first out.
    for (int32_t slot : slots) img_free(-slot, 1);
    EXPECT_EQ(pending_error.load(), 0);
    EXPECT_EQ(ImageTable.released_count, 5000);
    EXPECT_EQ(ImageTable.released_capacity, 8192);
    EXPECT_EQ(img_alloc_slot(), slots.back());
}

// The program thread's half of the hand-shake, answered by a thread playing the display side:
// the pages change only between the grant and the release.
TEST_F(Pages, RecreationWaitsForTheDisplaySide) {
    // The display thread waits for display_hold 1, the program thread's request, records the
    // height and sets 2 to grant; scr_width rebuilds only after the grant and sets 0 to release,
    // so the display side sees 25 rows at the grant and 50 after the release. The ten-second
    // deadline lets the thread stop spinning if the request never comes.
    watchdog_arm(20);
    threads_started.store(1);
    std::atomic<int32_t> rows_at_grant{0};
    std::atomic<int32_t> rows_at_release{0};
    std::thread display([&] {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (display_hold.load() != 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        rows_at_grant.store(display_page.record.load()->height);
        display_hold.store(2);
        while (display_hold.load() != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        rows_at_release.store(display_page.record.load()->height);
    });
    scr_width(0, 80, 50, WIDTH_COLUMNS | WIDTH_ROWS);
    display.join();
    EXPECT_EQ(rows_at_grant.load(), 25);
    EXPECT_EQ(rows_at_release.load(), 50);
    EXPECT_EQ(display_hold.load(), 0);
}

// When the display side does not compose on its own, scr_width rebuilds at once: the page has 50
// rows and display_hold never leaves 0, although no thread answers.
TEST_F(Pages, NoHandShakeWhilePresentationIsManual) {
    watchdog_arm(20);
    threads_started.store(1);
    img_set_display_composes_alone_handler([] { return false; });
    scr_width(0, 80, 50, WIDTH_COLUMNS | WIDTH_ROWS);
    EXPECT_EQ(page_record(0)->height, 50);
    EXPECT_EQ(display_hold.load(), 0);
}

// With a stop already requested, the program thread parks instead of waiting for a grant, leaving
// display_hold at the request value 1. The thread never returns, so it is detached rather than
// joined, and the test polls program_parked for up to ten seconds.
TEST_F(Pages, AStopRequestWhileWaitingParksTheProgramThread) {
    threads_started.store(1);
    stop_requested.store(1);
    std::thread program([] { scr_width(0, 80, 50, WIDTH_COLUMNS | WIDTH_ROWS); });
    program.detach(); // it parks for good
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (threads_done.program_parked.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(threads_done.program_parked.load(), 1);
    EXPECT_EQ(display_hold.load(), 1);
}

} // namespace
