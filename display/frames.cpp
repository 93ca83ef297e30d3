#include "display/frames.h"

#include "display/keyboard.h"
#include "platform/clocks.h"
#include "platform/threads.h"
#include "runtime/exits.h"
#include "runtime/flags.h"
#include "runtime/shared_bytes.h"
#include "screen/fonts.h"
#include "screen/images.h"
#include "screen/palette.h"
#include "screen/text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

FrameRing frame_ring;
std::atomic<int32_t> auto_display{DISPLAY_AUTOMATIC};
std::atomic<uint32_t> frame_counter{0};
std::atomic<uint32_t> display_looks{0};

namespace {

constexpr int32_t FRAME_FAULT_EXIT_CODE = 9090;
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

// The columns of one row of cells that were redrawn: first > last when none was.
struct RedrawnSpan {
    int32_t first;
    int32_t last;
};

// What the composer keeps between calls: the page as last composed. Used by one composing thread
// at a time; auto_display hands it from the display thread to the program thread and back.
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

// Set by display_invalidate_snapshot, taken by the next composition.
std::atomic<uint8_t> snapshot_stale{0};
// The screen re-creations the composer has seen: a new one makes its snapshot stale.
uint32_t seen_screen_generation = 0;

DisplayStopHandler stop_handler = nullptr;
std::atomic<FramePublishedHandler> published_handler{nullptr}; // set by the front end

// The display thread's pass: one composition, the blink's count and the lock keys. Passes keep a
// grid of this interval, which times the blink; passes the thread slept through are counted.
constexpr int DISPLAY_PASS_MS = 32;
// The passes from one blink phase to the next: bit 3 of frame_counter.
constexpr uint32_t BLINK_PASSES = 8;
// While nothing on the screen blinks, the passes an idle display thread sleeps through at most:
// about a second, the runtime's safety look (a change whose wake-up went astray is still shown).
constexpr uint32_t QUIET_PASSES = WAKE_SAFETY_LOOK_MS / DISPLAY_PASS_MS;

// Set by the display thread while it sleeps through passes because its looks find nothing new,
// from its last look before the first such sleep until a look finds something: the program
// thread then wakes it when it goes to sleep itself (display_program_waits).
std::atomic<uint8_t> display_sleeping{0};
// Counts the program thread's goings to sleep (display_program_waits); written by the program
// thread only. The display thread notes it as each look begins, so that it can tell whether the
// program went to sleep after its last look began.
std::atomic<uint32_t> program_waits_count{0};
uint32_t waits_seen_at_look = 0; // display thread only

// --- The ring -----------------------------------------------------------------------------------

void free_frame(DisplayFrame& frame) {
    free(frame.pixels);
    frame.pixels = nullptr;
    free(frame.cells);
    frame.cells = nullptr;
    frame.row_marks = nullptr;
}

bool owns_buffer(const DisplayFrame& frame) {
    return frame.pixels != nullptr || frame.cells != nullptr;
}

// True when `slot` is `newest` or one of the three slots before it.
bool among_four_newest(int32_t slot, int32_t newest) {
    for (int32_t i = 0; i < 4; ++i, newest = newest == 1 ? FRAME_SLOTS : newest - 1)
        if (slot == newest) return true;
    return false;
}

// Frees the frames the drawing side has released, oldest first, keeping the four newest.
void reclaim_frames() {
    int32_t first = frame_ring.first_pending.load();
    int32_t newest = frame_ring.newest.load();
    if (first == 0) return;
    while (!among_four_newest(first, newest) &&
           frame_ring.slots[first].releasable.load(std::memory_order_acquire)) {
        free_frame(frame_ring.slots[first]);
        first = display_next_slot(first);
        frame_ring.first_pending.store(first);
    }
}

// Every slot owns a buffer: the drawing side has not released frames.
bool ring_full() {
    int32_t first = frame_ring.first_pending.load();
    if (first == 1) first = FRAME_SLOTS + 1;
    return frame_ring.newest.load() + 1 == first;
}

// The slot after the newest, prepared for a frame of width by height (pixels, or cells when
// `cells`, followed by the rows' marks in the same buffer) with a buffer taken over from the
// oldest frame when that one is released and of the same kind and size. `*taken_from` is that
// frame's slot (its buffer still holds its picture), or 0 for a new buffer. Returns 0 when no
// buffer can be had.
int32_t take_slot(int32_t width, int32_t height, bool cells, int32_t* taken_from) {
    *taken_from = 0;
    int32_t newest = frame_ring.newest.load();
    int32_t k = display_next_slot(newest);
    DisplayFrame& frame = frame_ring.slots[k];
    if (owns_buffer(frame)) rt_exit_process(FRAME_FAULT_EXIT_CODE);
    frame.width = width;
    frame.height = height;
    frame.size = width * height * (cells ? 2 : 4);
    frame.releasable.store(0);
    frame.drawn.store(0);
    int32_t first = frame_ring.first_pending.load();
    DisplayFrame* oldest = first != 0 ? &frame_ring.slots[first] : nullptr;
    if (oldest != nullptr && first != newest && oldest->size == frame.size &&
        oldest->height == height &&
        (cells ? oldest->cells != nullptr : oldest->pixels != nullptr) &&
        oldest->releasable.load(std::memory_order_acquire)) {
        std::swap(frame.pixels, oldest->pixels);
        std::swap(frame.cells, oldest->cells);
        oldest->row_marks = nullptr;
        frame_ring.first_pending.store(display_next_slot(first));
        *taken_from = first;
    } else if (cells) {
        frame.cells = static_cast<uint8_t*>(malloc(size_t(frame.size) + size_t(height)));
    } else {
        frame.pixels = static_cast<uint32_t*>(malloc(size_t(frame.size)));
    }
    frame.row_marks = frame.cells != nullptr ? frame.cells + frame.size : nullptr;
    return owns_buffer(frame) ? k : 0;
}

// --- The page -----------------------------------------------------------------------------------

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

// --- Drawing ------------------------------------------------------------------------------------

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

// Publishes slot k as the newest frame; its fields and pixels are complete. The front end is then
// woken to draw it.
// The stores are sequentially consistent, as the front end's loads of them are: with the wake-up
// word of the front end (window/window.cpp, display/front_end.cpp) they make sure that either the
// front end sees this frame or the published handler sees that it must be woken.
void publish(int32_t k) {
    frame_ring.newest.store(k);
    if (frame_ring.first_pending.load() == 0) frame_ring.first_pending.store(k);
    if (FramePublishedHandler handler = published_handler.load()) handler();
}

int64_t area(const PixelRect& r) {
    return int64_t(r.width) * r.height;
}

// Adds `rect` to `change`. Past FRAME_CHANGE_RECTS rectangles the two whose joint bounding box
// wastes the least area are joined into it.
void add_change_rect(FrameChange& change, PixelRect rect) {
    if (rect.width <= 0 || rect.height <= 0) return;
    PixelRect rects[FRAME_CHANGE_RECTS + 1];
    int32_t count = change.count;
    std::copy(change.rects, change.rects + count, rects);
    rects[count++] = rect;
    while (count > FRAME_CHANGE_RECTS) {
        int32_t join_a = 0, join_b = 1;
        int64_t least_waste = INT64_MAX;
        for (int32_t a = 0; a < count; ++a)
            for (int32_t b = a + 1; b < count; ++b) {
                int64_t waste =
                    area(display_rect_union(rects[a], rects[b])) - area(rects[a]) - area(rects[b]);
                if (waste < least_waste) {
                    least_waste = waste;
                    join_a = a;
                    join_b = b;
                }
            }
        rects[join_a] = display_rect_union(rects[join_a], rects[join_b]);
        rects[join_b] = rects[--count];
    }
    std::copy(rects, rects + count, change.rects);
    change.count = count;
}

// The change of a frame composed over its predecessor: the rectangles of the redrawn cells, row
// by row, and, while the window has not drawn the predecessor, the predecessor's change too.
FrameChange incremental_change(const RedrawnSpan* spans, int32_t rows, int32_t cell_width,
                               int32_t cell_height, const DisplayFrame& predecessor) {
    FrameChange change{};
    for (int32_t y = 0; y < rows; ++y)
        if (spans[y].first <= spans[y].last)
            add_change_rect(change,
                            {spans[y].first * cell_width, y * cell_height,
                             (spans[y].last - spans[y].first + 1) * cell_width, cell_height});
    if (!predecessor.drawn.load(std::memory_order_acquire))
        for (int32_t i = 0; i < predecessor.change.count; ++i)
            add_change_rect(change, predecessor.change.rects[i]);
    return change;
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
        j = display_next_slot(j);
        const DisplayFrame& between = frame_ring.slots[j];
        whole = between.pixels == nullptr || between.size != frame.size;
        for (int32_t i = 0; !whole && i < between.change.count; ++i)
            add_change_rect(behind, between.change.rects[i]);
    }
    if (whole) {
        memcpy(frame.pixels, source.pixels, size_t(frame.size));
        return;
    }
    for (int32_t i = 0; i < behind.count; ++i) {
        const PixelRect& r = behind.rects[i];
        for (int32_t y = r.top; y < r.top + r.height; ++y) {
            size_t at = size_t(y) * size_t(frame.width) + size_t(r.left);
            memcpy(frame.pixels + at, source.pixels + at, size_t(r.width) * 4);
        }
    }
}

