// key_echo's log as the window shows it, and the table of keys that the window tests press and
// read back from it: every key of the keyboard's tables with each modifier, as XTest presses it.
// The window tests of key_echo use them on Linux and under wine alike. Include it after
// <gtest/gtest.h> (it includes xclient.h).
#pragma once

#include "tests/window/support/screen_reader.h"
#include "tests/window/support/wait.h"

#include <X11/keysym.h>
#include <string>
#include <utility>
#include <vector>

// key_echo's log of key_inkey's strings (the left half) or key_hit's codes (the right half), one
// entry a row over rows 3 to 24, round and round, with the row after the newest entry blank.
inline constexpr int log_rows = 22;

inline std::string log_row(const TextScreen& screen, bool hits, int entry) {
    int row = 3 + entry % log_rows;
    return hits ? row_text(screen, row, 41, 78) : row_text(screen, row, 1, 38);
}

// The entries of one half from entry number `from` (counted since the start) up to the blank row.
inline std::vector<std::string> log_since(const TextScreen& screen, bool hits, int from) {
    std::vector<std::string> entries;
    for (int i = 0; i < log_rows - 1; ++i) {
        std::string text = log_row(screen, hits, from + i);
        if (text.empty()) break;
        entries.push_back(text);
    }
    return entries;
}

inline std::string joined(const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& e : entries) text += (text.empty() ? "" : " | ") + e;
    return "[" + text + "]";
}

// How many entries each half of key_echo's log has had: where the next ones go.
struct EchoPosition {
    int inkeys = 0;
    int hits = 0;
};

// A key pressed through XTest with modifiers held around it, and what it must give: key_inkey's
// strings ("0,147" for the character 0 and the scan code 147) and key_hit's codes of the key
// itself (the modifiers' own presses and releases come around them).
struct KeyRow {
    const char* name;
    unsigned long keysym;
    unsigned modifiers;
    std::vector<std::string> inkeys;
    std::vector<int> hits;
};

