// The X11 layer's keys on their way to the key queues: key events of a small keyboard mapping
// translated by x11_key_translate, handed to the keyboard through key_event_take, and read back
// from key_inkey and key_hit; and the mapping's groups as the X keyboard extension chooses them.
#include "display/key_events.h"
#include "platform/linux/x11_keys.h"
#include "tests/display/key_queues.h"

#include <gtest/gtest.h> // before the X headers, whose None macro it cannot stand

#include <X11/X.h>
#include <X11/keysym.h>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Key codes of a small mapping shaped like the X server's on a PC keyboard.
enum TestKeyCode : unsigned {
    CODE_ESC = 9,
    CODE_2 = 11,
    CODE_6 = 15,
    CODE_MINUS = 20,
    CODE_DEAD = 21,
    CODE_BACKSPACE = 22,
    CODE_TAB = 23,
    CODE_Q = 24,
    CODE_RETURN = 36,
    CODE_CTRL = 37,
    CODE_A = 38,
    CODE_A_UMLAUT = 48,
    CODE_SHIFT = 50,
    CODE_ALT = 64,
    CODE_SPACE = 65,
    CODE_F1 = 67,
    CODE_KEYPAD_7 = 79,
    CODE_ALTGR = 108,
    CODE_UP = 111,
    CODE_DELETE = 119,
};

enum TestKeyType : uint8_t { ONE_LEVEL, TWO_LEVEL, ALPHABETIC, KEYPAD, FOUR_LEVEL_ALPHABETIC };

struct TestKey {
    unsigned code;
    std::vector<std::pair<uint8_t, std::vector<uint32_t>>> groups; // each group's type and symbols
};

// A US layout in the first group; the A key has a Cyrillic second group, the Q key AltGr levels.
X11KeyMap test_key_map() {
    const TestKey keys[] = {
        {CODE_ESC, {{ONE_LEVEL, {XK_Escape}}}},
        {CODE_2, {{TWO_LEVEL, {XK_2, XK_at}}}},
        {CODE_6, {{TWO_LEVEL, {XK_6, XK_asciicircum}}}},
        {CODE_MINUS, {{TWO_LEVEL, {XK_minus, XK_underscore}}}},
        {CODE_DEAD, {{TWO_LEVEL, {XK_dead_acute, XK_dead_grave}}}},
        {CODE_BACKSPACE, {{ONE_LEVEL, {XK_BackSpace}}}},
        {CODE_TAB, {{TWO_LEVEL, {XK_Tab, XK_ISO_Left_Tab}}}},
        {CODE_Q, {{FOUR_LEVEL_ALPHABETIC, {XK_q, XK_Q, XK_at, XK_Greek_OMEGA}}}},
        {CODE_RETURN, {{ONE_LEVEL, {XK_Return}}}},
        {CODE_CTRL, {{ONE_LEVEL, {XK_Control_L}}}},
        {CODE_A, {{ALPHABETIC, {XK_a, XK_A}}, {ALPHABETIC, {XK_Cyrillic_ef, XK_Cyrillic_EF}}}},
        {CODE_A_UMLAUT, {{ALPHABETIC, {XK_adiaeresis, XK_Adiaeresis}}}},
        {CODE_SHIFT, {{ONE_LEVEL, {XK_Shift_L}}}},
        {CODE_ALT, {{TWO_LEVEL, {XK_Alt_L, XK_Meta_L}}}},
        {CODE_SPACE, {{ONE_LEVEL, {XK_space}}}},
        {CODE_F1, {{ONE_LEVEL, {XK_F1}}}},
        {CODE_KEYPAD_7, {{KEYPAD, {XK_KP_Home, XK_KP_7}}}},
        {CODE_ALTGR, {{ONE_LEVEL, {XK_ISO_Level3_Shift}}}},
        {CODE_UP, {{ONE_LEVEL, {XK_Up}}}},
        {CODE_DELETE, {{ONE_LEVEL, {XK_Delete}}}},
    };
    X11KeyMap map{};
    map.types = {
        {0, {}},
        {ShiftMask, {{ShiftMask, 1}}},
        {ShiftMask | LockMask, {{ShiftMask, 1}, {LockMask, 1}}},
        {ShiftMask | Mod2Mask, {{ShiftMask, 1}, {Mod2Mask, 1}}},
        {ShiftMask | LockMask | Mod5Mask,
         {{ShiftMask, 1}, {LockMask, 1}, {Mod5Mask, 2}, {ShiftMask | Mod5Mask, 3}}},
    };
    for (const TestKey& key : keys) {
        X11KeyCode& code = map.codes[key.code];
        code.groups = uint8_t(key.groups.size());
        code.width = uint8_t(key.groups[0].second.size());
        code.first_symbol = uint32_t(map.symbols.size());
        for (size_t g = 0; g < key.groups.size(); ++g) {
            code.types[g] = key.groups[g].first;
            for (uint32_t symbol : key.groups[g].second) map.symbols.push_back(symbol);
        }
    }
    map.level_mods = 0xFFu & ~(ControlMask | Mod1Mask);
    return map;
}

