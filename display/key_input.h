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

// The window key that a character of a stream of text (a terminal's input, a line of plain text)
// stands for, as a US keyboard types it and the X11 layer reports it: a printable character with
// Shift where the keyboard needs it (the capitals and the shifted symbols); Tab, Enter (13), Esc
// and Backspace (8, and 127, which terminals send for it) as themselves; every other control
// character as its key with Ctrl (1 to 26 the letters, so that 10 is Ctrl+J; 0 Ctrl+2; 28 to 31
// Ctrl+\, Ctrl+], Ctrl+6 and Ctrl+-); a printable character of Latin-1 beyond ASCII as its
// byte. Latin-1's own control characters and every character beyond Latin-1 have no key:
// WINDOW_KEY_NONE.
WindowKey key_input_character_key(uint32_t character);

// Types `key` as a keyboard does, for a source that reports presses only (a terminal, a stream of
// text): the press of each modifier held with it (Shift and Ctrl as its flags say, Alt when `alt`),
// the key's press and release, then the modifiers' releases, each through window_key_event. A key
// of kind WINDOW_KEY_NONE types nothing.
void key_input_type(const WindowKey& key, bool alt);