inline const std::vector<KeyRow> KeyRows = {
    // Keys that the toolkit reports differently on X11.
    {"Ctrl+Enter", XK_Return, XTEST_CONTROL, {"10"}, {13, -13}},
    {"Ctrl+Backspace", XK_BackSpace, XTEST_CONTROL, {"0,147"}, {21248, -21248}},
    {"Ctrl+Tab", XK_Tab, XTEST_CONTROL, {"0,148"}, {9, -9}},
    {"Ctrl+Space", XK_space, XTEST_CONTROL, {"32"}, {32, -32}},
    {"Ctrl+2", XK_2, XTEST_CONTROL, {"0,3"}, {50, -50}},
    {"Ctrl+6", XK_6, XTEST_CONTROL, {"30"}, {54, -54}},
    {"Ctrl+-", XK_minus, XTEST_CONTROL, {"31"}, {45, -45}},
    {"Shift+Tab", XK_Tab, XTEST_SHIFT, {"0,15"}, {9, -9}},
    // Letters.
    {"a", XK_a, 0, {"97"}, {97, -97}},
    {"Shift+a", XK_a, XTEST_SHIFT, {"65"}, {65, -65}},
    {"Ctrl+a", XK_a, XTEST_CONTROL, {"1"}, {97, -97}},
    {"Ctrl+Shift+a", XK_a, XTEST_CONTROL | XTEST_SHIFT, {"1"}, {65, -65}},
    {"Alt+a", XK_a, XTEST_ALT, {"0,30"}, {97, -97}},
    {"Ctrl+z", XK_z, XTEST_CONTROL, {"26"}, {122, -122}},
    {"Alt+m", XK_m, XTEST_ALT, {"0,50"}, {109, -109}},
    // Digits and punctuation.
    {"1", XK_1, 0, {"49"}, {49, -49}},
    {"Shift+1", XK_1, XTEST_SHIFT, {"33"}, {33, -33}},
    {"Ctrl+1", XK_1, XTEST_CONTROL, {}, {49, -49}},
    {"Alt+1", XK_1, XTEST_ALT, {"0,120"}, {49, -49}},
    {"Shift+2", XK_2, XTEST_SHIFT, {"64"}, {64, -64}},
    {"Ctrl+Shift+2", XK_2, XTEST_CONTROL | XTEST_SHIFT, {"0,3"}, {64, -64}},
    {"Alt+0", XK_0, XTEST_ALT, {"0,129"}, {48, -48}},
    {"Shift+6", XK_6, XTEST_SHIFT, {"94"}, {94, -94}},
    {"Shift+-", XK_minus, XTEST_SHIFT, {"95"}, {95, -95}},
    {"Alt+-", XK_minus, XTEST_ALT, {"0,130"}, {45, -45}},
    {"=", XK_equal, 0, {"61"}, {61, -61}},
    {"Ctrl+=", XK_equal, XTEST_CONTROL, {}, {61, -61}},
    {"Alt+=", XK_equal, XTEST_ALT, {"0,131"}, {61, -61}},
    {"Ctrl+[", XK_bracketleft, XTEST_CONTROL, {"27"}, {91, -91}},
    {"Alt+[", XK_bracketleft, XTEST_ALT, {"0,26"}, {91, -91}},
    {"Ctrl+]", XK_bracketright, XTEST_CONTROL, {"29"}, {93, -93}},
    {"Ctrl+backslash", XK_backslash, XTEST_CONTROL, {"28"}, {92, -92}},
    {"Shift+backslash", XK_backslash, XTEST_SHIFT, {"124"}, {124, -124}},
    {"Shift+;", XK_semicolon, XTEST_SHIFT, {"58"}, {58, -58}},
    {"Alt+;", XK_semicolon, XTEST_ALT, {"0,39"}, {59, -59}},
    {"Shift+apostrophe", XK_apostrophe, XTEST_SHIFT, {"34"}, {34, -34}},
    {"Alt+grave", XK_grave, XTEST_ALT, {"0,41"}, {96, -96}},
    {"Shift+grave", XK_grave, XTEST_SHIFT, {"126"}, {126, -126}},
    {"Shift+,", XK_comma, XTEST_SHIFT, {"60"}, {60, -60}},
    {"Alt+.", XK_period, XTEST_ALT, {"0,52"}, {46, -46}},
    {"Shift+/", XK_slash, XTEST_SHIFT, {"63"}, {63, -63}},
    {"Ctrl+/", XK_slash, XTEST_CONTROL, {}, {47, -47}},
    // Backspace, Tab, Enter, Esc and space.
    {"Backspace", XK_BackSpace, 0, {"8"}, {8, -8}},
    {"Shift+Backspace", XK_BackSpace, XTEST_SHIFT, {"8"}, {8, -8}},
    {"Alt+Backspace", XK_BackSpace, XTEST_ALT, {"0,14"}, {8, -8}},
    {"Tab", XK_Tab, 0, {"9"}, {9, -9}},
    {"Alt+Tab", XK_Tab, XTEST_ALT, {}, {9, -9}},
    {"Enter", XK_Return, 0, {"13"}, {13, -13}},
    {"Shift+Enter", XK_Return, XTEST_SHIFT, {"13"}, {13, -13}},
    {"Alt+Enter is swallowed", XK_Return, XTEST_ALT, {}, {-13}},
    {"keypad Enter", XK_KP_Enter, 0, {"13"}, {13, -13}},
    {"Esc", XK_Escape, 0, {"27"}, {27, -27}},
    {"Ctrl+Esc", XK_Escape, XTEST_CONTROL, {"27"}, {27, -27}},
    {"Alt+Esc", XK_Escape, XTEST_ALT, {}, {27, -27}},
    {"space", XK_space, 0, {"32"}, {32, -32}},
    {"Shift+space", XK_space, XTEST_SHIFT, {"32"}, {32, -32}},
    {"Alt+space", XK_space, XTEST_ALT, {}, {32, -32}},
    // Extended keys.
    {"Delete", XK_Delete, 0, {"0,83"}, {21248, -21248}},
    {"Ctrl+Delete", XK_Delete, XTEST_CONTROL, {"0,147"}, {21248, -21248}},
    {"F1", XK_F1, 0, {"0,59"}, {15104, -15104}},
    {"Shift+F1", XK_F1, XTEST_SHIFT, {"0,84"}, {15104, -15104}},
    {"Ctrl+F10", XK_F10, XTEST_CONTROL, {"0,103"}, {17408, -17408}},
    {"Alt+F4", XK_F4, XTEST_ALT, {"0,107"}, {15872, -15872}},
    {"F11", XK_F11, 0, {"0,133"}, {34048, -34048}},
    {"Ctrl+F12", XK_F12, XTEST_CONTROL, {"0,138"}, {34304, -34304}},
    {"Up", XK_Up, 0, {"0,72"}, {18432, -18432}},
    {"Ctrl+Left", XK_Left, XTEST_CONTROL, {"0,115"}, {19200, -19200}},
    {"Shift+Right", XK_Right, XTEST_SHIFT, {"0,77"}, {19712, -19712}},
    {"Alt+Down", XK_Down, XTEST_ALT, {"0,160"}, {20480, -20480}},
    {"Alt+Home", XK_Home, XTEST_ALT, {"0,151"}, {18176, -18176}},
    {"Shift+End", XK_End, XTEST_SHIFT, {"0,79"}, {20224, -20224}},
    {"Page Up", XK_Prior, 0, {"0,73"}, {18688, -18688}},
    {"Ctrl+Page Down", XK_Next, XTEST_CONTROL, {"0,118"}, {20736, -20736}},
    {"Alt+Insert", XK_Insert, XTEST_ALT, {"0,162"}, {20992, -20992}},
    {"keypad Home, Num Lock off", XK_KP_Home, 0, {"0,71"}, {18176, -18176}},
};