// The modifier keys of the mapping: the state bit each sets while held, and its key code.
struct TestModifier {
    unsigned code;
    unsigned mask;
    int32_t key_code; // 0: reported as nothing
};
constexpr TestModifier TestModifiers[] = {
    {CODE_CTRL, ControlMask, KEY_LEFT_CTRL},
    {CODE_SHIFT, ShiftMask, KEY_LEFT_SHIFT},
    {CODE_ALT, Mod1Mask, KEY_LEFT_ALT},
    {CODE_ALTGR, Mod5Mask, 0},
};

const TestModifier& test_modifier(unsigned code) {
    for (const TestModifier& m : TestModifiers)
        if (m.code == code) return m;
    ADD_FAILURE() << "no modifier key " << code;
    return TestModifiers[0];
}

// Presses `modifiers` in order, then the key, and releases them in the reverse order, each event
// with the state the X server gives it: the modifiers held before it, the locks and the group.
void x11_type(const X11KeyMap& map, const std::vector<unsigned>& modifiers, unsigned code,
              unsigned locks) {
    unsigned state = locks;
    for (unsigned m : modifiers) {
        key_event_take(x11_key_translate(map, m, state), true);
        state |= test_modifier(m).mask;
    }
    key_event_take(x11_key_translate(map, code, state), true);
    key_event_take(x11_key_translate(map, code, state), false);
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) {
        key_event_take(x11_key_translate(map, *m, state), false);
        state &= ~test_modifier(*m).mask;
    }
}

constexpr unsigned GROUP_2 = 1u << 13;

struct X11Case {
    const char* name;
    std::vector<unsigned> modifiers;
    unsigned code;
    unsigned locks; // Caps Lock (LockMask), Num Lock (Mod2Mask), the group
    std::string inkey;
    std::vector<int32_t> hits; // of the key itself
};

