#include "platform/linux/x11_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <iterator>

namespace {

enum OutOfRange : uint8_t { GROUP_WRAP, GROUP_CLAMP, GROUP_REDIRECT };

// Keys that report the toolkit's special key numbers, by the symbol the layout gives them.
struct SpecialSymbol {
    uint32_t symbol;
    int key;
};
constexpr SpecialSymbol SpecialSymbols[] = {
    {XK_Left, SPECIAL_KEY_LEFT},      {XK_KP_Left, SPECIAL_KEY_LEFT},
    {XK_Up, SPECIAL_KEY_UP},          {XK_KP_Up, SPECIAL_KEY_UP},
    {XK_Right, SPECIAL_KEY_RIGHT},    {XK_KP_Right, SPECIAL_KEY_RIGHT},
    {XK_Down, SPECIAL_KEY_DOWN},      {XK_KP_Down, SPECIAL_KEY_DOWN},
    {XK_Prior, SPECIAL_KEY_PAGE_UP},  {XK_KP_Prior, SPECIAL_KEY_PAGE_UP},
    {XK_Next, SPECIAL_KEY_PAGE_DOWN}, {XK_KP_Next, SPECIAL_KEY_PAGE_DOWN},
    {XK_Home, SPECIAL_KEY_HOME},      {XK_KP_Home, SPECIAL_KEY_HOME},
    {XK_End, SPECIAL_KEY_END},        {XK_KP_End, SPECIAL_KEY_END},
    {XK_Insert, SPECIAL_KEY_INSERT},  {XK_KP_Insert, SPECIAL_KEY_INSERT},
};

// The modifier keys, by the symbol of their first level: whatever the modifiers held, the key is
// the same key (Alt with Shift gives Meta on many layouts).
constexpr SpecialSymbol ModifierSymbols[] = {
    {XK_Shift_L, SPECIAL_KEY_SHIFT_L},  {XK_Shift_R, SPECIAL_KEY_SHIFT_R},
    {XK_Control_L, SPECIAL_KEY_CTRL_L}, {XK_Control_R, SPECIAL_KEY_CTRL_R},
    {XK_Alt_L, SPECIAL_KEY_ALT_L},      {XK_Alt_R, SPECIAL_KEY_ALT_R},
    {XK_Meta_L, SPECIAL_KEY_ALT_L},     {XK_Meta_R, SPECIAL_KEY_ALT_R},
};

// Keys whose character is a control code or a keypad symbol, with the byte they give and the one
// they give with Ctrl held.
struct CharacterSymbol {
    uint32_t symbol;
    uint8_t character;
    uint8_t with_ctrl;
};
constexpr CharacterSymbol CharacterSymbols[] = {
    {XK_BackSpace, 8, 127},     {XK_Tab, 9, 9},
    {XK_ISO_Left_Tab, 9, 9},    {XK_KP_Tab, 9, 9},
    {XK_Return, 13, 10},        {XK_KP_Enter, 13, 10},
    {XK_Escape, 27, 27},        {XK_Delete, 127, 127},
    {XK_KP_Delete, 127, 127},   {XK_KP_Space, ' ', ' '},
    {XK_KP_Equal, '=', '='},    {XK_KP_Multiply, '*', '*'},
    {XK_KP_Add, '+', '+'},      {XK_KP_Separator, ',', ','},
    {XK_KP_Subtract, '-', '-'}, {XK_KP_Decimal, '.', '.'},
    {XK_KP_Divide, '/', '/'},
};

constexpr uint32_t UNICODE_SYMBOL = 0x1000000; // symbols of Unicode characters: this + the code

int find_special(const SpecialSymbol* table, size_t count, uint32_t symbol) {
    for (size_t i = 0; i < count; ++i)
        if (table[i].symbol == symbol) return table[i].key;
    return 0;
}

bool is_letter(uint32_t symbol) {
    return (symbol >= 'a' && symbol <= 'z') || (symbol >= 'A' && symbol <= 'Z');
}

// The Latin-1 byte of a symbol's character, or -1 when it has none.
int latin1_byte(uint32_t symbol) {
    if (symbol >= UNICODE_SYMBOL) symbol -= UNICODE_SYMBOL;
    if ((symbol >= 0x20 && symbol <= 0x7E) || (symbol >= 0xA0 && symbol <= 0xFF))
        return int(symbol);
    return -1;
}

// The group a key takes for the event's group, when the key has fewer groups.
unsigned effective_group(const X11KeyCode& key, unsigned group) {
    if (group < key.groups) return group;
    switch (key.out_of_range) {
    case GROUP_CLAMP: return key.groups - 1u;
    case GROUP_REDIRECT: return key.redirect < key.groups ? key.redirect : 0;
    default: return group % key.groups;
    }
}

// The character of a key with Ctrl held: a letter becomes its control code; where the layout's
// group has no Latin letter on the key, the letter of the first group counts.
WindowKey ctrl_character(const X11KeyMap& map, unsigned code, unsigned mods, uint32_t symbol,
                         WindowKey key) {
    uint32_t first_group = x11_key_symbol(map, code, 0, mods);
    if (!is_letter(symbol) && is_letter(first_group)) symbol = first_group;
    if (is_letter(symbol)) {
        key.value = int(symbol & 0x1F);
        return key;
    }
    int byte = latin1_byte(symbol);
    if (byte < 0) return WindowKey{WINDOW_KEY_NONE, 0, false, false};
    key.value = byte;
    return key;
}

// The level of a key type for the modifiers held.
unsigned type_level(const X11KeyType& type, unsigned mods) {
    for (const X11KeyLevel& level : type.levels)
        if ((mods & type.mods) == level.mods) return level.level;
    return 0;
}

// The key types of the mapping, with the combinations that choose a level (active ones only).
void copy_types(const XkbDescRec& xkb, X11KeyMap& map) {
    map.types.clear();
    for (int t = 0; t < xkb.map->num_types; ++t) {
        const XkbKeyTypeRec& type = xkb.map->types[t];
        X11KeyType copy{type.mods.mask, {}};
        for (int i = 0; i < type.map_count; ++i)
            if (type.map[i].active)
                copy.levels.push_back({type.map[i].mods.mask, type.map[i].level});
        map.types.push_back(copy);
    }
}

// Each key code's groups, their types and the symbols of their levels.
void copy_codes(XkbDescRec& xkb, X11KeyMap& map) {
    map.symbols.clear();
    for (X11KeyCode& code : map.codes) code = X11KeyCode{};
    for (int k = xkb.min_key_code; k <= xkb.max_key_code && k < X11_KEY_CODES; ++k) {
        X11KeyCode& code = map.codes[k];
        unsigned info = XkbKeyGroupInfo(&xkb, k);
        code.groups = uint8_t(XkbKeyNumGroups(&xkb, k));
        code.width = uint8_t(XkbKeyGroupsWidth(&xkb, k));
        code.out_of_range = XkbOutOfRangeGroupAction(info) == XkbClampIntoRange ? GROUP_CLAMP
                            : XkbOutOfRangeGroupAction(info) == XkbRedirectIntoRange
                                ? GROUP_REDIRECT
                                : GROUP_WRAP;
        code.redirect = uint8_t(XkbOutOfRangeGroupNumber(info));
        for (unsigned g = 0; g < code.groups && g < 4; ++g)
            code.types[g] = uint8_t(XkbKeyKeyTypeIndex(&xkb, k, g));
        code.first_symbol = uint32_t(map.symbols.size());
        const KeySym* symbols = XkbKeySymsPtr(&xkb, k);
        for (int i = 0; i < XkbKeyNumSyms(&xkb, k); ++i)
            map.symbols.push_back(uint32_t(symbols[i]));
    }
}

// The modifier bits of the Alt keys, found through the modifier mapping.
unsigned alt_mods(Display* display, const X11KeyMap& map) {
    XModifierKeymap* modifiers = XGetModifierMapping(display);
    if (modifiers == nullptr) return Mod1Mask;
    unsigned mask = 0;
    for (int m = 0; m < 8; ++m)
        for (int i = 0; i < modifiers->max_keypermod; ++i) {
            KeyCode code = modifiers->modifiermap[m * modifiers->max_keypermod + i];
            uint32_t symbol = x11_key_symbol(map, code, 0, 0);
            if (code != 0 && (symbol == XK_Alt_L || symbol == XK_Alt_R || symbol == XK_Meta_L ||
                              symbol == XK_Meta_R))
                mask |= 1u << m;
        }
    XFreeModifiermap(modifiers);
    return mask;
}

} // namespace

