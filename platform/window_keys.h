// The keys as a window system reports them to the keyboard: a character's byte, or a special key
// by its number, with the Ctrl and Shift states of the event. This is the form in which the
// window toolkit reports keys on Windows, which the keyboard's tables were written for; every
// other source of keys (the X11 layer, the browser page, the terminal) reports them in it too,
// a modifier key's press and release as special keys of their own.
#pragma once

#include <cstdint>

enum WindowKeyKind : uint8_t { WINDOW_KEY_NONE, WINDOW_KEY_CHARACTER, WINDOW_KEY_SPECIAL };

struct WindowKey {
    WindowKeyKind kind;
    int value; // the character's byte, or a SPECIAL_KEY_ number
    bool ctrl;
    bool shift;
};

// The special keys' numbers, the window toolkit's own.
enum SpecialKey : int {
    SPECIAL_KEY_F1 = 1, // F2 to F12 follow: SPECIAL_KEY_F1 + 1 to SPECIAL_KEY_F1 + 11
    SPECIAL_KEY_F10 = 10,
    SPECIAL_KEY_F11 = 11,
    SPECIAL_KEY_F12 = 12,
    SPECIAL_KEY_LEFT = 100,
    SPECIAL_KEY_UP = 101,
    SPECIAL_KEY_RIGHT = 102,
    SPECIAL_KEY_DOWN = 103,
    SPECIAL_KEY_PAGE_UP = 104,
    SPECIAL_KEY_PAGE_DOWN = 105,
    SPECIAL_KEY_HOME = 106,
    SPECIAL_KEY_END = 107,
    SPECIAL_KEY_INSERT = 108,
    SPECIAL_KEY_SHIFT_L = 112,
    SPECIAL_KEY_SHIFT_R = 113,
    SPECIAL_KEY_CTRL_L = 114,
    SPECIAL_KEY_CTRL_R = 115,
    SPECIAL_KEY_ALT_L = 116,
    SPECIAL_KEY_ALT_R = 117,
};
