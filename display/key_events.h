// The keys the window system reports, turned into the keyboard's key codes: its character keys (a
// byte, with the modifier state the window system gives) and its special keys (the toolkit's
// numbers for function, cursor and modifier keys). Main thread.
//
// The keyboard's tables expect the keys as the toolkit reports them on Windows. On X11 the
// toolkit reports some differently, so the X11 layer beneath it takes the key events itself and
// reports them as on Windows (platform/linux/x11_keys.h); the browser page's listeners and the
// terminal report them so too. Every source of keys ends in key_event_take: there is this one
// translation.
#pragma once

#include "platform/window_keys.h"

#include <cstdint>

// The key code of a character key: the window system's byte with the Ctrl translation
// (Ctrl+letter arrives as 1 to 26 and becomes the letter again; Ctrl+Enter's 10 becomes 13) and
// 127 as Delete.
int32_t key_event_char_code(int key, bool ctrl, bool shift);

// The key code of a window-system special key, or 0 for a key without one.
int32_t key_event_special_code(int key);

// One press or release of a key as the window system reports it, a character or a special key,
// handed to the keyboard (key_down, key_up); special keys without a code are ignored.
void key_event_take(const WindowKey& key, bool press);
