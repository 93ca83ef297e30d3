// Composing: the display page turned into the next frame of the frame ring, when something
// visible changed since the last frame. First what changed is worked out from the page and the
// composer's copy of it as last composed (the snapshot), then only the changed cells are redrawn
// over the previous frame's picture. One thread composes at a time: the display thread while
// presentation is automatic, the program thread while it is manual (display/display_thread.h).
#pragma once

#include <atomic>
#include <cstdint>

// What the composer makes: pixel frames for the window, or cell frames for the front ends that
// draw text themselves. The host chooses before the threads start; pixel frames unless it does.
inline constexpr int32_t DISPLAY_PIXEL_FRAMES = 0;
inline constexpr int32_t DISPLAY_CELL_FRAMES = 1;
void compose_set_frame_kind(int32_t kind);

// The display thread's passes, those it slept through included; bit 3 is the blink phase that
// the composer draws with: blinking cells show their background and the cursor is drawn while it
// is set. Written by the display thread alone.
extern std::atomic<uint32_t> frame_counter;

// Composes the next frame from the display page and publishes it as the ring's newest, when
// something visible changed since the last one: cells, palette, the cursor's place or visibility,
// or the blink phase while a cell blinks or the cursor is shown. Only changed cells are redrawn
// over a copy of the previous frame. A cell frame copies the page's cells and cursor; it is
// composed for the same changes, except that the cursor's blink is left to the front end (a
// terminal blinks its own cursor), and for a clear of the screen or a change of the rows' marks.
// Grants a hold that screen re-creation asked for (display_hold) before and after, and composes
// nothing while the hold stands, without a display page, or while the ring is full. A slot that
// still owns a buffer when it is to be published ends the process with exit code 9090.
void compose_frame();

// Marks the composer's snapshot as stale, so that the next frame is composed in full. A
// re-creation of the screen (img_screen_generation) does the same.
void compose_invalidate_snapshot();

// Whether the blink shows on the page as last composed: a cursor that pixel frames draw (the text
// front ends blink their cursor themselves) or a blinking cell; yes before the first frame. For
// the composing thread only.
bool compose_blink_shows();
