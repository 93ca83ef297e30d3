// Key translation and the two key queues, driven as the window layer drives them: the toolkit's
// character and special keys, and the X11 layer's key events through a small keyboard mapping.
#include "display/key_input.h"
#include "display/keyboard.h"
#include "platform/linux/x11_keys.h"
#include "runtime/clock.h"
#include "runtime/flags.h"
#include "runtime/low_memory.h"
#include "runtime/strings.h"
#include "runtime/var_storage.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h> // before the X headers, whose None macro it cannot stand

#include <X11/X.h>
#include <X11/keysym.h>
#include <chrono>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

void fresh_keyboard() {
    pending_error.store(0);
    pause_active.store(0);
    close_requested.store(0);
    sleep_wake.store(0);
    low_memory_clear();
    var_storage_init();
    dstr_low_area_init();
    // Keys an earlier case left down (when the cases share a process) go up; keyboard_init then
    // empties the queues. No X server in these tests: nothing else is held.
    for (int32_t code : {KEY_LEFT_SHIFT, KEY_RIGHT_SHIFT, KEY_LEFT_CTRL, KEY_RIGHT_CTRL,
                         KEY_LEFT_ALT, KEY_RIGHT_ALT, KEY_NUM_LOCK, KEY_CAPS_LOCK})
        key_up(code);
    keyboard_init();
}

std::string inkey() {
    DynString* s = key_inkey();
    std::string text(reinterpret_cast<const char*>(s->data), size_t(s->len));
    dstr_free(s);
    return text;
}

std::vector<int32_t> hits() {
    std::vector<int32_t> codes;
    for (int32_t c = key_hit(); c != 0; c = key_hit()) codes.push_back(c);
    return codes;
}

// Presses and releases `code` with `modifiers` held around it, as the window layer reports them.
void type(int32_t code, std::vector<int32_t> modifiers = {}) {
    for (int32_t m : modifiers) key_down(m);
    key_down(code);
    key_up(code);
    for (int32_t m : modifiers) key_up(m);
}

std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(char(b));
    return s;
}

struct KeyCase {
    const char* name;
    int32_t code; // as the window layer hands it to key_down
    std::vector<int32_t> modifiers;
    std::string inkey;         // what key_inkey returns
    std::vector<int32_t> hits; // what key_hit returns, modifiers left out
};

const std::vector<KeyCase> KeyCases = {
    {"a", 'a', {}, "a", {97, -97}},
    {"Enter", 13, {}, bytes({13}), {13, -13}},
    {"Backspace", 8, {}, bytes({8}), {8, -8}},
    {"Esc", 27, {}, bytes({27}), {27, -27}},
    {"Tab", 9, {}, bytes({9}), {9, -9}},
    {"Shift A", 'A', {KEY_LEFT_SHIFT}, "A", {65, -65}},
    {"Shift Tab", 9, {KEY_RIGHT_SHIFT}, bytes({0, 15}), {9, -9}},
    {"Ctrl A", char_key_code(1, true, false), {KEY_LEFT_CTRL}, bytes({1}), {97, -97}},
    {"Ctrl Enter", char_key_code(10, true, false), {KEY_RIGHT_CTRL}, bytes({10}), {13, -13}},
    {"Ctrl 2", '2', {KEY_LEFT_CTRL}, bytes({0, 3}), {50, -50}},
    {"Alt a", 'a', {KEY_LEFT_ALT}, bytes({0, 30}), {97, -97}},
    {"Alt space", ' ', {KEY_RIGHT_ALT}, "", {32, -32}},
    {"Alt Esc", 27, {KEY_LEFT_ALT}, "", {27, -27}},
    {"Up", KEY_UP, {}, bytes({0, 72}), {18432, -18432}},
    {"Shift F1", KEY_F1, {KEY_LEFT_SHIFT}, bytes({0, 84}), {15104, -15104}},
    {"Ctrl Left", KEY_LEFT, {KEY_LEFT_CTRL}, bytes({0, 115}), {19200, -19200}},
    {"Alt F4",
     KEY_F1 + 0x300,
     {KEY_LEFT_ALT},
     bytes({0, 107}),
     {KEY_F1 + 0x300, -(KEY_F1 + 0x300)}},
    {"F12", KEY_F12, {}, bytes({0, 134}), {34304, -34304}},
    {"Delete", char_key_code(127, false, false), {}, bytes({0, 83}), {21248, -21248}},
    {"Ctrl Backspace",
     char_key_code(127, true, false),
     {KEY_LEFT_CTRL},
     bytes({0, 147}),
     {21248, -21248}},
    {"code 0", 0, {}, bytes({0}), {200013, -200013}},
    {"an unlisted extended key", 0x1200, {}, bytes({0, 0x12}), {0x1200, -0x1200}},
    {"character above 127", 200, {KEY_LEFT_ALT}, bytes({200}), {200, -200}},
    {"Alt Enter is swallowed", 13, {KEY_LEFT_ALT}, "", {-13}},
};

} // namespace

