// Frames: the display page turned into frames and handed to the front end through the frame ring,
// and the display thread that composes them about thirty times a second. The window takes pixel
// frames, which it copies to its picture; the terminal and plain text take cell frames, the page's
// cells, which they draw as text themselves.
//
// The composing side (the display thread while presentation is automatic, the program thread
// through display_now while it is manual) and the drawing side (the front end's loop on the main
// thread: present_frame for the window) meet in frame_ring without a lock. The hand-over rests on
// three rules: a slot's fields and pixels are complete before `newest` names it; the drawing side
// only sets `releasable` and `drawn`, and marks as releasable only slots older than the newest it
// read; the composer frees or reuses only releasable slots, and never one of the four newest.
#pragma once

#include <atomic>
#include <cstdint>

inline constexpr int32_t FRAME_SLOTS = 64;

// A rectangle of a frame, in frame pixels.
struct PixelRect {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};

// Where a frame differs from the last frame the window had drawn when it was composed: a few
// rectangles that together cover every changed pixel (they may cover more). A frame composed
// while its predecessor was still undrawn also covers its predecessor's change, so that the
// window, drawing only the newest frame, misses no change of a frame it skipped.
inline constexpr int32_t FRAME_CHANGE_RECTS = 4;
struct FrameChange {
    int32_t count; // rectangles in use; 0: the frame shows what its predecessor showed
    PixelRect rects[FRAME_CHANGE_RECTS];
};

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
    std::atomic<int32_t> first_pending; // the oldest slot that still owns pixels; 0 before any
    std::atomic<int32_t> newest;        // the slot most recently published; 0 before any
};
extern FrameRing frame_ring;

// Presentation: automatic (the display thread composes about 30 frames a second), manual (frames
// are composed when the program asks, display_now), or switching to manual.
inline constexpr int32_t DISPLAY_AUTOMATIC = 1;
inline constexpr int32_t DISPLAY_MANUAL = 0;
inline constexpr int32_t DISPLAY_SWITCHING = -1;
extern std::atomic<int32_t> auto_display;

// What the composer makes: pixel frames for the window, or cell frames for the front ends that
// draw text themselves. The host chooses before the threads start; pixel frames unless it does.
inline constexpr int32_t DISPLAY_PIXEL_FRAMES = 0;
inline constexpr int32_t DISPLAY_CELL_FRAMES = 1;
void display_set_frame_kind(int32_t kind);

// The composing passes of the display thread, those it slept through included. Its bit 3 is the
// blink phase: blinking cells show their background and the cursor is drawn while it is set.
extern std::atomic<uint32_t> frame_counter;

// The display thread's looks at the page, each of which composes a frame if something changed
// (a pass, or a look when it is woken). A front end that must show what the program wrote before
// a wait waits for two looks after the wait began (the one under way may have read the page
// before the last writes), and may wake the display thread for them (rt_wake_display).
extern std::atomic<uint32_t> display_looks;

// The slot after `slot` in the ring (64 is followed by 1).
int32_t display_next_slot(int32_t slot);

// The smallest rectangle that holds both.
PixelRect display_rect_union(const PixelRect& a, const PixelRect& b);

// What the composing side calls after it published a frame: the front end's wake-up, which the
// front end sets when it can be woken. It may be called on the display thread or the program
// thread.
using FramePublishedHandler = void (*)();
void display_set_published_handler(FramePublishedHandler handler);

// Composes the next frame from the display page and publishes it as the ring's newest, when
// something visible changed since the last one: cells, palette, the cursor's place or visibility,
// or the blink phase while a cell blinks or the cursor is shown. Only changed cells are redrawn
// over a copy of the previous frame. A cell frame copies the page's cells and cursor; it is
// composed for the same changes, except that the cursor's blink is left to the front end (a
// terminal blinks its own cursor), and for a clear of the screen. Composes nothing while screen
// re-creation holds the display side off (display_hold), without a display page, or while the ring
// is full. A slot that still owns a buffer when it is to be published ends the process with exit
// code 9090.
void compose_frame();

// The drawing side's part of the hand-over, for the front ends (main thread). A front end that
// looks at the ring takes the newest frame: every older one becomes releasable, and `slot` (when
// not null) receives its slot number. Null, with slot 0, before the first frame.
DisplayFrame* display_take_newest(int32_t* slot);

// The front end has drawn `frame`, the newest it took: it is marked drawn, so that the next frame
// carries no change of it, and the frames published meanwhile, all but the newest, become
// releasable.
void display_frame_drawn(DisplayFrame& frame);

// Marks every slot from first_pending up to, not including, `newest` (as the drawing side read it)
// as releasable. The two functions above are made of it; tests and benchmarks call it as a
// drawing side would.
void display_release_older(int32_t newest);

// Presents the display page now (program thread). The first call while presentation is
// automatic switches it to manual: it wakes the display thread, which composes one more frame at
// once, and waits for it. Later calls compose on the calling thread.
void display_now();

// Presentation becomes automatic again.
void display_auto();

// The program thread goes to sleep (the handler of rt_set_program_waits_handler): the display
// thread, if it sleeps while presentation is automatic, is woken to show what the program wrote.
void display_program_waits();

// Whether the display thread composes frames on its own just now: presentation is automatic or
// switching to manual. Screen re-creation then waits for the display side's answer to its hold.
bool display_composes_alone();

// Marks the composer's copy of the last composed page as stale, so that the next frame is
// composed in full. A re-creation of the screen (img_screen_generation) does the same.
void display_invalidate_snapshot();

// Checks the ring: slots from first_pending to newest own one buffer (pixels or cells) of their
// size, the others own none. Returns null when it holds, else what is wrong. For tests.
const char* display_ring_fault();

// The display thread: a pass every 32 ms, which gives about 30 frames a second and a blink phase
// of about a quarter of a second. In every pass it composes a frame while presentation is
// automatic and keeps the lock keys in step; between its passes it composes the frame that a
// switch to manual presentation waits for. While nothing changes it sleeps through the passes
// until the blink phase changes or it is woken (display_wake), and counts them all the same. It
// leaves its loop when an end was asked from outside the program (exit_requests: the window's close
// box, or a front end's front_end_request_end) or the program ended in order (close_requested), and
// then calls the stop handler.
void display_thread();

// What the display thread calls when it leaves its loop: the orderly end of the process, which
// the host sets before it starts the thread. It does not return.
using DisplayStopHandler = void (*)();
void display_set_stop_handler(DisplayStopHandler handler);
