/*
 * Restores a screen state left by a program that chained to this one. When the command line ends
 * with the marker and a chain file name, the file, at most 1 MiB, is read and parsed: a version, a
 * working directory and coded records, each checked against a ChainScreen model that follows what
 * the restore will do. Only when every record passes is the file deleted, the directory set and
 * the records applied through the screen's own operations, in file order; then the marker leaves
 * the command line. Any failure before the delete leaves the screen, the directory and the command
 * line unchanged.
 */
#include "host/chain.h"

#include "platform/process.h"
#include "runtime/command_line.h"
#include "runtime/files.h"
#include "runtime/shared_bytes.h"
#include "runtime/strings.h"
#include "screen/images.h"
#include "screen/pages.h"
#include "screen/text.h"

#include <cstring>

namespace {

constexpr char CHAIN_MARKER[] = "(unique-tag:=/@*$+-)chain"; // 25 characters
// The 25 marker characters plus 7 more, the last 4 of them ".tmp"; the file name is the last 12 of
// these 32, so it begins with the marker's final 5 characters.
constexpr size_t MARKER_LENGTH = 32;    // the marker and the rest of the file name
constexpr size_t FILE_NAME_LENGTH = 12; // "chain" ... ".tmp"
// 1048576 bytes; a larger file is not read at all.
constexpr int64_t CHAIN_FILE_LIMIT = 1 << 20;

// Record codes count up from 256: the text size is 256 and the destination page 262.
enum : int32_t {
    CHAIN_TEXT_SIZE = 256,
    CHAIN_PAGE_CELLS,
    CHAIN_TEXT_COLOURS,
    CHAIN_COLOURS,
    CHAIN_CURSOR,
    CHAIN_PRINT_WINDOW,
    CHAIN_DESTINATION,
};

// A reader over the file's bytes that never reads past the end.
struct ChainReader {
    const uint8_t* bytes;
    size_t size;
    // Offset of the next unread byte; every read checks size - at first and keeps at <= size, so
    // that difference never wraps.
    size_t at;
};

bool read_int(ChainReader* r, int32_t* value) {
    if (r->size - r->at < 4) return false;
    // Copied byte by byte, so the integer needs no alignment in the buffer; it is taken in the
    // host's byte order.
    memcpy(value, r->bytes + r->at, 4);
    r->at += 4;
    return true;
}

bool read_bytes(ChainReader* r, int32_t count, const uint8_t** start) {
    // A negative count is refused before the size_t cast, which would make -1 a huge length.
    if (count < 0 || r->size - r->at < size_t(count)) return false;
    *start = r->bytes + r->at;
    r->at += size_t(count);
    return true;
}

// The index-th 4-byte integer of the record's data; every caller has checked the record's length
// for its code before reading.
int32_t int_at(const ChainRecord& record, size_t index) {
    int32_t value;
    memcpy(&value, record.data.data() + 4 * index, 4);
    return value;
}

bool within(int32_t value, int32_t low, int32_t high) {
    return value >= low && value <= high;
}

ChainPage start_page(int32_t rows) {
    // A fresh page's print window is the rows above its last (at least row 1).
    return {1, rows > 1 ? rows - 1 : 1, 1, 1, 7, 0, -1};
}

ChainScreen new_screen(int32_t columns, int32_t rows) {
    ChainScreen screen{columns, rows, 0, -1, 0, 4, 4, {}};
    for (ChainPage& page : screen.pages) page = start_page(rows);
    return screen;
}

// Applies record `index` to the screen, as the restore will; false when the screen's operations
// would refuse it (error 5) or the record's length or numbers do not fit its code.
bool apply_to_screen(const ChainRecord& r, int32_t index, ChainScreen* screen) {
    size_t n = r.data.size();
    // Colour, cursor and print-window records act on the page that is the current destination.
    ChainPage& dest = screen->pages[screen->dest];
    switch (r.code) {
    case CHAIN_TEXT_SIZE: {
        if (n != 8 || !within(int_at(r, 0), 1, 255) || !within(int_at(r, 1), 1, 255)) return false;
        // Only a changed size replaces the model with a fresh screen, dropping the page and colour
        // records seen so far; the same size keeps them.
        if (int_at(r, 0) != screen->columns || int_at(r, 1) != screen->rows)
            *screen = new_screen(int_at(r, 0), int_at(r, 1));
        return true;
    }
    case CHAIN_PAGE_CELLS:
        // A page number, then 2 bytes for each cell: at 80 by 25 the record holds 4 + 4000 = 4004
        // bytes.
        if (n < 4 || !within(int_at(r, 0), 0, CHAIN_PAGES - 1) ||
            n - 4 != size_t(screen->columns) * size_t(screen->rows) * 2)
            return false;
        // Only the record's index is kept; a later cells record for the same page replaces it.
        screen->pages[int_at(r, 0)].cells_record = index;
        return true;
    case CHAIN_TEXT_COLOURS:
        if (n != 64) return false;
        screen->colours_record = index;
        return true;
    case CHAIN_COLOURS:
        // Foreground 0 to 31, background 0 to 7.
        if (n != 8 || !within(int_at(r, 0), 0, 31) || !within(int_at(r, 1), 0, 7)) return false;
        dest.fg = int_at(r, 0);
        dest.bg = int_at(r, 1);
        return true;
    case CHAIN_CURSOR: {
        if (n != 20) return false;
        int32_t row = int_at(r, 0), col = int_at(r, 1);
        // The row must lie in the destination's print window or be the screen's last row: with a 1
        // to 24 window on 25 rows, row 25 is accepted.
        bool row_valid = within(row, dest.view_top, dest.view_bottom) || row == screen->rows;
        if (!row_valid || !within(col, 1, screen->columns) || !within(int_at(r, 2), 0, 1) ||
            !within(int_at(r, 3), 0, 31) || !within(int_at(r, 4), 0, 31))
            return false;
        dest.cursor_row = row;
        dest.cursor_col = col;
        screen->cursor_visible = int_at(r, 2);
        screen->cursor_start = int_at(r, 3);
        screen->cursor_end = int_at(r, 4);
        return true;
    }
    case CHAIN_PRINT_WINDOW: {
        if (n != 8) return false;
        int32_t top = int_at(r, 0), bottom = int_at(r, 1);
        // The window must fit the screen with bottom at or below top: 1 to 24 passes, 10 to 5
        // fails.
        if (!within(top, 1, screen->rows) || !within(bottom, top, screen->rows)) return false;
        dest.view_top = top;
        dest.view_bottom = bottom;
        dest.cursor_row = top;
        dest.cursor_col = 1;
        return true;
    }
    case CHAIN_DESTINATION:
        if (n != 4 || !within(int_at(r, 0), 0, CHAIN_PAGES - 1)) return false;
        screen->dest = int_at(r, 0);
        return true;
    // An unknown code fails the record, and with it the whole file.
    default: return false;
    }
}

// Restores one checked record through the screen's own operations.
void apply_record(const ChainRecord& r) {
    // No default is needed: chain_parse has accepted only the codes handled here.
    switch (r.code) {
    case CHAIN_TEXT_SIZE:
        scr_width(0, int_at(r, 0), int_at(r, 1), WIDTH_COLUMNS | WIDTH_ROWS);
        break;
    case CHAIN_PAGE_CELLS: {
        int32_t slot = img_page(int_at(r, 0));
        // Slot 0 means the page has no image, and its cells are skipped.
        if (slot == 0) break;
        ImageRecord* page = &ImageTable.records[slot];
        // The first 4 bytes are the page number, not cells.
        shared_write_cells(page->data, r.data.data() + 4, r.data.size() - 4);
        break;
    }
    case CHAIN_TEXT_COLOURS:
        // The display thread reads the palettes without a lock: it is held off meanwhile.
        img_hold_display();
        // The same palette goes to every page that has a slot.
        for (int32_t p = 0; p < PageTable.count; ++p)
            if (PageTable.slots[p] != 0)
                memcpy(ImageTable.records[PageTable.slots[p]].palette, r.data.data(), 64);
        img_release_display();
        break;
    case CHAIN_COLOURS:
        scr_color(int_at(r, 0), int_at(r, 1), 0, COLOR_FOREGROUND | COLOR_BACKGROUND);
        break;
    case CHAIN_CURSOR:
        scr_locate(int_at(r, 0), int_at(r, 1), int_at(r, 2), int_at(r, 3), int_at(r, 4),
                   LOCATE_ROW | LOCATE_COLUMN | LOCATE_CURSOR | LOCATE_START | LOCATE_END);
        break;
    case CHAIN_PRINT_WINDOW: scr_view_print(int_at(r, 0), int_at(r, 1), VIEW_PRINT_ROWS); break;
    case CHAIN_DESTINATION: scr_set_dest(int_at(r, 0)); break;
    }
}

// Reads the whole file, or nothing.
bool read_whole_file(const std::string& path, std::vector<uint8_t>* bytes) {
    int32_t handle = file_open_binary_read(path.c_str());
    // A handle of 0 means the file could not be opened.
    if (handle == 0) return false;
    int64_t size = file_size(handle);
    bool whole = size >= 0 && size <= CHAIN_FILE_LIMIT;
    if (whole) {
        bytes->resize(size_t(size));
        // A short read fails the whole file, as does a negative or oversized size.
        whole = file_read(handle, bytes->data(), bytes->size()) == bytes->size();
    }
    file_close(handle);
    return whole;
}

bool ends_with_marker(const DynString* line) {
    if (line == nullptr || size_t(line->len) < MARKER_LENGTH) return false;
    const uint8_t* tail = line->data + line->len - MARKER_LENGTH;
    // The last 4 bytes must be ".tmp" and the 32-byte tail must start with the marker, compared
    // without its terminating zero.
    return memcmp(line->data + line->len - 4, ".tmp", 4) == 0 &&
           memcmp(tail, CHAIN_MARKER, sizeof CHAIN_MARKER - 1) == 0;
}

} // namespace