TEST(Keyboard, TranslatesEveryKindOfKeyIntoBothQueues) {
    for (const KeyCase& c : KeyCases) {
        SCOPED_TRACE(c.name);
        fresh_keyboard();
        type(c.code, c.modifiers);
        EXPECT_EQ(inkey(), c.inkey);
        EXPECT_EQ(inkey(), "");
        std::vector<int32_t> expected;
        for (int32_t m : c.modifiers) expected.push_back(m);
        expected.insert(expected.end(), c.hits.begin(), c.hits.end());
        for (int32_t m : c.modifiers) expected.push_back(-m);
        EXPECT_EQ(hits(), expected);
    }
}

TEST(Keyboard, CtrlTranslationOfTheWindowLayersBytes) {
    EXPECT_EQ(char_key_code(1, true, false), 'a');
    EXPECT_EQ(char_key_code(1, true, true), 'A');
    EXPECT_EQ(char_key_code(26, true, false), 'z');
    EXPECT_EQ(char_key_code(10, true, false), 13);
    EXPECT_EQ(char_key_code(10, false, false), 10);
    EXPECT_EQ(char_key_code(1, false, false), 1);
    EXPECT_EQ(char_key_code(127, false, false), KEY_DELETE);
    EXPECT_EQ(special_key_code(GLUT_KEY_F10), 0x4400);
    EXPECT_EQ(special_key_code(GLUT_KEY_SHIFT_L), KEY_LEFT_SHIFT);
    EXPECT_EQ(special_key_code(GLUT_KEY_ALT_R), KEY_RIGHT_ALT);
    EXPECT_EQ(special_key_code(GLUT_KEY_REPEAT_OFF), 0);
}

TEST(Keyboard, TheSixteenthKeyIsLostForInkeyButNotForKeyHit) {
    fresh_keyboard();
    for (int i = 0; i < 16; ++i) key_down('a' + i);
    std::string read;
    for (std::string k = inkey(); !k.empty(); k = inkey()) read += k;
    EXPECT_EQ(read, "abcdefghijklmno");
    std::vector<int32_t> codes = hits();
    ASSERT_EQ(codes.size(), 16u);
    EXPECT_EQ(codes.back(), 'p');
}

TEST(Keyboard, AFullKeyHitQueueDropsItsOldestCode) {
    fresh_keyboard();
    for (int32_t i = 1; i <= 8192; ++i) key_up(i);
    std::vector<int32_t> codes = hits();
    ASSERT_EQ(codes.size(), 8191u);
    EXPECT_EQ(codes.front(), -2);
    EXPECT_EQ(codes.back(), -8192);
}

TEST(Keyboard, PauseHoldsUntilTheNextKeyWhichIsConsumed) {
    fresh_keyboard();
    key_down(KEY_PAUSE);
    EXPECT_EQ(pause_active.load() & PAUSE_BY_KEY, PAUSE_BY_KEY);
    EXPECT_EQ(event_pending.load(), 1);
    key_up(KEY_PAUSE);
    sleep_wake.store(0);
    type('x');
    EXPECT_EQ(pause_active.load() & PAUSE_BY_KEY, 0);
    EXPECT_EQ(sleep_wake.load(), 1);
    EXPECT_EQ(inkey(), "");
    EXPECT_EQ(hits(), (std::vector<int32_t>{-KEY_PAUSE, -'x'}));

    // Ctrl with Num Lock turning on pauses too.
    key_down(KEY_LEFT_CTRL);
    key_down(KEY_NUM_LOCK);
    EXPECT_EQ(pause_active.load() & PAUSE_BY_KEY, PAUSE_BY_KEY);
}

TEST(Keyboard, BreakRequestsTheEndAndQueuesNothing) {
    fresh_keyboard();
    key_down(KEY_BREAK);
    key_up(KEY_BREAK);
    EXPECT_EQ(close_requested.load(), 1);
    EXPECT_EQ(inkey(), "");
    EXPECT_EQ(hits(), (std::vector<int32_t>{-KEY_BREAK}));
}

