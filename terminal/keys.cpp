#include "terminal/keys.h"

#include "display/key_typing.h"

#include <curses.h>
#include <string>
#include <vector>

namespace {

constexpr wint_t CTRL_C = 3;
constexpr wint_t CTRL_Z = 26;
constexpr wint_t ESC = 27;

// A key the terminal library reports by a code of its own, none of them with Alt.
struct LibraryKey {
    int code; // the terminal library's key code
    WindowKey key;
};

// A modified key that the terminal's description names: its code, and whether Alt was held.
struct ModifiedKey {
    int code;
    WindowKey key;
    bool alt;
};

WindowKey special(int number, bool shift = false, bool ctrl = false) {
    return {WINDOW_KEY_SPECIAL, number, ctrl, shift};
}

WindowKey character(int byte, bool shift = false, bool ctrl = false) {
    return {WINDOW_KEY_CHARACTER, byte, ctrl, shift};
}

// The terminal library's own key codes.
const LibraryKey LibraryKeys[] = {
    {KEY_UP, special(SPECIAL_KEY_UP)},
    {KEY_DOWN, special(SPECIAL_KEY_DOWN)},
    {KEY_LEFT, special(SPECIAL_KEY_LEFT)},
    {KEY_RIGHT, special(SPECIAL_KEY_RIGHT)},
    {KEY_HOME, special(SPECIAL_KEY_HOME)},
    {KEY_END, special(SPECIAL_KEY_END)},
    {KEY_PPAGE, special(SPECIAL_KEY_PAGE_UP)},
    {KEY_NPAGE, special(SPECIAL_KEY_PAGE_DOWN)},
    {KEY_IC, special(SPECIAL_KEY_INSERT)},
    {KEY_DC, character(127)}, // the Delete key, as the window reports it
    {KEY_BACKSPACE, character(8)},
    {KEY_ENTER, character(13)},
    {KEY_BTAB, character(9, true)},
    {KEY_SR, special(SPECIAL_KEY_UP, true)},
    {KEY_SF, special(SPECIAL_KEY_DOWN, true)},
    {KEY_SLEFT, special(SPECIAL_KEY_LEFT, true)},
    {KEY_SRIGHT, special(SPECIAL_KEY_RIGHT, true)},
    {KEY_SHOME, special(SPECIAL_KEY_HOME, true)},
    {KEY_SEND, special(SPECIAL_KEY_END, true)},
    {KEY_SPREVIOUS, special(SPECIAL_KEY_PAGE_UP, true)},
    {KEY_SNEXT, special(SPECIAL_KEY_PAGE_DOWN, true)},
    {KEY_SIC, special(SPECIAL_KEY_INSERT, true)},
    {KEY_SDC, character(127, true)},
};

// The modifiers that the terminal description's names of modified keys end in: kUP5 is Ctrl+Up.
struct ModifierSuffix {
    char suffix;
    bool shift, ctrl, alt;
};
constexpr ModifierSuffix ModifierSuffixes[] = {
    {'2', true, false, false}, {'3', false, false, true}, {'4', true, false, true},
    {'5', false, true, false}, {'6', true, true, false},  {'7', false, true, true},
};

// The names of the keys that come with modifiers, and the key each is.
struct NamedKey {
    const char* name;
    WindowKey key;
};
const NamedKey NamedKeys[] = {
    {"kUP", special(SPECIAL_KEY_UP)},       {"kDN", special(SPECIAL_KEY_DOWN)},
    {"kLFT", special(SPECIAL_KEY_LEFT)},    {"kRIT", special(SPECIAL_KEY_RIGHT)},
    {"kHOM", special(SPECIAL_KEY_HOME)},    {"kEND", special(SPECIAL_KEY_END)},
    {"kPRV", special(SPECIAL_KEY_PAGE_UP)}, {"kNXT", special(SPECIAL_KEY_PAGE_DOWN)},
    {"kIC", special(SPECIAL_KEY_INSERT)},   {"kDC", character(127)},
};

// The function keys: F1 to F12 alone, then, by the terminals' custom the description follows,
// with Shift (F13 to F24), Ctrl (F25 to F36), Ctrl+Shift (F37 to F48) and Alt (F49 to F60).
constexpr int FUNCTION_KEYS = 12;
struct FunctionKeyModifiers {
    bool shift, ctrl, alt;
};
constexpr FunctionKeyModifiers FunctionKeyGroups[] = {
    {false, false, false}, {true, false, false}, {false, true, false},
    {true, true, false},   {false, false, true},
};

// The modified keys this terminal's description names, learnt at start.
std::vector<ModifiedKey> modified_keys;

bool key_of_code(int code, TerminalKey* key) {
    for (const LibraryKey& k : LibraryKeys)
        if (k.code == code) {
            *key = {TERMINAL_KEY_TYPED, k.key, false};
            return true;
        }
    for (const ModifiedKey& k : modified_keys)
        if (k.code == code) {
            *key = {TERMINAL_KEY_TYPED, k.key, k.alt};
            return true;
        }
    int group = (code - KEY_F(1)) / FUNCTION_KEYS;
    if (code >= KEY_F(1) && group < int(std::size(FunctionKeyGroups))) {
        const FunctionKeyModifiers& m = FunctionKeyGroups[group];
        int number = SPECIAL_KEY_F1 + (code - KEY_F(1)) % FUNCTION_KEYS;
        *key = {TERMINAL_KEY_TYPED, special(number, m.shift, m.ctrl), m.alt};
        return true;
    }
    return false;
}

bool key_of_character(wint_t c, bool alt, TerminalKey* key) {
    if (!alt && c == CTRL_C) {
        *key = {TERMINAL_KEY_BREAK, {}, false};
        return true;
    }
    if (!alt && c == CTRL_Z) {
        *key = {TERMINAL_KEY_SUSPEND, {}, false};
        return true;
    }
    WindowKey typed = key_typing_character_key(uint32_t(c));
    if (typed.kind == WINDOW_KEY_NONE) return false;
    *key = {TERMINAL_KEY_TYPED, typed, alt};
    return true;
}

} // namespace

void terminal_keys_start() {
    modified_keys.clear();
    for (const NamedKey& named : NamedKeys)
        for (const ModifierSuffix& m : ModifierSuffixes) {
            std::string name = std::string(named.name) + m.suffix;
            const char* sequence = tigetstr(name.c_str());
            if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) continue;
            int code = key_defined(sequence);
            if (code <= 0) continue;
            WindowKey key = named.key;
            key.shift = key.shift || m.shift;
            key.ctrl = key.ctrl || m.ctrl;
            modified_keys.push_back({code, key, m.alt});
        }
}

bool terminal_next_key(TerminalKey* key) {
    for (;;) {
        wint_t c = 0;
        int kind = get_wch(&c);
        if (kind == ERR) return false;
        if (kind == KEY_CODE_YES) {
            if (key_of_code(int(c), key)) return true;
            continue;
        }
        // Esc with a key right behind it is how a terminal sends the key with Alt; Esc alone, or
        // before another Esc, is the Esc key.
        if (c == ESC) {
            wint_t next = 0;
            int next_kind = get_wch(&next);
            if (next_kind == ERR || (next_kind == OK && next == ESC)) {
                if (next_kind != ERR) unget_wch(next);
                return key_of_character(ESC, false, key);
            }
            bool known = next_kind == KEY_CODE_YES ? key_of_code(int(next), key)
                                                   : key_of_character(next, true, key);
            if (!known) continue;
            key->alt = true;
            return true;
        }
        if (key_of_character(c, false, key)) return true;
    }
}
