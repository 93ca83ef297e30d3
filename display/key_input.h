// The keys the window layer reports, turned into the keyboard's key codes: its character keys
// (a byte, with the modifier state the window layer gives) and its special keys (the toolkit's
// numbers for function, cursor and modifier keys). Main thread.
#pragma once

#include <cstdint>

// The key code of a character key: the window layer's byte with the Ctrl translation (Ctrl+letter
// arrives as 1 to 26 and becomes the letter again; Ctrl+Enter's 10 becomes 13) and 127 as Delete.
int32_t char_key_code(int key, bool ctrl, bool shift);

// The key code of a window-layer special key, or 0 for a key without one.
int32_t special_key_code(int key);

// The window layer's key callbacks (pointer positions are ignored).
void char_key_pressed(unsigned char key, int x, int y);
void char_key_released(unsigned char key, int x, int y);
void special_key_pressed(int key, int x, int y);
void special_key_released(int key, int x, int y);
