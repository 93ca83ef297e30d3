/*
 * Turns a character of text into the window key a US keyboard types it with, then sends that key
 * through key_event_take. key_typing_character_key picks the key and its Shift and Ctrl flags.
 * key_typing_type presses those modifiers, then presses and releases the key, then releases the
 * modifiers.
 */
#include "display/key_typing.h"

#include "display/key_events.h"
#include "display/keyboard.h"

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

constexpr uint32_t DELETE_CHARACTER = 127; // what terminals send for Backspace
constexpr uint32_t C1_FIRST = 0x80;        // the control characters of Latin-1: no key types them
constexpr uint32_t C1_LAST = 0x9F;
constexpr uint32_t LATIN1_END = 256;

// Only ASCII can match, so a Latin-1 character above 127 is never shifted.
bool shifted(uint32_t character) {
    if (character >= 'A' && character <= 'Z') return true;
    for (const char* c = SHIFTED_SYMBOLS; *c != '\0'; ++c)
        if (uint32_t(uint8_t(*c)) == character) return true;
    return false;
}

bool typed_as_itself(uint32_t character) {
    return character == KEY_CODE_BACKSPACE || character == KEY_CODE_TAB ||
           character == KEY_CODE_ENTER || character == KEY_CODE_ESC;
}

void special_key(int key, bool press) {
    key_event_take({WINDOW_KEY_SPECIAL, key, false, false}, press);
}

} // namespace

WindowKey key_typing_character_key(uint32_t character) {
    // 127 is rewritten first so that it takes the Backspace path. Checking the keys typed as
    // themselves before the 1 to 26 range keeps 8, 9 and 13 from being sent with Ctrl; 9 would
    // otherwise become code 9 with Ctrl.
    if (character == DELETE_CHARACTER) character = KEY_CODE_BACKSPACE;
    if (typed_as_itself(character)) return {WINDOW_KEY_CHARACTER, int(character), false, false};
    for (const ControlCharacterKey& k : ControlCharacterKeys)
        if (k.character == character) return {WINDOW_KEY_CHARACTER, k.key, true, false};
    // The code stays the character's own value with Ctrl set, e.g. 10 gives code 10, ctrl true.
    if (character >= 1 && character <= 26)
        return {WINDOW_KEY_CHARACTER, int(character), true, false};
    // Latin-1's 0x80 to 0x9F and anything from 256 up have no key.
    if (character < ' ' || (character >= C1_FIRST && character <= C1_LAST) ||
        character >= LATIN1_END)
        return {WINDOW_KEY_NONE, 0, false, false};
    return {WINDOW_KEY_CHARACTER, int(character), false, shifted(character)};
}

// Modifiers are pressed Shift, Ctrl, Alt and released in reverse, so every one is held while the
// key goes down and up.
void key_typing_type(const WindowKey& key, bool alt) {
    if (key.kind == WINDOW_KEY_NONE) return;
    if (key.shift) special_key(SPECIAL_KEY_SHIFT_L, true);
    if (key.ctrl) special_key(SPECIAL_KEY_CTRL_L, true);
    if (alt) special_key(SPECIAL_KEY_ALT_L, true);
    key_event_take(key, true);
    key_event_take(key, false);
    if (alt) special_key(SPECIAL_KEY_ALT_L, false);
    if (key.ctrl) special_key(SPECIAL_KEY_CTRL_L, false);
    if (key.shift) special_key(SPECIAL_KEY_SHIFT_L, false);
}

void key_typing_type_character(uint32_t character) {
    key_typing_type(key_typing_character_key(character), false);
}
