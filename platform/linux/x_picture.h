// The window's picture as an X image of the layer's own, put on the window with the core protocol.
// Where the GL is Mesa's software renderer (no graphics hardware), its picture is an X image too,
// which the GL library puts on the window at each sub-buffer copy and then waits for the display's
// answer (a round trip, a second wake-up of the main thread for each frame). This one draws the
// same pixels and sends them without waiting: a request needs no answer (each change goes to a
// pixmap of the server's and from there, in one request, to the window). Linux only; beneath
// window_system.cpp, which chooses between it and the GL.
#pragma once

#include <X11/Xlib.h>
#include <cstdint>

// Takes `window` of `display` for the X picture when its visual holds 8-bit red, green and blue in
// 32-bit pixels (the frames' own layout) and `software_gl` says the GL would only copy pixels into
// an X image itself. False, and nothing is taken, otherwise: the GL draws.
bool x_picture_take(Display* display, Window window, bool software_gl);

// Whether x_picture_take took the window and the server has refused none of the picture's
// requests since.
bool x_picture_taken();

// Whether the X error `error` of the picture's display is the picture's: the server refused to
// make its pixmap (short of memory, say), or a request that names the pixmap or its graphics
// context failed. The picture then gives the window up for good (x_picture_taken is false from
// now on) and the GL draws. In the X library's error handler, on the thread that reads the
// display: it makes no call.
bool x_picture_claims_error(const XErrorEvent& error);

// Prepares drawing into a picture of width by height window pixels at `scale` (the picture takes
// that size, cleared, when it had another).
void x_picture_begin(int width, int height, int scale);

// Clears the picture to black.
void x_picture_clear();

// Draws the rectangle at (left, top), width by height frame pixels, of a frame `frame_width`
// pixels wide (0xAARRGGBB, top row first) into the picture, each frame pixel scale by scale.
void x_picture_draw_rect(const uint32_t* pixels, int frame_width, int left, int top, int width,
                         int height);

// Puts the part of the picture at (left, bottom), width by height window pixels, on the window;
// its bottom row counted from the picture's bottom, as the GL counts (the window_system
// function it serves takes the GL's coordinates).
void x_picture_show_part(int left, int bottom, int width, int height);

// Puts the whole picture on the window.
void x_picture_show();
