// The window system: the window and its event loop (the toolkit's on the desktop, the page's canvas
// in a browser), drawing frames into the window's picture, and what the game window needs from the
// system that the toolkit does not do, added to the toolkit's own window once it exists.
// - A close request (the close box, the system menu's Close, the window manager's request) does
//   not destroy the window: the handler is told instead.
// - Presses and releases of the Pause key reach the handler as Pause, or as Break when Control was
//   held at the press (Ctrl+Break); a release is reported as what its press was. The toolkit's key
//   callbacks never see them.
// - Every other key reaches the keyboard as the toolkit reports it on Windows, the form the
//   keyboard's tables were written for. On Windows the toolkit's own key callbacks deliver it, and
//   the layer only keeps from the toolkit the keys it would report as stray characters (the lock
//   keys, Print Screen, the menu key) and takes the keys pressed with Ctrl, of which the system
//   makes other characters or none. With X11 the toolkit reports keys otherwise, so the layer
//   takes every key event before the toolkit sees it and reports it to the key handler as the
//   toolkit would on Windows (linux/x11_keys.h); the toolkit's key callbacks then never run.
// - Exposure of the window is reported, so that its picture is drawn again.
// - The window's size is fixed: no sizing border, and maximising does not change it.
// - Another thread can wake the thread that runs the toolkit's event loop.
// - The whole-number scale the desktop asks for, and the largest scale at which a frame fits the
//   screen.
// - Presenting a part of the back buffer, where the system's GL can.
// - In a browser, the page's viewport stands for the screen: a change of its size or density is
//   reported, so that the window can take another scale.
//
// The handlers run on the thread of the toolkit's event loop, in the middle of the system's event
// handling (with X11 inside Xlib, which holds its lock): they must call neither this layer nor
// the system, only set flags, call the keyboard's handlers or arm the toolkit's timers.
#pragma once

#include "platform/window_keys.h"

#include <cstddef>
#include <cstdint>

struct WindowSystemHandlers {
    void (*close_request)();
    void (*pause_key)(bool is_break, bool press);
    // A key taken from beneath the toolkit (with X11 every key; on Windows the keys pressed with
    // Ctrl).
    void (*key)(const WindowKey& key, bool press);
    // The keyboard mapping changed: call window_system_refresh_keymap soon, outside the handlers
    // (X11 only).
    void (*keymap_changed)();
    void (*exposed)();
    void (*woken)(); // window_system_wake was called
    // The screen's size or density changed (the page's viewport in a browser): the desktop's scale
    // may be another now. Null for none.
    void (*screen_changed)();
    // A character typed as text rather than as a key (the browser page's on-screen keyboard), to
    // be typed as a keyboard types it. Null for none.
    void (*typed)(uint32_t character);
};

// ---- The window and its event loop ---------------------------------------------------------

// What the event loop calls, on its own thread.
struct WindowCallbacks {
    void (*display)();                             // the picture is asked for
    void (*reshape)(int width, int height);        // the client area's new size
    void (*key)(const WindowKey& key, bool press); // a key the toolkit reports itself
};

// Creates the window titled `title`, its client area width by height window pixels at (left, top)
// of the screen, and registers the callbacks. The toolkit takes its own options off argc and
// argv (FreeGLUT's -display, -geometry...). On the thread that then runs the event loop.
void window_system_open(int* argc, char** argv, const char* title, int width, int height, int left,
                        int top, const WindowCallbacks& callbacks);

// Runs the event loop. In a browser it leaves the thread to the page's own loop and does not
// return; on the desktop it is not expected to return.
void window_system_run();

// Calls `function`(value) on the event loop's thread once ms milliseconds have passed.
void window_system_add_timer(unsigned ms, void (*function)(int), int value);

// Asks for a call of the display callback soon; calls asked for meanwhile make one.
void window_system_post_redisplay();

// Asks for a client area of width by height window pixels; the reshape callback reports it.
void window_system_resize(int width, int height);

// The screen's size in window pixels, and moving the window's top-left corner on it.
int window_system_screen_width();
int window_system_screen_height();
void window_system_move(int left, int top);

// ---- The picture ---------------------------------------------------------------------------
// Frames are drawn into the window's picture (the GL's back buffer on the desktop, the canvas in
// a browser) at a whole-number scale, each frame pixel a block of scale by scale window pixels,
// the frame's top-left at the window's top-left; then the picture, or a part of it, is shown.

// Prepares drawing into a window of width by height window pixels at `scale`: once before the
// drawings of each presentation.
void window_system_begin_drawing(int width, int height, int scale);

// Makes the picture take the window's new size before a drawing: with the GL, whose buffers take
// a new size only at a swap, one swap of the undrawn picture (nothing is shown yet when the window
// first takes its size); in a browser nothing, as the canvas takes it at once.
void window_system_take_size();