// What a composition reads of the page, beside its cells, and how it differs from the last frame.
struct PageLook {
    bool valid;         // the snapshot holds the cells of the last frame
    bool blink_phase;   // blinking things are shown in this phase
    bool blink_changed; // since the last frame
    CellPosition cursor;
    bool cursor_visible;
    CursorShape shape;
};

// The opening of a composition: reclaims released frames and gives up while the ring is full,
// keeps the snapshot and its palette in step, reads the page's cells into composer.cells and
// looks at the blink phase and the cursor. False when no frame can be composed now.
bool look_at_page(const ImageRecord& page, int32_t cell_bytes, PageLook& look) {
    reclaim_frames();
    if (ring_full()) return false;
    if (!keep_snapshot(page, cell_bytes)) return false;
    shared_read_cells(composer.cells, page.data, size_t(cell_bytes));
    look.valid = composer.snapshot_valid != 0;
    look.blink_phase = (frame_counter.load() & 8) != 0;
    look.blink_changed = look.blink_phase != (composer.last_blink_phase != 0);
    look.cursor = cursor_cell(page);
    look.cursor_visible = shared_load(page.cursor_visible) != 0;
    look.shape = {shared_load(page.cursor_start), shared_load(page.cursor_end)};
    return true;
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

// Composes the frame of `page` when something visible changed: works out the frame's size,
// reclaims released frames and gives up while the ring is full, keeps the snapshot and its
// palette in step, decides what changed (cells, the cursor's place, visibility and shape, the
// blink phase while something blinks), takes the next slot with a copy of the previous frame,
// redraws the changed cells and the cursor, and publishes the slot with its change rectangles.
void compose_page(const ImageRecord& page) {
    int32_t font = page.font;
    if (!page.is_text || page.data == nullptr || page.palette == nullptr || font < 0 ||
        font >= FONT_NUMBERS || FontWidth[font] <= 0 || FontHeight[font] <= 0)
        return;
    if (font_glyph(font, 0).first_row == nullptr) return;
    int32_t cell_width = FontWidth[font], cell_height = FontHeight[font];
    int64_t frame_bytes = int64_t(page.width) * cell_width * page.height * cell_height * 4;
    if (frame_bytes <= 0 || frame_bytes > INT32_MAX) return;
    int32_t frame_width = page.width * cell_width, frame_height = page.height * cell_height;

    int32_t cell_bytes = page.width * page.height * 2;
    PageLook look;
    if (!look_at_page(page, cell_bytes, look)) return;
    const uint8_t* cells = composer.cells;
    const uint8_t* snapshot = composer.snapshot;

    // What changed since the last frame. The blink phase matters only while something blinks.
    const CellPosition cursor = look.cursor;
    bool blink_changed = look.blink_changed;
    bool visibility_changed = look.cursor_visible != (composer.last_cursor_visible != 0);
    bool cursor_moved = !(cursor == composer.last_cursor);
    bool shape_changed = look.cursor_visible && !(look.shape == composer.last_cursor_shape);
    bool changed = !look.valid || memcmp(cells, snapshot, size_t(cell_bytes)) != 0 ||
                   cursor_moved || visibility_changed || shape_changed ||
                   (blink_changed && (look.cursor_visible || any_cell_blinks(cells, cell_bytes)));
    if (!changed) return;

    int32_t previous = frame_ring.newest.load();
    int32_t taken_from = 0;
    int32_t k = take_slot(frame_width, frame_height, false, &taken_from);
    if (k == 0) return;
    DisplayFrame& frame = frame_ring.slots[k];
    bool incremental = look.valid && previous != 0 && frame_ring.slots[previous].size == frame.size;
    if (incremental) catch_up_with(frame, taken_from, previous);
    composer.spans.assign(size_t(page.height), RedrawnSpan{page.width, -1});

    const uint32_t* palette = composer.palette_snapshot;
    CursorRows cursor_shape_rows = cursor_rows(cell_height, look.shape.start, look.shape.end);
    for (int32_t y = 0; y < page.height; ++y) {
        for (int32_t x = 0; x < page.width; ++x) {
            size_t at = (size_t(y) * size_t(page.width) + size_t(x)) * 2;
            uint8_t character = cells[at], attr = cells[at + 1];
            CellPosition here{x, y};
            bool is_cursor = here == cursor;
            bool redraw = !incremental || character != snapshot[at] || attr != snapshot[at + 1] ||
                          ((attr & ATTR_BLINK) && blink_changed) ||
                          (is_cursor && (blink_changed || visibility_changed || shape_changed)) ||
                          (cursor_moved && here == composer.last_cursor);
            if (!redraw) continue;
            RedrawnSpan& span = composer.spans[size_t(y)];
            span.first = std::min(span.first, x);
            span.last = std::max(span.last, x);
            uint32_t fg = attr & 15, bg = (attr >> 4) & 7;
            if ((attr & ATTR_BLINK) && look.blink_phase) fg = bg;
            GlyphRows glyph = font_glyph(font, character);
            int32_t left = x * cell_width, top = y * cell_height;
            draw_glyph(frame.pixels, frame_width, left, top, glyph, palette[fg], palette[bg]);
            if (is_cursor && look.cursor_visible && look.blink_phase)
                draw_cursor(frame.pixels, frame_width, left, top, glyph, cursor_shape_rows,
                            palette[attr & 15]);
        }
    }
    if (incremental)
        frame.change = incremental_change(composer.spans.data(), page.height, cell_width,
                                          cell_height, frame_ring.slots[previous]);
    else
        frame.change = {1, {{0, 0, frame_width, frame_height}}};
    remember_look(look, cell_bytes);
    publish(k);
}

// Composes the cell frame of `page` when something the text front ends show changed: the cells,
// the rows' marks, the palette, the cursor's place (while it is shown), visibility and shape, the
// blink phase while a cell blinks, or a clear of the screen. The cursor's own blink is the front
// end's.
void compose_cells(const ImageRecord& page) {
    if (!page.is_text || page.data == nullptr || page.palette == nullptr) return;
    int64_t bytes = int64_t(page.width) * page.height * 2;
    if (bytes <= 0 || bytes > INT32_MAX) return;
    int32_t cell_bytes = int32_t(bytes);

    PageLook look;
    if (!look_at_page(page, cell_bytes, look)) return;
    const uint8_t* cells = composer.cells;
    composer.page_marks.resize(page.height);
    for (int32_t row = 0; row < page.height; ++row)
        composer.page_marks[size_t(row)] = shared_load_byte(page.row_marks + row);
    uint32_t clears = scr_clear_count.load();
    bool changed = !look.valid || memcmp(cells, composer.snapshot, size_t(cell_bytes)) != 0 ||
                   composer.page_marks != composer.row_marks ||
                   look.cursor_visible != (composer.last_cursor_visible != 0) ||
                   (look.cursor_visible && !(look.cursor == composer.last_cursor)) ||
                   (look.cursor_visible && !(look.shape == composer.last_cursor_shape)) ||
                   clears != composer.last_clears ||
                   (look.blink_changed && any_cell_blinks(cells, cell_bytes));
    if (!changed) return;

    int32_t taken_from = 0;
    int32_t k = take_slot(page.width, page.height, true, &taken_from);
    if (k == 0) return;
    DisplayFrame& frame = frame_ring.slots[k];
    memcpy(frame.cells, cells, size_t(cell_bytes));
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
    publish(k);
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
    if (const char* fault = display_ring_fault()) {
        fprintf(stderr, "frame ring: %s\n", fault);
        abort();
    }
#endif
}

} // namespace

