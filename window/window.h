// The window: created on the main thread, which then runs the window system's event loop. Every
// window callback runs on the main thread. The window shows each frame at a whole-number scale N
// (each frame pixel an N by N block), and its client area follows the size of the frames it
// shows times N (640 by 400 for the 80 by 25 screen at N = 1); its size is fixed, a close
// request keeps it open until the process ends, and the Pause and Break keys reach the keyboard
// through window_event_hook.
//
// A frame is presented when it is published: the composing side wakes the main thread. Where the
// GL offers a sub-buffer copy only the frame's change is drawn and copied to the screen; after an
// exposure, a resize or a pause, and where there is no such copy, the frame is drawn and swapped
// whole. EMPTY_STREETS_WHOLE_FRAMES=1 in the environment draws every frame whole, to compare.
#pragma once

#include <cstdint>

// The whole-number scale the player asked for, set before window_run: 1 to 8 window pixels per
// frame pixel in each direction, or 0 when none was asked for and the desktop's declared density
// (the X server's Xft.dpi) decides.
void window_set_requested_scale(int32_t scale);

// Whether the window can open: the X display `display_name` (DISPLAY when null) answers; always
// on Windows. Before window_run, which ends the process where no window can open.
bool window_available(const char* display_name);

// Why window_available found that the window cannot open, in words that follow the display's
// name ("refused the connection"); null where the window system says nothing more.
const char* window_refusal();

// What the window begins before the runtime sets itself up (window_system_prepare): call it
// first, when the window is the front end.
void window_prepare();

// Creates the window titled "Untitled", registers the callbacks and runs the event loop. Does not
// return: the process ends in the display thread.
[[noreturn]] void window_run(int argc, char** argv);

// The display callback: draws the newest frame when it has not been drawn yet (or the window was
// resized or exposed) and presents it, unless the Pause key holds the program. A frame of another
// size than the window (times the scale) first makes the window take that size.
void present_frame();

// The timer callback: asks for a redisplay. It runs when a frame was published, and every 8 ms
// while a frame waits to be drawn (during a pause, until the window has the frame's size).
void present_tick(int value);

// The reshape callback: records the client area's new size.
void window_resized(int width, int height);

// Window events other than the toolkit's callbacks. Kind 1, a close request: asks for the orderly
// end (bit 0 of exit_requests). Kind 2, a key transition of Pause (100019) or Break (100318): a
// press when b > 0, else a release. Kind 3, relative mouse movement: nothing to do. Returns 0, or
// -1 for any other kind or key.
int32_t window_event_hook(int32_t kind, int32_t a, int32_t b);
