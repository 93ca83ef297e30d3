// The picture drawn with the GL 1.1 of every desktop into the toolkit window's back buffer
// (glut_window.cpp): the drawing behind the window_system picture functions on Windows, and on
// Linux wherever the X picture does not take the window. Each does what its window_system
// namesake says.
#pragma once

#include <cstdint>

void gl_picture_begin(int width, int height, int scale);
void gl_picture_take_size();
void gl_picture_clear();
void gl_picture_draw_rect(const uint32_t* pixels, int frame_width, int left, int top, int width,
                          int height);
void gl_picture_show();