uint32_t x11_key_symbol(const X11KeyMap& map, unsigned code, unsigned group, unsigned mods) {
    if (code >= unsigned(X11_KEY_CODES)) return NoSymbol;
    const X11KeyCode& key = map.codes[code];
    if (key.groups == 0 || key.width == 0) return NoSymbol;
    unsigned g = effective_group(key, group & 3);
    unsigned level = 0;
    if (g < 4 && key.types[g] < map.types.size()) level = type_level(map.types[key.types[g]], mods);
    if (level >= key.width) return NoSymbol;
    size_t at = size_t(key.first_symbol) + g * key.width + level;
    return at < map.symbols.size() ? map.symbols[at] : NoSymbol;
}

WindowKey x11_key_translate(const X11KeyMap& map, unsigned code, unsigned state) {
    WindowKey key{WINDOW_KEY_NONE, 0, (state & ControlMask) != 0, (state & ShiftMask) != 0};
    uint32_t first_level = x11_key_symbol(map, code, 0, 0);
    if (int special = find_special(ModifierSymbols, std::size(ModifierSymbols), first_level)) {
        key.kind = WINDOW_KEY_SPECIAL;
        key.value = special;
        return key;
    }
    unsigned group = (state >> 13) & 3;
    unsigned mods = state & map.level_mods;
    uint32_t symbol = x11_key_symbol(map, code, group, mods);
    if (symbol >= XK_F1 && symbol <= XK_F12) {
        key.kind = WINDOW_KEY_SPECIAL;
        key.value = SPECIAL_KEY_F1 + int(symbol - XK_F1);
        return key;
    }
    if (int special = find_special(SpecialSymbols, std::size(SpecialSymbols), symbol)) {
        key.kind = WINDOW_KEY_SPECIAL;
        key.value = special;
        return key;
    }
    key.kind = WINDOW_KEY_CHARACTER;
    for (const CharacterSymbol& c : CharacterSymbols)
        if (c.symbol == symbol) {
            key.value = key.ctrl ? c.with_ctrl : c.character;
            // With Ctrl the keyboard reads 1 to 26 as a letter's control code; Tab's 9 goes
            // without it to stay Tab (the keyboard still holds Ctrl and takes the Ctrl column).
            if (key.value == 9) key.ctrl = false;
            return key;
        }
    if (symbol >= XK_KP_0 && symbol <= XK_KP_9) {
        key.value = '0' + int(symbol - XK_KP_0);
        return key;
    }
    if (key.ctrl) return ctrl_character(map, code, mods, symbol, key);
    int byte = latin1_byte(symbol);
    if (byte < 0) return WindowKey{WINDOW_KEY_NONE, 0, false, false};
    key.value = byte;
    return key;
}

