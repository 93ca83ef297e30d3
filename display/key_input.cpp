#include "display/key_input.h"

#include "display/keyboard.h"

int32_t char_key_code(int key, bool ctrl, bool shift) {
    int32_t k = key & 0xFF;
    if (ctrl) {
        if (k == 10)
            k = 13;
        else if (k >= 1 && k <= 26)
            k += shift ? 64 : 96;
    }
    return k == 127 ? KEY_DELETE : k;
}

int32_t special_key_code(int key) {
    struct SpecialKey {
        int key;
        int32_t code;
    };
    static constexpr SpecialKey SpecialKeys[] = {
        {SPECIAL_KEY_F11, KEY_F11},
        {SPECIAL_KEY_F12, KEY_F12},
        {SPECIAL_KEY_LEFT, KEY_LEFT},
        {SPECIAL_KEY_UP, KEY_UP},
        {SPECIAL_KEY_RIGHT, KEY_RIGHT},
        {SPECIAL_KEY_DOWN, KEY_DOWN},
        {SPECIAL_KEY_PAGE_UP, KEY_PAGE_UP},
        {SPECIAL_KEY_PAGE_DOWN, KEY_PAGE_DOWN},
        {SPECIAL_KEY_HOME, KEY_HOME},
        {SPECIAL_KEY_END, KEY_END},
        {SPECIAL_KEY_INSERT, KEY_INSERT},
        {SPECIAL_KEY_SHIFT_L, KEY_LEFT_SHIFT},
        {SPECIAL_KEY_SHIFT_R, KEY_RIGHT_SHIFT},
        {SPECIAL_KEY_CTRL_L, KEY_LEFT_CTRL},
        {SPECIAL_KEY_CTRL_R, KEY_RIGHT_CTRL},
        {SPECIAL_KEY_ALT_L, KEY_LEFT_ALT},
        {SPECIAL_KEY_ALT_R, KEY_RIGHT_ALT},
    };
    if (key >= SPECIAL_KEY_F1 && key <= SPECIAL_KEY_F10)
        return KEY_F1 + (key - SPECIAL_KEY_F1) * 0x100;
    for (const SpecialKey& k : SpecialKeys)
        if (k.key == key) return k.code;
    return 0;
}

void char_key_event(int key, bool ctrl, bool shift, bool press) {
    int32_t code = char_key_code(key, ctrl, shift);
    if (press)
        key_down(code);
    else
        key_up(code);
}

void special_key_event(int key, bool press) {
    int32_t code = special_key_code(key);
    if (code == 0) return;
    if (press)
        key_down(code);
    else
        key_up(code);
}

void window_key_event(const WindowKey& key, bool press) {
    if (key.kind == WINDOW_KEY_CHARACTER)
        char_key_event(key.value, key.ctrl, key.shift, press);
    else if (key.kind == WINDOW_KEY_SPECIAL)
        special_key_event(key.value, press);
}
