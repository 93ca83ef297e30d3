// The window toolkit's key callbacks: the keys it reports itself, passed on to the keyboard. On
// Windows they are how keys arrive; with X11 the layer beneath the toolkit takes every key event
// before the toolkit sees it, and these never run. Main thread; pointer positions are ignored.
#pragma once

void char_key_pressed(unsigned char key, int x, int y);
void char_key_released(unsigned char key, int x, int y);
void special_key_pressed(int key, int x, int y);
void special_key_released(int key, int x, int y);