bool x11_key_is_modifier(const WindowKey& key) {
    return key.kind == WINDOW_KEY_SPECIAL && key.value >= SPECIAL_KEY_SHIFT_L &&
           key.value <= SPECIAL_KEY_ALT_R;
}

unsigned x11_key_code_of(const X11KeyMap& map, uint32_t symbol) {
    for (unsigned code = 0; code < unsigned(X11_KEY_CODES); ++code) {
        const X11KeyCode& key = map.codes[code];
        for (unsigned i = 0; i < unsigned(key.groups * key.width); ++i)
            if (key.first_symbol + i < map.symbols.size() &&
                map.symbols[key.first_symbol + i] == symbol)
                return code;
    }
    return 0;
}

bool x11_key_map_load(Display* display, X11KeyMap& map) {
    if (display == nullptr) return false;
    XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (xkb == nullptr) return false;
    if (xkb->map == nullptr || xkb->map->types == nullptr || xkb->map->key_sym_map == nullptr) {
        XkbFreeKeyboard(xkb, 0, True);
        return false;
    }
    copy_types(*xkb, map);
    copy_codes(*xkb, map);
    XkbFreeKeyboard(xkb, 0, True);
    map.level_mods = 0xFFu & ~(ControlMask | alt_mods(display, map));
    return true;
}
