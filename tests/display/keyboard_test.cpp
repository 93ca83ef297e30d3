// The two key queues, fed as the window layer feeds them: the toolkit's character and special
// keys, the Ctrl translation, Pause, Break and Alt+Enter, and reading the key buffer without
// losing a key (a read that waits, watched through /proc, is in key_wait_test.cpp); and as the
// text front ends feed them: a text's characters typed with their modifiers, the waits for the
// player told, a front end's hold. The X11
// layer's keys on their way here are tested in tests/platform/linux/x11_keys_test.cpp.
#include "display/key_events.h"
#include "display/key_typing.h"
#include "runtime/clock.h"
#include "tests/display/key_queues.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <vector>

namespace {

// Presses and releases `code` with `modifiers` held around it, as the window layer reports them.
void type(int32_t code, std::vector<int32_t> modifiers = {}) {
    for (int32_t m : modifiers) key_down(m);
    key_down(code);
    key_up(code);
    for (int32_t m : modifiers) key_up(m);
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
    {"Ctrl A", key_event_char_code(1, true, false), {KEY_LEFT_CTRL}, bytes({1}), {97, -97}},
    {"Ctrl Enter", key_event_char_code(10, true, false), {KEY_RIGHT_CTRL}, bytes({10}), {13, -13}},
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
    {"Delete", key_event_char_code(127, false, false), {}, bytes({0, 83}), {21248, -21248}},
    {"Ctrl Backspace",
     key_event_char_code(127, true, false),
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
    EXPECT_EQ(key_event_char_code(1, true, false), 'a');
    EXPECT_EQ(key_event_char_code(1, true, true), 'A');
    EXPECT_EQ(key_event_char_code(26, true, false), 'z');
    EXPECT_EQ(key_event_char_code(10, true, false), 13);
    EXPECT_EQ(key_event_char_code(10, false, false), 10);
    EXPECT_EQ(key_event_char_code(1, false, false), 1);
    EXPECT_EQ(key_event_char_code(127, false, false), KEY_DELETE);
    EXPECT_EQ(key_event_special_code(GLUT_KEY_F10), 0x4400);
    EXPECT_EQ(key_event_special_code(GLUT_KEY_SHIFT_L), KEY_LEFT_SHIFT);
    EXPECT_EQ(key_event_special_code(GLUT_KEY_ALT_R), KEY_RIGHT_ALT);
    EXPECT_EQ(key_event_special_code(GLUT_KEY_REPEAT_OFF), 0);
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

// ---- Reading the key buffer without losing a key -------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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
        key_typing_type(key_typing_character_key(c.character), c.alt);
        EXPECT_EQ(inkey(), c.inkey);
        EXPECT_EQ(inkey(), "");
        EXPECT_EQ(hits(), c.hits);
    }
    // A special key with its modifiers, as a terminal reports Shift+Tab and Ctrl+Left.
    fresh_keyboard();
    key_typing_type({WINDOW_KEY_CHARACTER, 9, false, true}, false);
    key_typing_type({WINDOW_KEY_SPECIAL, SPECIAL_KEY_LEFT, true, false}, false);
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

// The program thread tells a wait for the player once a wait: the prompt's when the screen is
// presented after key_hit found nothing twice in a row, or once after a key_inkey that found
// nothing (the end of a drain), or at the next empty read without a presentation; key_inkey when it
// is about to wait for the second time (the first may end a drain), rt_sleep without a duration;
// each with the presses it had seen before it looked.
TEST(Keyboard, WaitsForThePlayerAreToldOnceAWait) {
    fresh_keyboard();
    rt_set_player_wait_handler(record_wait);
    told_waits.clear();
    uint32_t presses = key_presses.load();

    EXPECT_EQ(key_hit(), 0);
    EXPECT_TRUE(told_waits.empty()) << "one empty read is no wait";
    EXPECT_EQ(key_hit(), 0);
    EXPECT_TRUE(told_waits.empty()) << "found; told with the screen presented";
    key_screen_presented();
    EXPECT_EQ(told_waits, (std::vector<ToldWait>{{PLAYER_WAIT_PROMPT, presses}}));
    key_screen_presented();
    EXPECT_EQ(key_hit(), 0);
    EXPECT_EQ(told_waits.size(), 1u) << "once a wait";

    type('a');
    EXPECT_EQ(hits(), (std::vector<int32_t>{97, -97})) << "a code ends the wait";
    EXPECT_EQ(key_hit(), 0);
    EXPECT_EQ(told_waits.size(), 1u);
    EXPECT_EQ(key_hit(), 0) << "no screen presented since the wait was found: told now";
    EXPECT_EQ(told_waits.size(), 2u);
    EXPECT_EQ(told_waits.back(), (ToldWait{PLAYER_WAIT_PROMPT, presses + 1}));

    // The drain of the prompt: key_hit till empty, then key_inkey till empty; the editor's first
    // key_hit that finds nothing after it is the prompt's wait.
    EXPECT_EQ(inkey(), "a");
    EXPECT_EQ(inkey(), "") << "an empty buffer read once is no wait: a drain ends there";
    EXPECT_EQ(told_waits.size(), 2u);
    EXPECT_EQ(key_hit(), 0);
    key_screen_presented();
    EXPECT_EQ(told_waits.size(), 3u) << "the editor's first pass after the drain";
    EXPECT_EQ(told_waits.back(), (ToldWait{PLAYER_WAIT_PROMPT, presses + 1}));
    EXPECT_EQ(inkey(), "");
    EXPECT_EQ(key_hit(), 0);
    EXPECT_EQ(told_waits.size(), 3u) << "the same wait, whatever key_inkey found between";
    EXPECT_EQ(inkey(), "");
    EXPECT_EQ(told_waits.size(), 4u) << "key_inkey about to wait again";
    EXPECT_EQ(told_waits.back(), (ToldWait{PLAYER_WAIT_KEY, presses + 1}));
    EXPECT_EQ(inkey(), "");
    EXPECT_EQ(told_waits.size(), 4u) << "the same wait";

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
