#include "display/compose.h"

#include "display/frame_ring.h"
#include "platform/threads.h"
#include "runtime/shared_bytes.h"
#include "screen/fonts.h"
#include "screen/images.h"
#include "screen/palette.h"
#include "screen/text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

std::atomic<uint32_t> frame_counter{0};

namespace {

constexpr uint8_t ATTR_BLINK = 0x80;

struct CellPosition {
    int32_t col; // 0-based
    int32_t row;
    bool operator==(const CellPosition&) const = default;
};

struct CursorShape {
    uint8_t start; // scan lines
    uint8_t end;
    bool operator==(const CursorShape&) const = default;
};

// What the composer keeps between calls: the page as last composed. Used by one composing thread
// at a time; the presentation's mode hands it from the display thread to the program thread and
// back.
struct ComposerState {
    uint8_t* snapshot;     // the cells of the last composed page
    int32_t snapshot_size; // in bytes; 1 at start-up, so that the first call allocates
    uint8_t* cells;        // the page's cells as read by this call, the same size
    uint32_t palette_snapshot[PALETTE_ENTRIES];
    uint8_t snapshot_valid;
    uint8_t last_blink_phase;
    CellPosition last_cursor;
    uint8_t last_cursor_visible;
    CursorShape last_cursor_shape;
    uint32_t last_clears;            // scr_clear_count at the last cell frame
    std::vector<uint8_t> page_marks; // the page's row marks as read by this call (cell frames)
    std::vector<uint8_t> row_marks;  // the page's row marks at the last cell frame
    std::vector<RedrawnSpan> spans;  // for each row of cells, the columns redrawn in this frame
};
ComposerState composer = {nullptr, 1, nullptr, {}, 0, 0, {-1, -1}, 0, {0, 0}, 0, {}, {}, {}};

// Pixel frames or cell frames, as the host chose before the threads started.
std::atomic<int32_t> frame_kind{DISPLAY_PIXEL_FRAMES};

// Set by compose_invalidate_snapshot, taken by the next composition.
std::atomic<uint8_t> snapshot_stale{0};
// The screen re-creations the composer has seen: a new one makes its snapshot stale.
uint32_t seen_screen_generation = 0;

// --- What changed -------------------------------------------------------------------------------

// Keeps the snapshot the size of the page's cells and the palette snapshot equal to the page's
// palette; either change makes the snapshot invalid. False when the buffers cannot be had.
bool keep_snapshot(const ImageRecord& page, int32_t cell_bytes) {
    uint32_t generation = img_screen_generation.load();
    if (snapshot_stale.load() != 0 || generation != seen_screen_generation) {
        snapshot_stale.store(0);
        seen_screen_generation = generation;
        composer.snapshot_valid = 0;
    }
    if (cell_bytes != composer.snapshot_size || composer.snapshot == nullptr) {
        free(composer.snapshot);
        free(composer.cells);
        composer.snapshot = static_cast<uint8_t*>(malloc(size_t(cell_bytes)));
        composer.cells = static_cast<uint8_t*>(malloc(size_t(cell_bytes)));
        composer.snapshot_size = cell_bytes;
        composer.snapshot_valid = 0;
        if (composer.snapshot == nullptr || composer.cells == nullptr) {
            composer.snapshot_size = 0;
            return false;
        }
    }
    if (!composer.snapshot_valid) {
        memcpy(composer.palette_snapshot, page.palette, sizeof composer.palette_snapshot);
    } else if (memcmp(composer.palette_snapshot, page.palette, sizeof composer.palette_snapshot)) {
        memcpy(composer.palette_snapshot, page.palette, sizeof composer.palette_snapshot);
        composer.snapshot_valid = 0;
    }
    return true;
}

// Where the cursor is drawn: its cell, or the start of the next row when a wrap is owed after a
// bare locate (not on the bottom row).
CellPosition cursor_cell(const ImageRecord& page) {
    CellPosition cursor{shared_load(page.cursor_col) - 1, shared_load(page.cursor_row) - 1};
    if (shared_load(page.pending_wrap) == 2 && cursor.row < page.height - 1) {
        cursor.col = 0;
        cursor.row++;
    }
    return cursor;
}

bool any_cell_blinks(const uint8_t* cells, int32_t cell_bytes) {
    for (int32_t i = 1; i < cell_bytes; i += 2)
        if (cells[i] & ATTR_BLINK) return true;
    return false;
}

// What a composition reads of the page, beside its cells, and how it differs from the last frame.
struct PageLook {
    bool valid;         // the snapshot holds the cells of the last frame
    bool blink_phase;   // blinking things are shown in this phase
    bool blink_changed; // since the last frame
    CellPosition cursor;
    bool cursor_visible;
    CursorShape shape;
    bool cells_changed;
    bool cursor_moved;
    bool visibility_changed;
    bool shape_changed; // while the cursor shows
};

// The opening of a composition: reclaims released frames and gives up while the ring is full,
// keeps the snapshot and its palette in step, reads the page's cells into composer.cells, looks at
// the blink phase and the cursor and compares them with the last frame. False when no frame can be
// composed now.
bool look_at_page(const ImageRecord& page, int32_t cell_bytes, PageLook& look) {
    ring_reclaim();
    if (ring_full()) return false;
    if (!keep_snapshot(page, cell_bytes)) return false;
    shared_read_cells(composer.cells, page.data, size_t(cell_bytes));
    look.valid = composer.snapshot_valid != 0;
    look.blink_phase = (frame_counter.load() & 8) != 0;
    look.blink_changed = look.blink_phase != (composer.last_blink_phase != 0);
    look.cursor = cursor_cell(page);
    look.cursor_visible = shared_load(page.cursor_visible) != 0;
    look.shape = {shared_load(page.cursor_start), shared_load(page.cursor_end)};
    look.cells_changed = memcmp(composer.cells, composer.snapshot, size_t(cell_bytes)) != 0;
    look.cursor_moved = !(look.cursor == composer.last_cursor);
    look.visibility_changed = look.cursor_visible != (composer.last_cursor_visible != 0);
    look.shape_changed = look.cursor_visible && !(look.shape == composer.last_cursor_shape);
    return true;
}

// Whether a pixel frame shows something new: the cells, the cursor (where it is drawn, whether,
// and its shape) or the blink phase while the cursor shows or a cell blinks.
bool pixels_changed(const PageLook& look, int32_t cell_bytes) {
    return !look.valid || look.cells_changed || look.cursor_moved || look.visibility_changed ||
           look.shape_changed ||
           (look.blink_changed &&
            (look.cursor_visible || any_cell_blinks(composer.cells, cell_bytes)));
}

// Whether a cell frame shows something new: what a pixel frame shows, except a hidden cursor's
// place and the cursor's blink (the front end's own), and besides the rows' marks and a clear.
bool cells_changed(const PageLook& look, int32_t cell_bytes, uint32_t clears) {
    return !look.valid || look.cells_changed || composer.page_marks != composer.row_marks ||
           look.visibility_changed || (look.cursor_visible && look.cursor_moved) ||
           look.shape_changed || clears != composer.last_clears ||
           (look.blink_changed && any_cell_blinks(composer.cells, cell_bytes));
}

// The close of a composition: what the published frame shows becomes what the next one is
// compared with.
void remember_look(const PageLook& look, int32_t cell_bytes) {
    memcpy(composer.snapshot, composer.cells, size_t(cell_bytes));
    composer.last_blink_phase = look.blink_phase;
    composer.last_cursor = look.cursor;
    composer.last_cursor_visible = look.cursor_visible;
    composer.last_cursor_shape = look.shape;
    composer.snapshot_valid = 1;
}

// --- The redraw ---------------------------------------------------------------------------------

struct CursorRows {
    int32_t first; // first > last: nothing is drawn
    int32_t last;
};

// Scan lines are counted as on a 16-line cell whatever the cell's height: the lines up to
// TOP_LINES_END stand at the top of the cell as they are, and a shape that lies below them is
// drawn against the cell's bottom row (the row above the last one in a 16-row cell).
constexpr int32_t TOP_LINES_END = 3;
constexpr int32_t SIXTEEN_ROW_CELL = 16;
constexpr int32_t SIXTEEN_ROW_BOTTOM = 14;

constexpr CursorRows NO_ROWS = {1, 0};

CursorRows rows_between(int32_t first, int32_t last) {
    return {first, last};
}

// The rows of the cursor shape from scan line `s` to scan line `e` in a cell `h` rows high.
CursorRows cursor_rows(int32_t h, int32_t s, int32_t e) {
    int32_t bottom = h == SIXTEEN_ROW_CELL ? SIXTEEN_ROW_BOTTOM : h - 1;
    int32_t last = h - 1;
    CursorRows rows = NO_ROWS;
    if (e == 0) // a shape ending at line 0 is line 0 alone, or nothing
        rows = s != 0 ? NO_ROWS : rows_between(0, 0);
    else if (e < s) // wraps past the bottom: from e down
        rows = rows_between(e, last);
    else if (s == e) // one line: as it stands at the top, else the bottom row
        rows = s <= TOP_LINES_END ? rows_between(s, s) : rows_between(bottom, bottom);
    else if (s >= TOP_LINES_END) // starts low: two or three rows at the bottom, else the lower half
        rows = e - s == 1   ? rows_between(bottom - 1, bottom)
               : e - s == 2 ? rows_between(bottom - 2, bottom)
                            : rows_between(h / 2, last);
    else if (s <= 1) // starts at the very top: down to e when e is a top line, else to the last
        rows = e <= TOP_LINES_END ? rows_between(s, e) : rows_between(s, last);
    else if (e == TOP_LINES_END) // lines 2 and 3
        rows = rows_between(s, e);
    else if (e == TOP_LINES_END + 1) // lines 2 to 4: three rows at the bottom
        rows = rows_between(bottom - 2, bottom);
    else // from line 2 to below the top lines: down to the last row
        rows = rows_between(s, last);
    if (rows.first >= h) return NO_ROWS;
    if (rows.last > last) rows.last = last;
    return rows;
}

// Draws one glyph at pixel (left, top) of a frame `frame_width` pixels wide.
void draw_glyph(uint32_t* pixels, int32_t frame_width, int32_t left, int32_t top,
                const GlyphRows& glyph, uint32_t fg, uint32_t bg) {
    for (int32_t r = 0; r < glyph.rows; ++r) {
        const uint8_t* row = glyph.first_row + r * 8;
        uint32_t* out = pixels + size_t(top + r) * size_t(frame_width) + size_t(left);
        if (glyph.doubled) {
            for (int32_t c = 0; c < glyph.pixel_width; ++c) out[c] = row[c / 2] ? fg : bg;
        } else {
            for (int32_t c = 0; c < glyph.pixel_width; ++c) out[c] = row[c] ? fg : bg;
        }
    }
}

void draw_cursor(uint32_t* pixels, int32_t frame_width, int32_t left, int32_t top,
                 const GlyphRows& glyph, CursorRows rows, uint32_t colour) {
    for (int32_t r = rows.first; r <= rows.last; ++r) {
        uint32_t* out = pixels + size_t(top + r) * size_t(frame_width) + size_t(left);
        for (int32_t c = 0; c < glyph.pixel_width; ++c) out[c] = colour;
    }
}

// Brings `frame`, whose buffer holds the picture of slot `taken_from` (0: nothing), up to the
// picture of slot `previous`, which is the same size. A taken-over buffer is one to a few frames
// behind, and each frame in between records what it changed: only those rectangles are copied (at
// the prompt a few cells instead of the whole frame). A new buffer, or frames of another size in
// between, take a copy of the whole frame.
void catch_up_with(DisplayFrame& frame, int32_t taken_from, int32_t previous) {
    const DisplayFrame& source = frame_ring.slots[previous];
    FrameChange behind{};
    bool whole = taken_from == 0;
    for (int32_t j = taken_from; !whole && j != previous;) {
        j = ring_next_slot(j);
        const DisplayFrame& between = frame_ring.slots[j];
        whole = between.pixels == nullptr || between.size != frame.size;
        if (!whole) change_add(behind, between.change);
    }
    if (whole)
        memcpy(frame.pixels, source.pixels, size_t(frame.size));
    else
        change_copy_pixels(frame.pixels, source.pixels, frame.width, behind);
}

// The size of a cell and of the frame of `page` in pixels; false when the page cannot be drawn.
struct PixelGeometry {
    int32_t font;
    int32_t cell_width;
    int32_t cell_height;
    int32_t frame_width;
    int32_t frame_height;
};
bool pixel_geometry(const ImageRecord& page, PixelGeometry& g) {
    g.font = page.font;
    if (!page.is_text || page.data == nullptr || page.palette == nullptr || g.font < 0 ||
        g.font >= FONT_NUMBERS || FontWidth[g.font] <= 0 || FontHeight[g.font] <= 0)
        return false;
    if (font_glyph(g.font, 0).first_row == nullptr) return false;
    g.cell_width = FontWidth[g.font];
    g.cell_height = FontHeight[g.font];
    int64_t frame_bytes = int64_t(page.width) * g.cell_width * page.height * g.cell_height * 4;
    if (frame_bytes <= 0 || frame_bytes > INT32_MAX) return false;
    g.frame_width = page.width * g.cell_width;
    g.frame_height = page.height * g.cell_height;
    return true;
}

// Redraws into `frame` every cell of `page` that differs from the last frame (all of them unless
// `incremental`), the blinking cells and the cursor's cell where the blink phase changed, and the
// cell the cursor left; records in composer.spans which columns of each row were redrawn.
void redraw_cells(DisplayFrame& frame, const ImageRecord& page, const PixelGeometry& g,
                  const PageLook& look, bool incremental) {
    const uint8_t* cells = composer.cells;
    const uint8_t* snapshot = composer.snapshot;
    const uint32_t* palette = composer.palette_snapshot;
    composer.spans.assign(size_t(page.height), RedrawnSpan{page.width, -1});
    CursorRows cursor_shape_rows = cursor_rows(g.cell_height, look.shape.start, look.shape.end);
    bool cursor_changed = look.blink_changed || look.visibility_changed || look.shape_changed;
    for (int32_t y = 0; y < page.height; ++y) {
        for (int32_t x = 0; x < page.width; ++x) {
            size_t at = (size_t(y) * size_t(page.width) + size_t(x)) * 2;
            uint8_t character = cells[at], attr = cells[at + 1];
            CellPosition here{x, y};
            bool is_cursor = here == look.cursor;
            bool redraw = !incremental || character != snapshot[at] || attr != snapshot[at + 1] ||
                          ((attr & ATTR_BLINK) && look.blink_changed) ||
                          (is_cursor && cursor_changed) ||
                          (look.cursor_moved && here == composer.last_cursor);
            if (!redraw) continue;
            RedrawnSpan& span = composer.spans[size_t(y)];
            span.first = std::min(span.first, x);
            span.last = std::max(span.last, x);
            uint32_t fg = attr & 15, bg = (attr >> 4) & 7;
            if ((attr & ATTR_BLINK) && look.blink_phase) fg = bg;
            GlyphRows glyph = font_glyph(g.font, character);
            int32_t left = x * g.cell_width, top = y * g.cell_height;
            draw_glyph(frame.pixels, g.frame_width, left, top, glyph, palette[fg], palette[bg]);
            if (is_cursor && look.cursor_visible && look.blink_phase)
                draw_cursor(frame.pixels, g.frame_width, left, top, glyph, cursor_shape_rows,
                            palette[attr & 15]);
        }
    }
}

// Composes the pixel frame of `page` when something visible changed: takes the next slot with the
// previous frame's picture, redraws what changed, and publishes the slot with its change: the
// redrawn cells, and the predecessor's change while the window has not drawn the predecessor.
void compose_pixels(const ImageRecord& page) {
    PixelGeometry g;
    if (!pixel_geometry(page, g)) return;
    int32_t cell_bytes = page.width * page.height * 2;
    PageLook look;
    if (!look_at_page(page, cell_bytes, look) || !pixels_changed(look, cell_bytes)) return;

    int32_t previous = frame_ring.newest.load();
    int32_t taken_from = 0;
    int32_t k = ring_take_slot(g.frame_width, g.frame_height, false, &taken_from);
    if (k == 0) return;
    DisplayFrame& frame = frame_ring.slots[k];
    bool incremental = look.valid && previous != 0 && frame_ring.slots[previous].size == frame.size;
    if (incremental) catch_up_with(frame, taken_from, previous);
    redraw_cells(frame, page, g, look, incremental);
    if (incremental) {
        frame.change =
            change_of_spans(composer.spans.data(), page.height, g.cell_width, g.cell_height);
        const DisplayFrame& predecessor = frame_ring.slots[previous];
        if (!predecessor.drawn.load(std::memory_order_acquire))
            change_add(frame.change, predecessor.change);
    } else {
        frame.change = {1, {{0, 0, g.frame_width, g.frame_height}}};
    }
    remember_look(look, cell_bytes);
    ring_publish(k);
}

// Composes the cell frame of `page` when something the text front ends show changed; the
// cursor's own blink is the front end's.
void compose_cells(const ImageRecord& page) {
    if (!page.is_text || page.data == nullptr || page.palette == nullptr) return;
    int64_t bytes = int64_t(page.width) * page.height * 2;
    if (bytes <= 0 || bytes > INT32_MAX) return;
    int32_t cell_bytes = int32_t(bytes);

    PageLook look;
    if (!look_at_page(page, cell_bytes, look)) return;
    composer.page_marks.resize(page.height);
    for (int32_t row = 0; row < page.height; ++row)
        composer.page_marks[size_t(row)] = shared_load_byte(page.row_marks + row);
    uint32_t clears = scr_clear_count.load();
    if (!cells_changed(look, cell_bytes, clears)) return;

    int32_t taken_from = 0;
    int32_t k = ring_take_slot(page.width, page.height, true, &taken_from);
    if (k == 0) return;
    DisplayFrame& frame = frame_ring.slots[k];
    memcpy(frame.cells, composer.cells, size_t(cell_bytes));
    std::copy(composer.page_marks.begin(), composer.page_marks.end(), frame.row_marks);
    composer.row_marks.swap(composer.page_marks);
    frame.change = {};
    frame.cursor = {look.cursor.col, look.cursor.row, uint8_t(look.cursor_visible),
                    look.shape.start, look.shape.end};
    frame.blink_phase = look.blink_phase;
    std::copy_n(composer.palette_snapshot, 16, frame.colours);
    frame.clears = clears;
    remember_look(look, cell_bytes);
    composer.last_clears = clears;
    ring_publish(k);
}

// Screen re-creation asked the display side to stop: grant it and give the asker the processor.
void grant_hold() {
    if (display_hold.load() == HOLD_ASKED) {
        display_hold.store(HOLD_GRANTED);
        platform_sleep_ms(0);
    }
}

// Debug builds check the ring after every composition, on the composing side, which alone moves
// buffers: a fault in the hand-over shows where it happens rather than frames later.
void assert_ring_valid() {
#ifndef NDEBUG
    if (const char* fault = ring_fault()) {
        fprintf(stderr, "frame ring: %s\n", fault);
        abort();
    }
#endif
}

} // namespace

void compose_set_frame_kind(int32_t kind) {
    frame_kind.store(kind);
}

void compose_frame() {
    grant_hold();
    ImageRecord* page = display_page.record.load();
    if (display_hold.load() == HOLD_FREE && page != nullptr && display_page.slot.load() != 0) {
        if (frame_kind.load() == DISPLAY_CELL_FRAMES)
            compose_cells(*page);
        else
            compose_pixels(*page);
    }
    grant_hold();
    assert_ring_valid();
}

void compose_invalidate_snapshot() {
    snapshot_stale.store(1);
}

bool compose_blink_shows() {
    if (!composer.snapshot_valid) return true;
    if (frame_kind.load() == DISPLAY_PIXEL_FRAMES && composer.last_cursor_visible) return true;
    return any_cell_blinks(composer.snapshot, composer.snapshot_size);
}