int32_t display_next_slot(int32_t slot) {
    return slot >= FRAME_SLOTS ? 1 : slot + 1;
}

PixelRect display_rect_union(const PixelRect& a, const PixelRect& b) {
    int32_t left = std::min(a.left, b.left), top = std::min(a.top, b.top);
    int32_t right = std::max(a.left + a.width, b.left + b.width);
    int32_t bottom = std::max(a.top + a.height, b.top + b.height);
    return {left, top, right - left, bottom - top};
}

void display_set_frame_kind(int32_t kind) {
    frame_kind.store(kind);
}

void display_set_published_handler(FramePublishedHandler handler) {
    published_handler.store(handler);
}

void compose_frame() {
    // Only a composition that began after the switch to manual was asked for completes it, so
    // that the frame the program waits for shows what it wrote before asking.
    bool switching = auto_display.load() == DISPLAY_SWITCHING;
    grant_hold();
    ImageRecord* page = display_page.record.load();
    if (display_hold.load() == HOLD_FREE && page != nullptr && display_page.slot.load() != 0) {
        if (frame_kind.load() == DISPLAY_CELL_FRAMES)
            compose_cells(*page);
        else
            compose_page(*page);
    }
    grant_hold();
    assert_ring_valid();
    if (switching && auto_display.load() == DISPLAY_SWITCHING) auto_display.store(DISPLAY_MANUAL);
}

