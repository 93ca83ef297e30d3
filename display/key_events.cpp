/*
 * Turns one window-system key event into a keyboard key code and hands it to key_down or key_up.
 * key_event_take chooses between the character and special translations by the event's kind.
 */
#include "display/key_events.h"

#include "display/keyboard.h"

namespace {

constexpr int32_t CTRL_ENTER = 10; // what Ctrl+Enter reports: a line feed
constexpr int32_t DELETE_BYTE = 127;

} // namespace

int32_t key_event_char_code(int key, bool ctrl, bool shift) {
    int32_t k = key & 0xFF;
    // Ctrl+letter arrives as 1 to 26: 3 becomes 3 + 96 = 'c', or 3 + 64 = 'C' with Shift. Because
    // 10 is tested first, Ctrl+J's 10 also becomes Enter.
    if (ctrl) {
        if (k == CTRL_ENTER)
            k = KEY_CODE_ENTER;
        else if (k >= 1 && k <= 26)
            k += shift ? 64 : 96;
    }
    return k == DELETE_BYTE ? KEY_DELETE : k;
}

int32_t key_event_special_code(int key) {
    struct SpecialKeyCode {
        int key;
        int32_t code;
    };
    static constexpr SpecialKeyCode SpecialKeyCodes[] = {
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
    // F1 to F10 are taken as a run of toolkit numbers, each step adding 0x100 to KEY_F1, so F1 + 2
    // gives KEY_F1 + 0x200.
    if (key >= SPECIAL_KEY_F1 && key <= SPECIAL_KEY_F10)
        return KEY_F1 + (key - SPECIAL_KEY_F1) * 0x100;
    for (const SpecialKeyCode& k : SpecialKeyCodes)
        if (k.key == key) return k.code;
    return 0;
}

void key_event_take(const WindowKey& key, bool press) {
    int32_t code = 0;
    if (key.kind == WINDOW_KEY_CHARACTER)
        code = key_event_char_code(key.value, key.ctrl, key.shift);
    else if (key.kind == WINDOW_KEY_SPECIAL)
        code = key_event_special_code(key.value);
    // A character key is passed on even when its code is 0; only kind NONE and special keys
    // without a code are dropped.
    if (key.kind == WINDOW_KEY_NONE || (key.kind == WINDOW_KEY_SPECIAL && code == 0)) return;
    if (press)
        key_down(code);
    else
        key_up(code);
}
