// The keys the window layer reports, turned into the keyboard's key codes: its character keys
// (a byte, with the modifier state the window layer gives) and its special keys (the toolkit's
// numbers for function, cursor and modifier keys). Main thread.
//
// The keyboard's tables expect the keys as the toolkit reports them on Windows. On X11 the
// toolkit reports some differently, so the X11 layer beneath it takes the key events itself and
// reports them as on Windows (platform/linux/x11_keys.h) through char_key_event and
// special_key_event; the toolkit's callbacks below pass on what the toolkit reports where it is the
// one that reads the keys. Either way there is this one translation.
#pragma once

#include "platform/window_keys.h"

#include <cstdint>

// The key code of a character key: the window layer's byte with the Ctrl translation (Ctrl+letter
// arrives as 1 to 26 and becomes the letter again; Ctrl+Enter's 10 becomes 13) and 127 as Delete.
int32_t char_key_code(int key, bool ctrl, bool shift);

// The key code of a window-layer special key, or 0 for a key without one.
int32_t special_key_code(int key);

// One press or release of a character key, with the Ctrl and Shift states at the event.
void char_key_event(int key, bool ctrl, bool shift, bool press);

// One press or release of a special key; keys without a code are ignored.
void special_key_event(int key, bool press);

// One press or release of a key as the window system reports it: a character or a special key.
void window_key_event(const WindowKey& key, bool press);
