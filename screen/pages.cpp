/*
 * Makes and remakes the text screen and answers the page commands. scr_width only works out a size
 * and font, stores them in pending_text_size and calls scr_screen. scr_screen rebuilds when there
 * is no screen, the mode changes or a size is pending, and take_screen_size consumes that size.
 * The rebuild runs between img_hold_display and img_release_display: it discards the old pages,
 * builds eight new ones and points the destination, source and display page at page 0. scr_pcopy
 * copies cells and row marks between pages or images of equal size and depth.
 */
#include "screen/pages.h"

#include "runtime/errors.h"
#include "runtime/flags.h"
#include "runtime/shared_bytes.h"
#include "screen/images.h"

#include <algorithm>
#include <climits>

// Cleared by scr_width and by any scr_screen call that does not pass mode 0 explicitly.
int32_t auto_tall_allowed = 1;
TextSize pending_text_size = {-1, -1, -1};

namespace {

constexpr int32_t SCREEN_PAGES = 8; // pages 0 to 7 are made with the screen

bool text_size_pending() {
    return pending_text_size.columns != -1 || pending_text_size.rows != -1 ||
           pending_text_size.font != -1;
}

// Page 0 goes last. Afterwards the table holds one entry, 0, so a failed build leaves scr_screen
// seeing no screen.
void release_screen() {
    for (int32_t page = 1; page < PageTable.count; ++page)
        if (PageTable.slots[page] != 0) img_discard(PageTable.slots[page]);
    if (PageTable.slots[0] != 0) img_discard(PageTable.slots[0]);
    PageTable.slots[0] = 0;
    PageTable.count = 1;
}

// The size of the screen to build: the pending one, or 80 by 25 with font 16 at start-up.
TextSize take_screen_size() {
    TextSize size = {80, 25, 16};
    if (text_size_pending()) {
        size = pending_text_size;
        pending_text_size = {-1, -1, -1};
    }
    return size;
}

// Builds pages 0 to 7 of a text screen. The pages that fit lie in the VideoTextBlock at a fixed
// stride; the others get storage of their own. A screen that cannot be built leaves the program
// nothing to print on: critical error 502.
void build_text_screen(TextSize size) {
    // The stride is two bytes per cell; for example 80 by 50 gives 8000. The 40-by-25 and 80-by-25
    // sizes take fixed strides and fonts, overriding the pending font.
    int64_t stride = int64_t(size.columns) * size.rows * 2;
    if (size.columns == 40 && size.rows == 25) {
        stride = 2048;
        size.font = 17;
    } else if (size.columns == 80 && size.rows == 25) {
        stride = 4096;
        size.font = 16;
    }
    // For example, 65536 / 8000 gives 8 pages in the block; 132 by 60 (stride 15840) gives 4, so
    // pages 4 to 7 get storage of their own.
    int64_t pages_in_block = std::min<int64_t>(VIDEO_TEXT_BLOCK_SIZE / stride, SCREEN_PAGES);
    if (!img_lengthen_page_table(SCREEN_PAGES)) {
        rt_error(ERROR_OUT_OF_IMAGE_SLOTS);
        return;
    }
    for (int32_t page = 0; page < SCREEN_PAGES; ++page) {
        int32_t slot = page < pages_in_block ? img_new_record(VideoTextBlock + page * stride,
                                                              size.columns, size.rows, 0)
                                             : img_create(size.columns, size.rows, 0);
        if (slot == 0) {
            rt_error(ERROR_OUT_OF_IMAGE_SLOTS);
            return;
        }
        ImageRecord* image = img_record(slot);
        img_set_font(size.font, image);
        image->flags |= IMG_SCREEN_PAGE;
        PageTable.slots[page] = slot;
    }
    // The whole block is blanked, including bytes between pages, because img_new_record leaves
    // borrowed storage as it was.
    shared_fill_cells(VideoTextBlock, BLANK_TEXT_CELL, VIDEO_TEXT_BLOCK_SIZE / 2);
    img_set_current(display_page, PageTable.slots[0]);
    img_set_current(dest_image, PageTable.slots[0]);
    img_set_current(source_image, PageTable.slots[0]);
}

// The slot of a scr_pcopy argument: a page, or a handle naming an image in use (else error 5).
int32_t pcopy_slot(int32_t page_or_handle) {
    // A page number goes to img_page, which creates the page on first use.
    if (page_or_handle >= 0) return img_page(page_or_handle);
    int32_t slot = img_slot_of_handle(page_or_handle);
    if (slot == 0) rt_error(ERROR_ILLEGAL_FUNCTION_CALL);
    return slot;
}

} // namespace

