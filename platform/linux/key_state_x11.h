// The key state's own X connection, on Linux: the connection that found the display open when the
// program chose its front end is handed on here rather than closed, so that the key state reads
// the display the window opens on (named with -display or not) and the start-up opens one
// connection fewer on its way to the first picture.
#pragma once

#include <X11/Xlib.h>

// Takes `display` for the key state, before any thread but the main one runs; a connection that
// comes when the key state already has one is closed.
void key_state_take_display(Display* display);
