/*
 * Keeps the table of image records that the program thread creates, resolves and frees, and the
 * page table that maps screen page numbers to image slots. Slots come first from a stack of
 * released slots and otherwise from the next never-used record, with the table growing by
 * IMAGE_TABLE_STEP; slot 0 means "none", and slots 0 and 1 are reserved at set-up. A program
 * handle is the negated slot, while a non-negative number names a screen page, created on first
 * use as a copy of page 0's size, mode and font. dest_image, source_image and display_page each
 * cache both a slot and a record pointer. Growing the table may move every record, so growth
 * happens under a display hold and the cached pointers are refreshed afterwards. The hold nests
 * and is only waited for when the display thread composes on its own.
 */
#include "screen/images.h"

#include "platform/threads.h"
#include "runtime/errors.h"
#include "runtime/exits.h"
#include "runtime/flags.h"
#include "runtime/shared_bytes.h"
#include "screen/fonts.h"
#include "screen/palette.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

// Both arrays are allocated at program load with one step of capacity; a failed calloc leaves a
// null that img_table_init reports.
ImageTableRecord ImageTable = {
    static_cast<ImageRecord*>(calloc(IMAGE_TABLE_STEP, sizeof(ImageRecord))),
    IMAGE_TABLE_STEP,
    0,
    static_cast<int32_t*>(calloc(IMAGE_TABLE_STEP, sizeof(int32_t))),
    0,
    IMAGE_TABLE_STEP,
};
// Starts with page 0 only; a slot of 0 means the page does not exist yet, and img_page refuses
// every page while slots[0] is 0.
PageTableRecord PageTable = {static_cast<int32_t*>(calloc(1, sizeof(int32_t))), 1};

// Each cached record pointer stays valid only until the table next grows; grow_image_table
// refreshes all three.
CurrentImage dest_image{};
CurrentImage source_image{};
CurrentImage display_page{};

// Handshake with the display thread: the program thread moves it from HOLD_FREE to HOLD_ASKED,
// waits for HOLD_GRANTED and sets it back to HOLD_FREE on release.
std::atomic<int32_t> display_hold{HOLD_FREE};
std::atomic<uint32_t> img_screen_generation{0};

namespace {

// Set by the layer above: whether a hold must wait for the display thread's answer.
std::atomic<DisplayComposesAloneHandler> composes_alone_handler{nullptr};

// The display hold is taken once however deep the program thread nests its requests (screen
// re-creation takes slots, and taking a slot may grow the table).
int32_t hold_depth = 0;
// Whether the outermost hold actually waited for the grant, so that img_release_display hands back
// only a hold that was taken.
bool hold_taken = false;

void refresh_current(CurrentImage& current) {
    // A slot of 0 names no image, so its record pointer is left as it is.
    int32_t slot = current.slot.load();
    if (slot != 0) current.record.store(img_record(slot));
}

// Grows the table by one step, with the display side held off: realloc may move every record.
bool grow_image_table() {
    // Computed in 64 bits so that a table already near INT32_MAX records is refused instead of
    // overflowing.
    int64_t size = int64_t(ImageTable.size) + IMAGE_TABLE_STEP;
    if (size > INT32_MAX) return false;
    img_hold_display();
    auto* grown = static_cast<ImageRecord*>(
        realloc(static_cast<void*>(ImageTable.records), size_t(size) * sizeof(ImageRecord)));
    if (grown != nullptr) {
        // New records start zeroed, so in_use is 0 until img_alloc_slot hands them out; on failure
        // realloc leaves the old table in place.
        memset(static_cast<void*>(grown + ImageTable.size), 0,
               size_t(IMAGE_TABLE_STEP) * sizeof(ImageRecord));
        ImageTable.records = grown;
        ImageTable.size = int32_t(size);
        refresh_current(dest_image);
        refresh_current(source_image);
        refresh_current(display_page);
    }
    img_release_display();
    return grown != nullptr;
}

bool grow_released_stack() {
    // The released stack grows by the same step, without a display hold.
    int64_t capacity = int64_t(ImageTable.released_capacity) + IMAGE_TABLE_STEP;
    if (capacity > INT32_MAX) return false;
    void* grown = realloc(ImageTable.released, size_t(capacity) * sizeof(int32_t));
    if (grown == nullptr) return false;
    ImageTable.released = static_cast<int32_t*>(grown);
    ImageTable.released_capacity = int32_t(capacity);
    return true;
}

} // namespace

