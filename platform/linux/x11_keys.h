// The X keyboard's keys, reported as the window toolkit reports them on Windows, so that the
// keyboard above has one translation for both systems. On X11 the toolkit works a key's character
// out differently (Ctrl+Enter gives 'm', Ctrl+2 gives 0, Shift+Tab gives nothing, Caps Lock counts
// as Shift); so the X11 layer takes every key event before the toolkit sees it and works out from
// the key's code, the keyboard mapping and the event's modifier state what the toolkit's key
// callbacks deliver on Windows:
// - a character key: the byte of the character that the layout gives with Shift, Caps Lock, Num
//   Lock and its level shifts (AltGr), but never with Ctrl or Alt, which the keyboard's table
//   applies itself; with Ctrl held a letter becomes its control code 1 to 26, Enter becomes 10
//   and Backspace 127, and every other key keeps its character (Ctrl+2 is '2' with Ctrl); Tab is 9
//   reported without Ctrl, which would make it Ctrl+I (Ctrl stays held all the same). Where
//   the layout has no Latin letter on a key, Ctrl takes the letter of the layout's first group, as
//   shortcuts work on every layout. Delete is the character 127. The character is a byte of
//   Latin-1; a key whose character has none (dead keys, the euro sign) reports nothing;
// - a special key, by the toolkit's numbers (GLUT_KEY_F1, GLUT_KEY_LEFT, GLUT_KEY_SHIFT_L...): F1
//   to F12, the cursor keys, Page Up and Down, Home, End, Insert (the keypad's too, with Num Lock
//   off), and the left and right Shift, Ctrl and Alt keys;
// - nothing, for every other key: the lock keys (their state is read on its own), AltGr (a level
//   shift of the layout, not Ctrl and Alt as on Windows), the Windows and menu keys.
// Along with the key go the Ctrl and Shift states of the event (the keys held, not Caps Lock).
//
// The translation reads a copy of the server's keyboard mapping, made outside the event converters
// (which may make no Xlib call) and made again when the mapping changes.
#pragma once

#include "platform/window_keys.h"

#include <cstdint>
#include <vector>

struct _XDisplay;

// One key type of the mapping: the modifiers that choose a key's level, and which combination of
// them gives which level (a combination not listed gives level 0).
struct X11KeyLevel {
    uint8_t mods;
    uint8_t level;
};
struct X11KeyType {
    uint8_t mods;
    std::vector<X11KeyLevel> levels;
};

// What the mapping says of one key code: its groups, each of `width` levels and of a key type, and
// where its symbols start. A group beyond the key's own wraps, clamps or is redirected, as
// `out_of_range` says (0, 1 or 2, with `redirect` the group for 2).
struct X11KeyCode {
    uint8_t groups;
    uint8_t width;
    uint8_t out_of_range;
    uint8_t redirect;
    uint8_t types[4];
    uint32_t first_symbol;
};

inline constexpr int X11_KEY_CODES = 256;

// The copy of the keyboard mapping that the translation reads: the key types, the key codes and
// their symbols (KeySyms), and the modifier bits that may choose a level: every bit but Control's
// and those of the Alt keys.
struct X11KeyMap {
    std::vector<X11KeyType> types;
    X11KeyCode codes[X11_KEY_CODES];
    std::vector<uint32_t> symbols;
    unsigned level_mods;
};

// The symbol of key code `code` in `group` with the modifiers `mods`, as the X keyboard extension
// works it out; 0 (NoSymbol) for a key without one.
uint32_t x11_key_symbol(const X11KeyMap& map, unsigned code, unsigned group, unsigned mods);

// The window key that the key event of key code `code` with the modifier state `state` (the
// event's, which holds the group in bits 13 and 14) reports. Makes no Xlib call: safe inside an
// event converter.
WindowKey x11_key_translate(const X11KeyMap& map, unsigned code, unsigned state);

// Whether the key is one of the left and right Shift, Ctrl and Alt keys.
bool x11_key_is_modifier(const WindowKey& key);

// The first key code that gives `symbol` in some group and level, or 0 when none does.
unsigned x11_key_code_of(const X11KeyMap& map, uint32_t symbol);

// Copies the server's keyboard mapping into `map`. False, with `map` left as it was, when the
// server has no keyboard extension or the request fails. An Xlib call: never in a converter.
bool x11_key_map_load(_XDisplay* display, X11KeyMap& map);