void scr_screen(int32_t mode, int32_t passed) {
    if (pending_error.load() != 0) return;
    if (auto_tall_allowed && !(mode == 0 && (passed & SCREEN_MODE))) auto_tall_allowed = 0;
    int32_t first = PageTable.slots[0];
    // With no mode passed, the current mode is kept, or text when there is no screen.
    if (!(passed & SCREEN_MODE)) mode = first != 0 ? img_record(first)->mode : 0;
    if (mode != 0) { // the graphics modes are not part of this runtime
        rt_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    // A pending size is only consumed by a rebuild, so it forces one even in the same mode.
    if (first != 0 && img_record(first)->mode == mode && !text_size_pending()) return;
    img_hold_display();
    // The generation is raised while the display side is held, telling it that its last composed
    // page is stale.
    img_screen_generation.store(img_screen_generation.load() + 1);
    release_screen();
    build_text_screen(take_screen_size());
    img_release_display();
}

void scr_width(int32_t target, int32_t columns, int32_t rows, int32_t passed) {
    if (pending_error.load() != 0) return;
    auto_tall_allowed = 0;
    const ImageRecord* dest = dest_image.record.load();
    if (!(passed & (WIDTH_COLUMNS | WIDTH_ROWS)) || target != 0 || dest == nullptr) {
        rt_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    if (!(passed & WIDTH_COLUMNS)) columns = dest->width;
    if (!(passed & WIDTH_ROWS)) rows = dest->height;
    if (columns < 1 || rows < 1 || columns > UINT16_MAX || rows > UINT16_MAX) {
        rt_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    // For example, 50 rows give 8, 43 give 14 and 25 give 16; 40 columns or fewer add 1, so 40 by
    // 25 gives 17.
    int32_t font = rows > 49 ? 8 : rows > 42 ? 14 : 16;
    if (columns <= 40) font += 1;
    if (dest->font == font && dest->width == columns && dest->height == rows) return;
    pending_text_size = {columns, rows, font};
    scr_screen(0, SCREEN_MODE);
}

void scr_pcopy(int32_t source, int32_t dest) {
    if (pending_error.load() != 0) return;
    int32_t from_slot = pcopy_slot(source);
    if (from_slot == 0) return;
    int32_t to_slot = pcopy_slot(dest);
    // Copying a page onto itself does nothing and raises no error.
    if (to_slot == 0 || to_slot == from_slot) return;
    const ImageRecord* from = img_record(from_slot);
    ImageRecord* to = img_record(to_slot);
    // Cells must match in size and count. One-byte cells also need a destination colour mask at
    // least as wide as the source's.
    if (from->bytes_per_cell != to->bytes_per_cell || from->height != to->height ||
        from->width != to->width ||
        (from->bytes_per_cell == 1 && to->colour_mask < from->colour_mask)) {
        rt_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    shared_move_cells(to->data, from->data,
                      size_t(from->width) * from->height * from->bytes_per_cell);
    // Row marks are copied with the cells so that wrapped lines still join on the destination.
    for (int32_t row = 0; row < from->height; ++row)
        shared_store_byte(to->row_marks + row, shared_load_byte(from->row_marks + row));
}

void scr_set_dest(int32_t page_or_handle) {
    int32_t slot = img_resolve(page_or_handle);
    if (slot != 0) img_set_current(dest_image, slot);
}

void scr_set_source(int32_t page_or_handle) {
    int32_t slot = img_resolve(page_or_handle);
    if (slot != 0) img_set_current(source_image, slot);
}

int32_t scr_get_dest() {
    // A slot's handle is its negative; slot 0, "no image", gives 0.
    return -dest_image.slot.load();
}

int32_t scr_get_display() {
    return -display_page.slot.load();
}

int32_t scr_image_width(int32_t page_or_handle, int32_t passed) {
    if (pending_error.load() != 0) return 0;
    int32_t slot =
        (passed & IMAGE_WIDTH_HANDLE) ? img_resolve(page_or_handle) : dest_image.slot.load();
    // A failed img_resolve yields width 0, after its error.
    return slot != 0 ? img_record(slot)->width : 0;
}