bool img_lengthen_page_table(int64_t count) {
    if (count <= PageTable.count) return true;
    if (count > INT32_MAX) return false;
    void* grown = realloc(PageTable.slots, size_t(count) * sizeof(int32_t));
    if (grown == nullptr) return false;
    PageTable.slots = static_cast<int32_t*>(grown);
    // The table is never shortened, and new entries are 0 (page not created): asking for page 3
    // with count 1 makes count 4, with slots 1 to 3 zero.
    std::fill(PageTable.slots + PageTable.count, PageTable.slots + count, 0);
    PageTable.count = int32_t(count);
    return true;
}

int32_t img_slot_of_handle(int32_t handle) {
    // A handle is a negated slot, so handle -5 gives slot 5; handles 0 and -1 reach the reserved
    // slots, whose in_use is 0, and are rejected.
    int64_t slot = -int64_t(handle);
    if (slot >= ImageTable.handed_out || img_record(int32_t(slot))->in_use == 0) return 0;
    return int32_t(slot);
}

void img_discard(int32_t slot) {
    ImageRecord* image = img_record(slot);
    // Only the data and palette the record owns are freed, so a screen page sharing page 0's
    // palette leaves it alone.
    if (image->flags & IMG_OWNS_DATA) free(image->data);
    if (image->flags & IMG_OWNS_PALETTE) free(image->palette);
    free(image->row_marks);
    img_release_slot(slot);
}

void img_set_current(CurrentImage& current, int32_t slot) {
    current.slot.store(slot);
    current.record.store(img_record(slot));
}

void img_table_init() {
    if (ImageTable.records == nullptr || ImageTable.released == nullptr)
        rt_error(ERROR_OUT_OF_IMAGE_SLOTS);
    // Records beyond those ever handed out are still zero: only the handed-out ones are cleared,
    // so that a first set-up touches none of the table's pages.
    memset(static_cast<void*>(ImageTable.records), 0,
           size_t(ImageTable.handed_out) * sizeof(ImageRecord));
    ImageTable.handed_out = 0;
    ImageTable.released_count = 0;
    PageTable.slots[0] = 0;
    PageTable.count = 1;
    for (CurrentImage* current : {&dest_image, &source_image, &display_page}) {
        current->slot.store(0);
        current->record.store(nullptr);
    }
    // Slots 0 and 1 are taken and marked unused so that 0 can mean failure; img_release_slot
    // refuses records not in use, so neither ever reaches the released stack.
    img_record(img_alloc_slot())->in_use = 0;
    img_record(img_alloc_slot())->in_use = 0;
}

int32_t img_alloc_slot() {
    int32_t slot;
    if (ImageTable.released_count > 0) {
        // Released slots are reused last in, first out, before any never-used slot.
        slot = ImageTable.released[--ImageTable.released_count];
    } else {
        if (ImageTable.handed_out == ImageTable.size && !grow_image_table()) {
            rt_error(ERROR_OUT_OF_IMAGE_SLOTS);
            return 0;
        }
        slot = ImageTable.handed_out++;
    }
    img_record(slot)->in_use = 1;
    return slot;
}

int32_t img_release_slot(int32_t slot) {
    // Out-of-range, reserved and already released slots return 0 without touching the stack, so a
    // double release does nothing.
    if (slot < 0 || slot >= ImageTable.size || img_record(slot)->in_use == 0) return 0;
    // Zeroed before stacking so that a reused slot starts from the same state as a fresh one.
    memset(static_cast<void*>(img_record(slot)), 0, sizeof(ImageRecord));
    if (ImageTable.released_count == ImageTable.released_capacity && !grow_released_stack()) {
        rt_error(ERROR_OUT_OF_RELEASED_SLOTS);
        return 0;
    }
    ImageTable.released[ImageTable.released_count++] = slot;
    return 1;
}

