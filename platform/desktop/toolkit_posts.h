// What the layer asked of the toolkit for its next round (a redisplay, a resize: glut_window.cpp
// counts them), so that an event loop of the layer's own does not sleep while the toolkit has work
// left, as the toolkit's own loop does not. The event loop's thread only.
#pragma once

#include <cstdint>

// The redisplays and resizes asked of the toolkit so far.
uint32_t toolkit_posts();