// Clears the picture.
void window_system_clear_picture();

// Draws the rectangle at (left, top), width by height frame pixels, of a frame of frame_width by
// frame_height pixels 0xAARRGGBB (row-major, top row first) into the picture.
void window_system_draw_rect(const uint32_t* pixels, int frame_width, int frame_height, int left,
                             int top, int width, int height);

// Shows the whole picture (the GL's swap); the picture's contents are undefined afterwards.
void window_system_show_picture();

// Prepares the process for the toolkit, before the runtime sets itself up. With X11 the software
// GL draws on the calling thread alone. On Windows: the process draws at the desktop's real
// density (the window scales itself by whole numbers), and the toolkit is kept from reading
// DISPLAY, which it would take for the name of a display device.
void window_system_prepare();

// Hooks the toolkit's window, the one whose GL context is current on the calling thread: the close
// request, the Pause key, the keys, exposure and the wake-up from now on go to `handlers`; a close
// request that came before is reported at once. With X11, message boxes are told the window
// (message_box_set_owner_window), so that they are centred over it; Windows' boxes have no owner.
// Call once, on the thread of the event loop, after the window exists. False when there is no such
// window.
bool window_system_install(const WindowSystemHandlers& handlers);

// What the window's first picture does not need, done once it has been shown: with X11 the
// keyboard mapping is read (key events wait for it until then, and are reported now) and the
// connection of the wake-up is opened. Until then window_system_can_wake is false. On the thread
// of the event loop, never in a handler.
void window_system_complete();

// Reads the keyboard mapping again after keymap_changed, then reports the key events that waited
// for it. On the thread of the event loop, never in a handler.
void window_system_refresh_keymap();

// Fixes the window's client area at width by height: the window cannot be resized to another size,
// and the first call takes away its sizing border. A call with the size already fixed does
// nothing.
void window_system_fix_size(int width, int height);

// Whether window_system_wake can wake the window: the hooks are in.
bool window_system_can_wake();

// Wakes the thread of the event loop, where the handlers report `woken`. Any thread may call it
// once the hooks are installed; before that it does nothing. Calls on different threads must not
// overlap.
void window_system_wake();

// The scale the desktop asks for: its declared density (X11: the Xft.dpi resource; Windows: the
// system's DPI) divided by 96 and rounded down, at least 1; 1 when it declares none.
int window_system_desktop_scale();

// `scale`, reduced while the window around a frame of frame_width by frame_height pixels so
// scaled would not fit the screen (at least 1): a window larger than the screen cannot be seen
// whole.
int window_system_scale_that_fits(int scale, int frame_width, int frame_height);

// Whether a part of the picture can be shown alone (with the GL, a copy of a part of the back
// buffer to the screen), the picture keeping its contents.
bool window_system_can_present_part();

// Shows the rectangle of the picture at (left, bottom), `width` by `height` window pixels (GL's
// window coordinates: the origin at the bottom left). Only where window_system_can_present_part.
void window_system_present_part(int left, int bottom, int width, int height);

// Whether a window can open here: with X11 whether the display `display_name` (the DISPLAY of the
// environment when null) answers, its server asked first with a deadline so that a display that
// takes the connection and never answers holds the start two seconds at most; on Windows always.
// For the choice of a front end, before the toolkit starts, which would end the process where no
// window can open. With X11 the probe's connection stays open until the library's own is (a server
// that resets when its last client leaves would otherwise reset between the two), the library's
// then stays open for the key state, and a display named here becomes the process's DISPLAY. Call
// it before any other thread runs.
bool window_system_can_open(const char* display_name);

// What is called when the window system's display goes away: with X11 an I/O error on any of the
// process's connections (the server gone, the connection broken), on the thread whose connection
// noticed, inside the X library. `lost` must not return: the library would end the process from
// there. Set it on the main thread before any connection opens; elsewhere it is never called.
void window_system_set_lost_handler(void (*lost)());

// Why window_system_can_open found that no window can open, in words that follow the display's
// name ("refused the connection", "did not answer within 1.5 s", "closed the connection without
// an answer"); null where it says nothing more (Windows, the browser) or the window can open.
const char* window_system_refusal();

// Where the window system gives the game's text to the player's assistive technology (in a
// browser page, its log for screen readers): a function that takes each piece of the text the
// transcript writes (display/transcript.h), from any thread; null where there is none (the
// desktop's window, whose players use --plain or a transcript).
using WindowTextReader = void (*)(const char* text, size_t size);
WindowTextReader window_system_text_reader();

// Where it gives the game's status (the time left) to assistive technology, to be shown without
// being read out at every change; null where there is none.
WindowTextReader window_system_status_reader();