int32_t img_new_record(uint8_t* storage, int32_t width, int32_t height, int32_t mode) {
    // Dimensions must fit the 16-bit record fields.
    if (width < 1 || height < 1 || width > UINT16_MAX || height > UINT16_MAX) return 0;
    if (mode != 0) return 0; // this runtime makes text images only
    int32_t slot = img_alloc_slot();
    if (slot == 0) return 0;
    ImageRecord* image = img_record(slot);
    image->data = storage;
    image->width = uint16_t(width);
    image->height = uint16_t(height);
    image->mode = uint16_t(mode);
    // A text cell takes two bytes.
    image->bytes_per_cell = 2;
    image->bits_per_cell = 16;
    image->is_text = 1;
    image->fg = 7;
    image->bg = 0;
    image->font = 16;
    image->cursor_visible = 0;
    image->cursor_start = 4;
    image->cursor_end = 4;
    image->palette = static_cast<uint32_t*>(calloc(256, sizeof(uint32_t)));
    // Nothing is owned yet, so only the slot is released; the row_marks failure below goes through
    // img_discard, which frees the palette because IMG_OWNS_PALETTE is set.
    if (image->palette == nullptr) {
        img_release_slot(slot);
        return 0;
    }
    image->flags |= IMG_OWNS_PALETTE;
    image->row_marks = static_cast<uint8_t*>(calloc(size_t(height), 1));
    if (image->row_marks == nullptr) {
        img_discard(slot);
        return 0;
    }
    palette_copy_text_colours(image->palette);
    image->colour_mask = 0xFFFF;
    image->cursor_row = 1;
    image->cursor_col = 1;
    image->view_top = 1;
    // The view runs from row 1 to height - 1, at least 1: 25 rows give 1 to 24, and a one-row
    // image gives 1 to 1.
    image->view_bottom = int16_t(std::max(height - 1, 1));
    return slot;
}

int32_t img_create(int32_t width, int32_t height, int32_t mode) {
    // The record is made first without data, so a failed cell allocation can be undone with
    // img_discard.
    int32_t slot = img_new_record(nullptr, width, height, mode);
    if (slot == 0) return 0;
    // Two bytes per cell: 80 by 25 gives 2000 cells and 4000 bytes, each set to BLANK_TEXT_CELL.
    size_t cells = size_t(width) * size_t(height);
    auto* data = static_cast<uint8_t*>(malloc(cells * 2));
    if (data == nullptr) {
        img_discard(slot);
        return 0;
    }
    shared_fill_cells(data, BLANK_TEXT_CELL, cells);
    ImageRecord* image = img_record(slot);
    image->data = data;
    image->flags |= IMG_OWNS_DATA;
    return slot;
}