ChainScreen chain_start_screen() {
    return new_screen(80, 25);
}

bool chain_parse(const uint8_t* bytes, size_t size, ChainState* state) {
    ChainReader r{bytes, size, 0};
    int32_t version, directory_length;
    const uint8_t* directory;
    // Only version 1 is accepted; the directory length goes through the same checks as any count.
    if (!read_int(&r, &version) || version != 1 || !read_int(&r, &directory_length) ||
        !read_bytes(&r, directory_length, &directory))
        return false;
    state->directory.assign(reinterpret_cast<const char*>(directory), size_t(directory_length));
    // An empty directory means none is set; one containing a zero byte fails the parse.
    if (state->directory.find('\0') != std::string::npos) return false;
    state->records.clear();
    state->screen = chain_start_screen();
    // Records run to the end of the file; a record cut short fails the whole parse.
    while (r.at < r.size) {
        ChainRecord record;
        int32_t length;
        const uint8_t* data;
        if (!read_int(&r, &record.code) || !read_int(&r, &length) || !read_bytes(&r, length, &data))
            return false;
        record.data.assign(data, data + length);
        if (!apply_to_screen(record, int32_t(state->records.size()), &state->screen)) return false;
        state->records.push_back(std::move(record));
    }
    return true;
}

void chain_restore_check() {
    if (!ends_with_marker(command_line)) return;
    // The file name is the last 12 characters of the command line, found relative to the directory
    // current before the restore.
    std::string path(reinterpret_cast<const char*>(command_line->data) + command_line->len -
                         FILE_NAME_LENGTH,
                     FILE_NAME_LENGTH);
    std::vector<uint8_t> bytes;
    ChainState state;
    if (!read_whole_file(path, &bytes) || !chain_parse(bytes.data(), bytes.size(), &state)) return;
    // A named directory that does not exist fails the restore before anything changes.
    if (!state.directory.empty() && !platform_is_directory(state.directory)) return;
    // Deleted before anything changes, so that a state is never restored twice.
    if (!file_delete(path.c_str())) return;
    if (!state.directory.empty()) platform_set_working_directory(state.directory);
    for (const ChainRecord& record : state.records) apply_record(record);
    // The marker and the blank before it leave the command line.
    int32_t kept = command_line->len - int32_t(MARKER_LENGTH);
    // For a line of L characters ending in a blank and the marker, kept is L - 32 less one for the
    // blank; a line holding only the marker leaves 0.
    if (kept > 0 && command_line->data[kept - 1] == ' ') --kept;
    command_line->len = kept;
}