TEST(Keyboard, EveryPressWakesASleepButNoRelease) {
    fresh_keyboard();
    key_up('q');
    EXPECT_EQ(sleep_wake.load(), 0);
    key_down(KEY_LEFT_ALT);
    EXPECT_EQ(sleep_wake.load(), 1);
    sleep_wake.store(0);
    key_down(13); // swallowed with Alt held, but still wakes
    EXPECT_EQ(sleep_wake.load(), 1);
}

TEST(Keyboard, InkeyReturnsNothingWhileAnErrorIsPending) {
    fresh_keyboard();
    type('k');
    pending_error.store(5);
    EXPECT_EQ(inkey(), "");
    pending_error.store(0);
    EXPECT_EQ(inkey(), "k");
}

TEST(Keyboard, HeldKeysHaveNoDuplicatesAndUnknownReleasesOnlyQueue) {
    fresh_keyboard();
    key_down(KEY_LEFT_SHIFT);
    key_down(KEY_LEFT_SHIFT);
    key_up(KEY_LEFT_SHIFT);
    EXPECT_FALSE(key_is_held(KEY_LEFT_SHIFT));
    key_up('z');
    EXPECT_EQ(hits(),
              (std::vector<int32_t>{KEY_LEFT_SHIFT, KEY_LEFT_SHIFT, -KEY_LEFT_SHIFT, -'z'}));
}

// ---- The X11 layer's keys ------------------------------------------------------------------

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
        window_key_event(x11_key_translate(map, m, state), true);
        state |= test_modifier(m).mask;
    }
    window_key_event(x11_key_translate(map, code, state), true);
    window_key_event(x11_key_translate(map, code, state), false);
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) {
        window_key_event(x11_key_translate(map, *m, state), false);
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

// ---- Reading the key buffer without losing a key -------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Whether thread `tid` of this process is blocked in a futex wait, as /proc tells.
bool waits_in_futex(pid_t tid) {
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    file >> number;
    return number == SYS_futex;
}

} // namespace

// A loop that reads until the buffer is empty ends at once: a read that finds nothing after a
// read that found a key does not wait. Twenty waits would take a second.
TEST(KeyInkey, ADrainEndsAsSoonAsTheBufferIsEmpty) {
    fresh_keyboard();
    Clock::time_point start = Clock::now();
    for (int round = 0; round < 20; ++round) {
        key_down('a' + round);
        key_down('A' + round);
        EXPECT_EQ(inkey(), std::string(1, char('a' + round)));
        EXPECT_EQ(inkey(), std::string(1, char('A' + round)));
        EXPECT_EQ(inkey(), "");
    }
    EXPECT_LT(ms_since(start), 500) << "the drains waited";
}