void img_free(int32_t handle, int32_t passed) {
    if (pending_error.load() != 0) return;
    // Without a handle, the current destination image is the one freed.
    int32_t slot = dest_image.slot.load();
    if (passed) {
        if (handle >= 0) {
            rt_error(ERROR_ILLEGAL_FUNCTION_CALL);
            return;
        }
        slot = img_slot_of_handle(handle);
        if (slot == 0) {
            rt_error(ERROR_INVALID_HANDLE);
            return;
        }
    }
    if (img_record(slot)->flags & IMG_SCREEN_PAGE) {
        rt_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    // A destination or source that names the slot falls back to the display page before the record
    // is zeroed.
    if (slot == dest_image.slot.load()) img_set_current(dest_image, display_page.slot.load());
    if (slot == source_image.slot.load()) img_set_current(source_image, display_page.slot.load());
    img_discard(slot);
}

void img_set_font(int32_t font, ImageRecord* image) {
    image->font = font;
    int32_t rows = image->height;
    // Rows are the height for a text image; otherwise they are the pixel height over the font
    // height, e.g. 480 / 16 gives 30 rows and a view bottom of 29.
    if (!image->is_text && font >= 0 && font < FONT_NUMBERS && FontHeight[font] > 0)
        rows = image->height / FontHeight[font];
    shared_store(image->cursor_row, int16_t(1));
    shared_store(image->cursor_col, int16_t(1));
    image->view_top = 1;
    image->view_bottom = int16_t(std::max(rows - 1, 1));
}

int32_t img_page(int32_t page) {
    if (pending_error.load() != 0) return 0;
    // A page can only be made once page 0 exists, since every new page copies it.
    if (page < 0 || PageTable.slots[0] == 0) {
        rt_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return 0;
    }
    if (!img_lengthen_page_table(int64_t(page) + 1)) {
        rt_error(ERROR_OUT_OF_MEMORY);
        return 0;
    }
    // An existing page is returned as it is.
    if (PageTable.slots[page] != 0) return PageTable.slots[page];
    const ImageRecord* first = img_record(PageTable.slots[0]);
    int32_t slot = img_create(first->width, first->height, first->mode);
    if (slot == 0) {
        rt_error(ERROR_OUT_OF_MEMORY);
        return 0;
    }
    // img_create may grow the image table and move every record, so the pointer is read again.
    first = img_record(PageTable.slots[0]); // the table may have grown
    ImageRecord* image = img_record(slot);
    // Except at 4 bytes per cell, the page shares page 0's palette; clearing IMG_OWNS_PALETTE
    // keeps img_discard from freeing it along with this page.
    if (image->bytes_per_cell != 4) {
        free(image->palette);
        image->palette = first->palette;
        image->flags &= ~IMG_OWNS_PALETTE;
    }
    image->flags |= IMG_SCREEN_PAGE;
    img_set_font(first->font, image);
    PageTable.slots[page] = slot;
    return slot;
}

int32_t img_resolve(int32_t page_or_handle) {
    if (pending_error.load() != 0) return 0;
    // Non-negative numbers are pages, made on first use; negative ones are handles.
    if (page_or_handle >= 0) return img_page(page_or_handle);
    int32_t slot = img_slot_of_handle(page_or_handle);
    if (slot == 0) rt_error(ERROR_INVALID_HANDLE);
    return slot;
}

// Stops the display side from composing while the program thread moves or rebuilds records it
// reads. Needed only while the display thread composes on its own: the threads run and
// presentation is automatic. A stop request while waiting parks the program thread, since the
// display side, shutting down, will not answer.
void img_hold_display() {
    // Only the outermost call of a nest takes the hold; inner calls just count.
    if (hold_depth++ > 0) return;
    DisplayComposesAloneHandler composes_alone = composes_alone_handler.load();
    hold_taken = threads_started.load() != 0 && composes_alone != nullptr && composes_alone();
    if (!hold_taken) return;
    // The request is made only from HOLD_FREE.
    if (display_hold.load() == HOLD_FREE) display_hold.store(HOLD_ASKED);
    rt_wake_display(); // the display thread's next look, at once, grants it
    while (display_hold.load() != HOLD_GRANTED) {
        // A stop request ends the program thread here instead of waiting for an answer that will
        // not come.
        if (stop_requested.load() != 0) rt_exit_thread();
        platform_sleep_ms(0);
    }
}

void img_set_display_composes_alone_handler(DisplayComposesAloneHandler handler) {
    composes_alone_handler.store(handler);
}

void img_release_display() {
    // Only the outermost release hands the hold back; hold_taken is cleared either way, so the
    // next outermost hold decides afresh.
    if (--hold_depth > 0) return;
    if (hold_taken) {
        display_hold.store(HOLD_FREE);
        rt_wake_display(); // the re-created screen is composed at once
    }
    hold_taken = false;
}