const std::vector<X11Case> X11Cases = {
    {"Ctrl+Enter", {CODE_CTRL}, CODE_RETURN, 0, bytes({10}), {13, -13}},
    {"Ctrl+Backspace", {CODE_CTRL}, CODE_BACKSPACE, 0, bytes({0, 147}), {21248, -21248}},
    {"Ctrl+Tab", {CODE_CTRL}, CODE_TAB, 0, bytes({0, 148}), {9, -9}},
    {"Ctrl+Space", {CODE_CTRL}, CODE_SPACE, 0, " ", {32, -32}},
    {"Ctrl+2", {CODE_CTRL}, CODE_2, 0, bytes({0, 3}), {50, -50}},
    {"Ctrl+6", {CODE_CTRL}, CODE_6, 0, bytes({30}), {54, -54}},
    {"Ctrl+-", {CODE_CTRL}, CODE_MINUS, 0, bytes({31}), {45, -45}},
    {"Shift+Tab", {CODE_SHIFT}, CODE_TAB, 0, bytes({0, 15}), {9, -9}},
    {"Ctrl+Shift+2", {CODE_CTRL, CODE_SHIFT}, CODE_2, 0, bytes({0, 3}), {64, -64}},
    {"Ctrl+Alt+F1: Alt's column",
     {CODE_CTRL, CODE_ALT},
     CODE_F1,
     0,
     bytes({0, 104}),
     {15104, -15104}},
    {"Alt+a", {CODE_ALT}, CODE_A, 0, bytes({0, 30}), {97, -97}},
    {"Esc", {}, CODE_ESC, 0, bytes({27}), {27, -27}},
    {"Delete", {}, CODE_DELETE, 0, bytes({0, 83}), {21248, -21248}},
    {"Up", {}, CODE_UP, 0, bytes({0, 72}), {18432, -18432}},
    {"Caps Lock: a", {}, CODE_A, LockMask, "A", {65, -65}},
    {"Caps Lock: Shift+a", {CODE_SHIFT}, CODE_A, LockMask, "a", {97, -97}},
    {"Caps Lock: Ctrl+a", {CODE_CTRL}, CODE_A, LockMask, bytes({1}), {97, -97}},
    {"Caps Lock: a umlaut", {}, CODE_A_UMLAUT, LockMask, bytes({196}), {196, -196}},
    {"a umlaut", {}, CODE_A_UMLAUT, 0, bytes({228}), {228, -228}},
    {"AltGr+q", {CODE_ALTGR}, CODE_Q, 0, "@", {64, -64}},
    {"Shift+AltGr+q: no Latin-1 byte", {CODE_SHIFT, CODE_ALTGR}, CODE_Q, 0, "", {}},
    {"a dead key", {}, CODE_DEAD, 0, "", {}},
    {"Cyrillic ef: no Latin-1 byte", {}, CODE_A, GROUP_2, "", {}},
    {"Ctrl+Cyrillic ef: the first group's letter",
     {CODE_CTRL},
     CODE_A,
     GROUP_2,
     bytes({1}),
     {97, -97}},
    {"keypad 7, Num Lock off", {}, CODE_KEYPAD_7, 0, bytes({0, 71}), {18176, -18176}},
    {"keypad 7, Num Lock on", {}, CODE_KEYPAD_7, Mod2Mask, "7", {55, -55}},
    {"Shift+keypad 7, Num Lock on",
     {CODE_SHIFT},
     CODE_KEYPAD_7,
     Mod2Mask,
     bytes({0, 71}),
     {18176, -18176}},
};

} // namespace

TEST(KeyboardOnX11, EveryKeyReachesTheQueuesAsTheTablesSay) {
    const X11KeyMap map = test_key_map();
    for (const X11Case& c : X11Cases) {
        SCOPED_TRACE(c.name);
        fresh_keyboard();
        x11_type(map, c.modifiers, c.code, c.locks);
        EXPECT_EQ(inkey(), c.inkey);
        std::vector<int32_t> expected;
        for (unsigned m : c.modifiers)
            if (int32_t code = test_modifier(m).key_code) expected.push_back(code);
        expected.insert(expected.end(), c.hits.begin(), c.hits.end());
        for (auto m = c.modifiers.rbegin(); m != c.modifiers.rend(); ++m)
            if (int32_t code = test_modifier(*m).key_code) expected.push_back(-code);
        EXPECT_EQ(hits(), expected);
    }
}

TEST(KeyboardOnX11, GroupsBeyondAKeysOwnWrapClampOrRedirect) {
    X11KeyMap map = test_key_map();
    const unsigned group_3 = 2; // the A key has two groups, the Esc key one
    EXPECT_EQ(x11_key_symbol(map, CODE_A, group_3, 0), uint32_t(XK_a)); // wraps to the first
    EXPECT_EQ(x11_key_symbol(map, CODE_ESC, 1, 0), uint32_t(XK_Escape));
    map.codes[CODE_A].out_of_range = 1; // clamps to the last
    EXPECT_EQ(x11_key_symbol(map, CODE_A, group_3, ShiftMask), uint32_t(XK_Cyrillic_EF));
    map.codes[CODE_A].out_of_range = 2; // goes to the group it names
    map.codes[CODE_A].redirect = 1;
    EXPECT_EQ(x11_key_symbol(map, CODE_A, group_3, 0), uint32_t(XK_Cyrillic_ef));
    EXPECT_EQ(x11_key_symbol(map, 200, 0, 0), uint32_t(NoSymbol)); // a code without a key
    EXPECT_EQ(x11_key_code_of(map, XK_Delete), unsigned(CODE_DELETE));
}