// The modifiers' key codes as xtest_key presses them (Ctrl, Shift, Alt, all on the left).
inline std::vector<std::string> hits_with_modifiers(unsigned modifiers,
                                                    const std::vector<int>& hits) {
    const std::pair<unsigned, int> order[] = {
        {XTEST_CONTROL, 100306}, {XTEST_SHIFT, 100304}, {XTEST_ALT, 100308}};
    std::vector<std::string> entries;
    for (const auto& [bit, code] : order)
        if (modifiers & bit) entries.push_back("H " + std::to_string(code));
    for (int code : hits) entries.push_back("H " + std::to_string(code));
    for (const auto& [bit, code] : order)
        if (modifiers & bit) entries.push_back("H " + std::to_string(-code));
    return entries;
}

inline std::vector<std::string> inkey_entries(const std::vector<std::string>& inkeys) {
    std::vector<std::string> entries;
    for (const std::string& k : inkeys) entries.push_back("I " + k);
    return entries;
}

// Waits until key_echo's new entries since `at` read `inkeys` and `hits` and counts them in;
// otherwise tells what came, and counts that in, so that the next case reads from its place.
// `wait_screen(ready, timeout_ms)` reads the window into `screen` until `ready` holds.
template <typename WaitScreen>
testing::AssertionResult echo_logged(WaitScreen wait_screen, const TextScreen& screen,
                                     EchoPosition& at, const std::vector<std::string>& inkeys,
                                     const std::vector<std::string>& hits, int timeout_ms) {
    bool same = wait_screen(
        [&](const TextScreen& s) {
            return log_since(s, false, at.inkeys) == inkeys && log_since(s, true, at.hits) == hits;
        },
        timeout_ms);
    if (!same) {
        sleep_ms(300);
        wait_screen([](const TextScreen&) { return true; }, timeout_ms);
    }
    std::vector<std::string> got_inkeys = log_since(screen, false, at.inkeys);
    std::vector<std::string> got_hits = log_since(screen, true, at.hits);
    at.inkeys += int(got_inkeys.size());
    at.hits += int(got_hits.size());
    if (same) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "key_inkey gave " << joined(got_inkeys) << ", key_hit " << joined(got_hits);
}