void display_release_older(int32_t newest) {
    int32_t slot = frame_ring.first_pending.load();
    for (int32_t i = 0; slot != 0 && slot != newest && i < FRAME_SLOTS; ++i) {
        frame_ring.slots[slot].releasable.store(1, std::memory_order_release);
        slot = display_next_slot(slot);
    }
}

DisplayFrame* display_take_newest(int32_t* slot) {
    if (slot != nullptr) *slot = 0;
    if (frame_ring.first_pending.load() == 0) return nullptr;
    int32_t newest = frame_ring.newest.load();
    display_release_older(newest);
    if (slot != nullptr) *slot = newest;
    return &frame_ring.slots[newest];
}

void display_frame_drawn(DisplayFrame& frame) {
    frame.drawn.store(1, std::memory_order_release);
    display_release_older(frame_ring.newest.load(std::memory_order_acquire));
}

void display_now() {
    if (auto_display.load() != DISPLAY_MANUAL) {
        auto_display.store(DISPLAY_SWITCHING);
        rt_wake_display();
        while (auto_display.load() != DISPLAY_MANUAL) {
            // A display thread that is shutting down composes no more: park instead of waiting.
            if (stop_requested.load() != 0) rt_exit_thread();
            platform_sleep_ms(1);
        }
        return;
    }
    compose_frame();
}

