// Text typed as a keyboard types it, for the sources of keys that give characters rather than key
// events: a terminal's input, a line of plain text, the browser page's on-screen keyboard. Each
// character becomes the key a US keyboard types it with, pressed and released with its modifiers
// around it, through key_event_take (display/key_events.h), so that a character arrives exactly
// as the same character typed on a desktop keyboard. Main thread.
#pragma once

#include "platform/window_keys.h"

#include <cstdint>

// The window key that a character of a stream of text stands for, as a US keyboard types it and
// the X11 layer reports it: a printable character with Shift where the keyboard needs it (the
// capitals and the shifted symbols); Tab, Enter (13), Esc and Backspace (8, and 127, which
// terminals send for it) as themselves; every other control character as its key with Ctrl (1 to
// 26 the letters, so that 10 is Ctrl+J; 0 Ctrl+2; 28 to 31 Ctrl+\, Ctrl+], Ctrl+6 and Ctrl+-); a
// printable character of Latin-1 beyond ASCII as its byte. Latin-1's own control characters and
// every character beyond Latin-1 have no key: WINDOW_KEY_NONE.
WindowKey key_typing_character_key(uint32_t character);

// Types `key` as a keyboard does, for a source that reports presses only: the press of each
// modifier held with it (Shift and Ctrl as its flags say, Alt when `alt`), the key's press and
// release, then the modifiers' releases. A key of kind WINDOW_KEY_NONE types nothing.
void key_typing_type(const WindowKey& key, bool alt);

// Types one character of a text: the key key_typing_character_key gives it, without Alt.
void key_typing_type_character(uint32_t character);