// A read that finds nothing after a read that found nothing waits; a key ends the wait, but the
// read still returns nothing and the key stays queued for the next read, in both queues.
TEST(KeyInkey, AKeyThatEndsAWaitStaysForTheNextRead) {
    fresh_keyboard();
    EXPECT_EQ(inkey(), "");
    const pid_t reader = pid_t(syscall(SYS_gettid));
    bool pressed = false;
    std::thread presser([&] {
        for (int waited = 0; waited < 5000 && !waits_in_futex(reader); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pressed = waits_in_futex(reader);
        key_down('k');
    });
    std::string during_wait = inkey();
    presser.join();
    ASSERT_TRUE(pressed) << "the second empty read did not wait";
    EXPECT_EQ(during_wait, "");
    EXPECT_EQ(inkey(), "k");
    EXPECT_EQ(hits(), std::vector<int32_t>{'k'});
}

// Polling an empty buffer does not spin: every read after the first waits up to 50 ms.
TEST(KeyInkey, PollingAnEmptyBufferWaitsBetweenReads) {
    fresh_keyboard();
    Clock::time_point start = Clock::now();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(inkey(), "");
    EXPECT_GE(ms_since(start), 9 * 50 * 0.9);
}

// The door is public: a code outside the keyboard's key codes changes nothing, pressed or
// released, while the codes at the edges of the known ranges are taken.
TEST(Keyboard, RefusesCodesThatAreNoKeyCodes) {
    struct Case {
        int32_t code;
        bool known;
    } cases[] = {
        {-1, false},
        {-97, false},
        {INT32_MIN, false},
        {65536, false},
        {100018, false},
        {100302, false},
        {100309, false},
        {200012, false},
        {INT32_MAX, false},
        {0, true},
        {255, true},
        {256, true},
        {65535, true},
        {KEY_PAUSE - 1, false},
        {KEY_BREAK + 1, false},
        {KEY_LEFT_ALT, true},
        {KEY_CODE_ZERO, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        fresh_keyboard();
        EXPECT_EQ(key_code_known(c.code), c.known);
        if (c.known) continue;
        key_down(c.code);
        EXPECT_FALSE(key_is_held(c.code));
        key_up(c.code);
        EXPECT_EQ(hits(), std::vector<int32_t>{});
        EXPECT_EQ(inkey(), "");
        EXPECT_EQ(sleep_wake.load(), 0);
        EXPECT_EQ(close_requested.load(), 0);
        EXPECT_EQ(pause_active.load(), 0);
    }
}

namespace {

// A character of a stream of text typed as a keyboard types it: the modifiers' presses and
// releases around the key's own, so that the tables' columns pick the right entry.
struct TextKeyCase {
    const char* name;
    uint32_t character;
    bool alt;
    std::string inkey;
    std::vector<int32_t> hits; // all of them, the modifiers' included
};

const std::vector<TextKeyCase> TextKeyCases = {
    {"a", 'a', false, "a", {97, -97}},
    {"A, with Shift", 'A', false, "A", {KEY_LEFT_SHIFT, 65, -65, -KEY_LEFT_SHIFT}},
    {"?, with Shift", '?', false, "?", {KEY_LEFT_SHIFT, 63, -63, -KEY_LEFT_SHIFT}},
    {"space", ' ', false, " ", {32, -32}},
    {"Enter", 13, false, bytes({13}), {13, -13}},
    {"Tab", 9, false, bytes({9}), {9, -9}},
    {"Esc", 27, false, bytes({27}), {27, -27}},
    {"Backspace as 8", 8, false, bytes({8}), {8, -8}},
    {"Backspace as 127", 127, false, bytes({8}), {8, -8}},
    {"Ctrl+A", 1, false, bytes({1}), {KEY_LEFT_CTRL, 97, -97, -KEY_LEFT_CTRL}},
    {"Ctrl+J, Ctrl+Enter's code", 10, false, bytes({10}), {KEY_LEFT_CTRL, 13, -13, -KEY_LEFT_CTRL}},
    {"NUL, Ctrl+2", 0, false, bytes({0, 3}), {KEY_LEFT_CTRL, 50, -50, -KEY_LEFT_CTRL}},
    {"Ctrl+\\", 28, false, bytes({28}), {KEY_LEFT_CTRL, 92, -92, -KEY_LEFT_CTRL}},
    {"Ctrl+6", 30, false, bytes({30}), {KEY_LEFT_CTRL, 54, -54, -KEY_LEFT_CTRL}},
    {"Alt+x", 'x', true, bytes({0, 45}), {KEY_LEFT_ALT, 120, -120, -KEY_LEFT_ALT}},
    {"Alt+Ctrl+A",
     1,
     true,
     bytes({0, 30}),
     {KEY_LEFT_CTRL, KEY_LEFT_ALT, 97, -97, -KEY_LEFT_ALT, -KEY_LEFT_CTRL}},
    {"a Latin-1 letter", 0xE9, false, bytes({0xE9}), {0xE9, -0xE9}},
    {"beyond Latin-1: nothing", 0x263A, false, "", {}},
    {"a control character of Latin-1: nothing", 0x85, false, "", {}},
};

} // namespace

TEST(Keyboard, TextCharactersTypeTheirKeysWithTheirModifiers) {
    for (const TextKeyCase& c : TextKeyCases) {
        SCOPED_TRACE(c.name);
        fresh_keyboard();
        key_input_type(key_input_character_key(c.character), c.alt);
        EXPECT_EQ(inkey(), c.inkey);
        EXPECT_EQ(inkey(), "");
        EXPECT_EQ(hits(), c.hits);
    }
    // A special key with its modifiers, as a terminal reports Shift+Tab and Ctrl+Left.
    fresh_keyboard();
    key_input_type({WINDOW_KEY_CHARACTER, 9, false, true}, false);
    key_input_type({WINDOW_KEY_SPECIAL, SPECIAL_KEY_LEFT, true, false}, false);
    EXPECT_EQ(inkey(), bytes({0, 15}));
    EXPECT_EQ(inkey(), bytes({0, 115}));
    EXPECT_EQ(hits(), (std::vector<int32_t>{KEY_LEFT_SHIFT, 9, -9, -KEY_LEFT_SHIFT, KEY_LEFT_CTRL,
                                            KEY_LEFT, -KEY_LEFT, -KEY_LEFT_CTRL}));
}

namespace {

struct ToldWait {
    int32_t wait;
    uint32_t presses_seen;
    bool operator==(const ToldWait&) const = default;
};
std::vector<ToldWait> told_waits;

void record_wait(int32_t wait, uint32_t presses_seen) {
    told_waits.push_back({wait, presses_seen});
}

} // namespace

// The program thread tells a wait for the player once a wait: key_hit when it finds nothing twice
// in a row (no key_inkey between), key_inkey when it is about to wait for the second time (the
// first may end a drain), rt_sleep without a duration; each with the presses it had seen before
// it looked.
TEST(Keyboard, WaitsForThePlayerAreToldOnceAWait) {
    fresh_keyboard();
    rt_set_player_wait_handler(record_wait);
    told_waits.clear();
    uint32_t presses = key_presses.load();

    EXPECT_EQ(key_hit(), 0);
    EXPECT_TRUE(told_waits.empty()) << "one empty read is no wait";
    EXPECT_EQ(key_hit(), 0);
    EXPECT_EQ(key_hit(), 0);
    EXPECT_EQ(told_waits, (std::vector<ToldWait>{{PLAYER_WAIT_PROMPT, presses}}));

    type('a');
    EXPECT_EQ(hits(), (std::vector<int32_t>{97, -97})) << "a code ends the wait";
    EXPECT_EQ(key_hit(), 0);
    EXPECT_EQ(told_waits.size(), 2u);
    EXPECT_EQ(told_waits.back(), (ToldWait{PLAYER_WAIT_PROMPT, presses + 1}));

    // The drain of the prompt: key_hit till empty, then key_inkey, which starts the count again.
    EXPECT_EQ(inkey(), "a");
    EXPECT_EQ(inkey(), "") << "an empty buffer read once is no wait: a drain ends there";
    EXPECT_EQ(told_waits.size(), 2u);
    EXPECT_EQ(key_hit(), 0);
    EXPECT_EQ(inkey(), "");
    EXPECT_EQ(told_waits.size(), 2u) << "one wait of key_inkey may end a drain";
    EXPECT_EQ(key_hit(), 0);
    EXPECT_EQ(inkey(), "");
    EXPECT_EQ(told_waits.size(), 3u) << "key_inkey about to wait again";
    EXPECT_EQ(told_waits.back(), (ToldWait{PLAYER_WAIT_KEY, presses + 1}));
    EXPECT_EQ(inkey(), "");
    EXPECT_EQ(told_waits.size(), 3u) << "the same wait, and a key_inkey between the key_hits";

    type('b');
    EXPECT_EQ(inkey(), "b");
    for (int read = 0; read < 3; ++read) EXPECT_EQ(inkey(), "");
    EXPECT_EQ(told_waits.back(), (ToldWait{PLAYER_WAIT_KEY, presses + 2})) << "a new wait";

    // rt_sleep without a duration tells its wait as it begins; the key that ends it comes from
    // the handler.
    told_waits.clear();
    rt_set_player_wait_handler([](int32_t wait, uint32_t seen) {
        record_wait(wait, seen);
        key_down('c');
    });
    rt_sleep(0, 0);
    EXPECT_EQ(told_waits, (std::vector<ToldWait>{{PLAYER_WAIT_KEY, presses + 2}}));
    rt_set_player_wait_handler(nullptr);
}

// A front end's hold holds the program as Pause does, but no key ends it; keys still queue.
TEST(Keyboard, AFrontEndsHoldIsEndedByNoKey) {
    fresh_keyboard();
    event_pending.store(0);
    key_hold_program(true);
    EXPECT_EQ(pause_active.load(), PAUSE_BY_FRONT_END);
    EXPECT_EQ(event_pending.load(), 1) << "the program looks at once";
    type('x');
    EXPECT_EQ(pause_active.load(), PAUSE_BY_FRONT_END);
    EXPECT_EQ(hits(), (std::vector<int32_t>{'x', -'x'}));
    key_down(KEY_PAUSE);
    type('y');
    EXPECT_EQ(pause_active.load(), PAUSE_BY_FRONT_END) << "the key ends Pause's hold alone";
    key_hold_program(false);
    EXPECT_EQ(pause_active.load(), 0);
}