void display_auto() {
    auto_display.store(DISPLAY_AUTOMATIC);
    display_program_waits(); // a display thread asleep in manual presentation composes again
}

// The program thread goes to sleep, or presentation became automatic: a display thread that
// sleeps through passes is woken to look at what the program wrote. Each side stores its word
// (program_waits_count, display_sleeping) before it reads the other's, all sequentially
// consistent, so that either the program sees the display asleep and wakes it, or the display,
// about to sleep, sees that the program went to sleep since its last look began and looks again.
void display_program_waits() {
    program_waits_count.store(program_waits_count.load() + 1);
    if (display_sleeping.load() != 0 && auto_display.load() != DISPLAY_MANUAL) rt_wake_display();
}

bool display_composes_alone() {
    return auto_display.load() != DISPLAY_MANUAL;
}

void display_set_stop_handler(DisplayStopHandler handler) {
    stop_handler = handler;
}

void display_invalidate_snapshot() {
    snapshot_stale.store(1);
}

const char* display_ring_fault() {
    int32_t first = frame_ring.first_pending.load();
    int32_t newest = frame_ring.newest.load();
    if ((first == 0) != (newest == 0)) return "first_pending and newest disagree on emptiness";
    bool owning = false;
    for (int32_t i = 0, slot = first == 0 ? 1 : first; i < FRAME_SLOTS; ++i) {
        if (slot == first) owning = first != 0;
        const DisplayFrame& frame = frame_ring.slots[slot];
        if (owning != owns_buffer(frame))
            return owning ? "a pending slot owns no buffer"
                          : "a slot outside the pending run owns a buffer";
        if (frame.pixels != nullptr && frame.cells != nullptr) return "a slot owns two buffers";
        if (owning && frame.size != frame.width * frame.height * (frame.cells ? 2 : 4))
            return "a frame's size is wrong";
        if (slot == newest) owning = false;
        slot = display_next_slot(slot);
    }
    if (owns_buffer(frame_ring.slots[0])) return "slot 0 owns a buffer";
    return nullptr;
}

