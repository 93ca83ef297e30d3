/*
 * Turns window-layer key events into keyboard key codes for key_down and key_up, and turns
 * characters of a text stream into the window keys a US keyboard would send for them.
 * key_input_character_key picks the key with its Shift or Ctrl flag. key_input_type then presses
 * the flagged modifiers around that key through window_key_event, which routes to char_key_event
 * or special_key_event, so typed text meets the same Ctrl translation as real keys.
 */
#include "display/key_input.h"

#include "display/keyboard.h"

int32_t char_key_code(int key, bool ctrl, bool shift) {
    int32_t k = key & 0xFF;
    // Under Ctrl only: 1 to 26 become letters (1 + 96 = 'a', or 1 + 64 = 'A' with Shift), and 10
    // becomes 13, so a line feed sent as Ctrl+J reaches the keyboard as Enter.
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
    // F1 to F10 step by 0x100 from KEY_F1: F1 + 3 gives KEY_F1 + 0x300.
    if (key >= SPECIAL_KEY_F1 && key <= SPECIAL_KEY_F10)
        return KEY_F1 + (key - SPECIAL_KEY_F1) * 0x100;
    for (const SpecialKey& k : SpecialKeys)
        if (k.key == key) return k.code;
    return 0;
}

// Every character key is passed on, even one whose code is 0.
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

namespace {

// The characters a US keyboard types with Shift, beside the capitals.
constexpr char SHIFTED_SYMBOLS[] = "~!@#$%^&*()_+{}|:\"<>?";

// The key typed with Ctrl for the control characters 0 and 28 to 31.
struct ControlCharacterKey {
    uint32_t character;
    char key;
};
constexpr ControlCharacterKey ControlCharacterKeys[] = {
    {0, '2'}, {28, '\\'}, {29, ']'}, {30, '6'}, {31, '-'},
};

constexpr uint32_t BACKSPACE = 8;
constexpr uint32_t TAB = 9;
constexpr uint32_t ENTER = 13;
constexpr uint32_t ESC = 27;
constexpr uint32_t DELETE_CHARACTER = 127;
constexpr uint32_t C1_FIRST = 0x80; // the control characters of Latin-1: no key types them
constexpr uint32_t C1_LAST = 0x9F;
constexpr uint32_t LATIN1_END = 256;

bool shifted(uint32_t character) {
    if (character >= 'A' && character <= 'Z') return true;
    for (const char* c = SHIFTED_SYMBOLS; *c != '\0'; ++c)
        if (uint32_t(uint8_t(*c)) == character) return true;
    return false;
}

void special_key(int key, bool press) {
    window_key_event({WINDOW_KEY_SPECIAL, key, false, false}, press);
}

} // namespace

WindowKey key_input_character_key(uint32_t character) {
    // 127 is folded into 8 first, so both reach the keyboard as the Backspace key.
    if (character == DELETE_CHARACTER) character = BACKSPACE;
    // These are tested before the 1-to-26 rule, which also covers 8, 9 and 13; otherwise Tab's 9
    // would become Ctrl+I.
    if (character == BACKSPACE || character == TAB || character == ENTER || character == ESC)
        return {WINDOW_KEY_CHARACTER, int(character), false, false};
    for (const ControlCharacterKey& k : ControlCharacterKeys)
        if (k.character == character) return {WINDOW_KEY_CHARACTER, k.key, true, false};
    // 3 gives key 3 with Ctrl, which char_key_code turns into 'c'; 10 gives Ctrl+J, which it turns
    // into 13.
    if (character >= 1 && character <= 26)
        return {WINDOW_KEY_CHARACTER, int(character), true, false};
    if (character < ' ' || (character >= C1_FIRST && character <= C1_LAST) ||
        character >= LATIN1_END)
        return {WINDOW_KEY_NONE, 0, false, false};
    // Shift is set only for capitals and the listed symbols. char_key_code ignores it without
    // Ctrl, so 'A' still arrives as 65.
    return {WINDOW_KEY_CHARACTER, int(character), false, shifted(character)};
}

void key_input_type(const WindowKey& key, bool alt) {
    if (key.kind == WINDOW_KEY_NONE) return;
    // Modifiers are pressed in the order Shift, Ctrl, Alt and released in the reverse order, so
    // the keyboard sees each one held through the key's press and its release.
    if (key.shift) special_key(SPECIAL_KEY_SHIFT_L, true);
    if (key.ctrl) special_key(SPECIAL_KEY_CTRL_L, true);
    if (alt) special_key(SPECIAL_KEY_ALT_L, true);
    window_key_event(key, true);
    window_key_event(key, false);
    if (alt) special_key(SPECIAL_KEY_ALT_L, false);
    if (key.ctrl) special_key(SPECIAL_KEY_CTRL_L, false);
    if (key.shift) special_key(SPECIAL_KEY_SHIFT_L, false);
}
