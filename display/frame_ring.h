// The frame ring: composed frames handed from the composing side to the front end that draws them,
// without a lock. The window takes pixel frames, which it copies to its picture; the terminal and
// plain text take cell frames, the page's cells, which they draw as text themselves.
//
// The composing side (the display thread while presentation is automatic, the program thread
// through display_now while it is manual; one at a time) and the drawing side (the front end's
// loop on the main thread) meet here. The hand-over rests on three rules: a slot's fields and
// buffer are complete before `newest` names it; the drawing side only sets `releasable` and
// `drawn`, and marks as releasable only slots older than the newest it read; the composing side
// frees or reuses only releasable slots, and never one of the four newest.
#pragma once

#include "display/frame_change.h"

#include <atomic>
#include <cstdint>

inline constexpr int32_t FRAME_SLOTS = 64;

// The text cursor of a cell frame: the cell it is drawn in (a wrap owed after a bare locate puts
// it at the start of the next row), whether it is shown, and its shape in scan lines.
struct CellCursor {
    int32_t col; // 0-based
    int32_t row;
    uint8_t visible;
    uint8_t start;
    uint8_t end;
};

// One composed frame: pixels for the window, or, for the text front ends, the page's cells, which
// they draw themselves. A frame owns one buffer or none: `pixels` or `cells`.
struct DisplayFrame {
    uint32_t* pixels; // width * height pixels 0xAARRGGBB, row-major, top row first; null: none
    int32_t width;    // in pixels, or in cells for a cell frame
    int32_t height;
    int32_t size;       // width * height * 4 bytes, or width * height * 2 (the marks follow them)
    FrameChange change; // pixel frames: written before the frame is published
    std::atomic<uint8_t> releasable; // set by the drawing side: a newer frame exists
    std::atomic<uint8_t> drawn;      // set by the drawing side once the frame has been drawn
    // Cell frames; written, like the cells, before the frame is published.
    uint8_t* cells;       // width * height cells, character then attribute, row-major; null: none
    uint8_t* row_marks;   // height marks in the cells' buffer after the cells: how each row begins
                          // (ROW_BEGINS_LINE, ... in screen/images.h); null without cells
    CellCursor cursor;    // the page's cursor
    uint8_t blink_phase;  // blinking cells show their background as foreground while it is set
    uint32_t colours[16]; // the attributes' colours 0 to 15: the page palette's first 16 entries
    uint32_t clears;      // scr_clear_count when the page was composed
};

// Slots 1 to 64 (entry 0 is never used); slot numbers advance 1, 2, ..., 64, 1, ...
struct FrameRing {
    DisplayFrame slots[FRAME_SLOTS + 1];
    std::atomic<int32_t> first_pending; // the oldest slot that still owns a buffer; 0 before any
    std::atomic<int32_t> newest;        // the slot most recently published; 0 before any
};
extern FrameRing frame_ring;

// The slot after `slot` in the ring (64 is followed by 1).
int32_t ring_next_slot(int32_t slot);

// --- The composing side ---

// Frees the frames the drawing side has released, oldest first, keeping the four newest.
void ring_reclaim();

// Every slot owns a buffer: the drawing side has not released frames, and nothing can be
// composed until it does.
bool ring_full();

// The slot after the newest, prepared for a frame of width by height (pixels, or cells when
// `cells`, followed by the rows' marks in the same buffer) with a buffer taken over from the
// oldest frame when that one is released and of the same kind and size. `*taken_from` is that
// frame's slot (its buffer still holds its picture), or 0 for a new buffer. Returns 0 when no
// buffer can be had. A slot that still owns a buffer when it is to be taken ends the process with
// exit code 9090: the hand-over has failed.
int32_t ring_take_slot(int32_t width, int32_t height, bool cells, int32_t* taken_from);

// Publishes slot k, whose fields and buffer are complete, as the newest frame, and calls the
// published handler. Its stores are sequentially consistent, as the drawing side's loads of
// them are: with the wake-up word of the front end (window/window.cpp, display/front_end.cpp)
// either the front end sees this frame or the handler sees that it must be woken.
void ring_publish(int32_t k);

// What the composing side calls after it published a frame: the front end's wake-up, which the
// front end sets when it can be woken. It may be called on the display thread or the program
// thread.
using FramePublishedHandler = void (*)();
void ring_set_published_handler(FramePublishedHandler handler);

// --- The drawing side (the front ends, main thread) ---

// A front end that looks at the ring takes the newest frame: every older one becomes releasable,
// and `slot` (when not null) receives its slot number. Null, with slot 0, before the first frame.
DisplayFrame* ring_take_newest(int32_t* slot);

// The front end has drawn `frame`, the newest it took: it is marked drawn, so that the next frame
// carries no change of it, and the frames published meanwhile, all but the newest, become
// releasable.
void ring_frame_drawn(DisplayFrame& frame);

// Marks every slot from first_pending up to, not including, `newest` (as the drawing side read it)
// as releasable. The two functions above are made of it; tests and benchmarks call it as a
// drawing side would.
void ring_release_older(int32_t newest);

// Checks the ring: slots from first_pending to newest own one buffer (pixels or cells) of their
// size, the others own none. Returns null when it holds, else what is wrong.
const char* ring_fault();