namespace {

// The display thread's look at the page between or in its passes: composes a frame if something
// changed while presentation is automatic (in manual presentation the program composes). True
// when a frame was published.
bool display_look() {
    waits_seen_at_look = program_waits_count.load();
    display_looks.store(display_looks.load() + 1);
    if (auto_display.load() == DISPLAY_MANUAL) return false;
    int32_t before = frame_ring.newest.load();
    compose_frame();
    return frame_ring.newest.load() != before;
}

// The passes from the one under way (the next on the grid) until the blink phase changes, which is
// the first pass that may have something new to show while nothing else changes.
uint32_t passes_to_blink() {
    return (BLINK_PASSES - (frame_counter.load() & (BLINK_PASSES - 1))) & (BLINK_PASSES - 1);
}

// Whether the blink shows on the page as last composed: a cursor that the frames draw (the text
// front ends blink their cursor themselves) or a blinking cell. In manual presentation the program
// composes with the phase the thread counts, which must then stay right: the answer is yes. The
// composer's state is the display thread's while presentation is not manual.
bool blink_shows() {
    if (auto_display.load() == DISPLAY_MANUAL || !composer.snapshot_valid) return true;
    if (frame_kind.load() == DISPLAY_PIXEL_FRAMES && composer.last_cursor_visible) return true;
    return any_cell_blinks(composer.snapshot, composer.snapshot_size);
}

// The passes an idle display thread sleeps through from the one under way: to the next change of
// the blink phase where the blink shows, else QUIET_PASSES.
uint32_t passes_to_sleep() {
    return blink_shows() ? passes_to_blink() : QUIET_PASSES;
}

// Before the display thread sleeps through passes: it says so, then looks at the page once more
// if the program went to sleep since its last look began (see display_program_waits). True when
// that look found something new after all.
bool look_before_sleeping() {
    display_sleeping.store(1);
    if (program_waits_count.load() == waits_seen_at_look || !display_look()) return false;
    display_sleeping.store(0);
    return true;
}

} // namespace

// The display thread sleeps on display_wake. While its looks find something new it keeps the
// grid of passes; once a look finds nothing, it sleeps until the pass where the blink phase
// changes (about four times a second; about a second while nothing on the screen blinks), unless
// display_wake changes first: a key, a close or exit request, the program going to sleep after
// writing, a switch of presentation. Woken, it takes up the grid again (a switch to manual is
// served at once), so that a screen appears when it would have on the grid. The passes it slept
// through still count in frame_counter, so that the blink keeps its phase; in manual presentation
// the program composes, and the thread only counts the passes, at each change of the blink phase.
void display_thread() {
    platform_name_thread("display");
    int64_t next_pass = platform_monotonic_ms() + DISPLAY_PASS_MS;
    bool idle = false; // the last look found nothing new: sleep through passes
    for (;;) {
        if (exit_requests.load() != 0) break;
        uint32_t seen = display_wake.load();
        // A switch to manual is served at once, between the passes: its frame is composed now,
        // and the pass grid, which times the blink, stays as it is.
        if (auto_display.load() == DISPLAY_SWITCHING) compose_frame();
        int64_t now = platform_monotonic_ms();
        if (now < next_pass) {
            if (idle && display_sleeping.load() == 0) idle = !look_before_sleeping();
            int64_t until =
                idle ? next_pass + int64_t(passes_to_sleep()) * DISPLAY_PASS_MS : next_pass;
            platform_wait_word(display_wake, seen, int(until - now));
            if (display_wake.load() != seen) {
                if (close_requested.load() != 0) break;
                // Woken, the thread takes up the grid again: its next pass looks.
                idle = false;
                display_sleeping.store(0);
            }
            continue;
        }
        // The passes slept through, counted as if they had come.
        int64_t missed = (now - next_pass) / DISPLAY_PASS_MS;
        frame_counter.store(frame_counter.load() + uint32_t(missed));
        next_pass += (missed + 1) * DISPLAY_PASS_MS;
        if (close_requested.load() != 0) break;
        // Asleep, the thread comes to a pass only where the blink phase changes: a frame of the
        // blink alone does not wake it up for the passes that follow.
        bool published = display_look();
        if (!idle) idle = !published;
        frame_counter.store(frame_counter.load() + 1);
        sync_lock_keys();
    }
    if (stop_handler != nullptr) stop_handler();
    for (;;) platform_sleep_ms(1000); // the handler ends the process
}
