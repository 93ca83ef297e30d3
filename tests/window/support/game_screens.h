// What the game's screens read as in its window: rows of text, the turn screen with its compass,
// counter and prompt, the help and look screens, the runtime's last line. The window tests of the
// game read their captures with these, on Linux and under wine alike. Include it after
// <gtest/gtest.h> (it includes xclient.h).
#pragma once

#include "game/texts.h"
#include "game/world.h"
#include "tests/support/turn_screen.h"
#include "tests/window/support/screen_reader.h"
#include "tests/window/support/wait.h"
#include "tests/window/support/xclient.h"
#include "tests/window/support/xserver.h"

#include <X11/keysym.h>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

// The runtime's last line, on row 25.
inline constexpr char PRESS_ANY_KEY_TO_CONTINUE[] = "Press any key to continue";

// Once "Press any key to continue" shows: presses a key until the program ends, at most three
// times. Keys pressed before the line appeared do not count, and under a heavy load the line may
// show a while before the runtime stops discarding keys: a player who sees nothing happen presses
// again. False when the program still runs.
inline bool press_until_ended(Display* display, TestProgram& program, int timeout_ms) {
    for (int presses = 0; presses < 3; ++presses) {
        sleep_ms(50);
        if (!xtest_key(display, XK_space)) return false;
        if (program_wait(program, timeout_ms / 3)) return true;
    }
    return false;
}

// The rows from first_row on read `expected`, and every row below them down to last_row is blank.
inline testing::AssertionResult rows_are(const TextScreen& screen, int first_row,
                                         const std::vector<std::string>& expected,
                                         int last_row = 25) {
    for (int row = first_row; row <= last_row; ++row) {
        size_t i = size_t(row - first_row);
        std::string want = i < expected.size() ? expected[i] : "";
        if (row_text(screen, row) != want)
            return testing::AssertionFailure()
                   << "row " << row << " reads \"" << row_text(screen, row) << "\", expected \""
                   << want << "\"";
    }
    return testing::AssertionSuccess();
}

// Every cell of rows 1 to last_row is on black and every character on it green.
inline testing::AssertionResult green_on_black(const TextScreen& screen, int last_row) {
    for (int row = 1; row <= last_row; ++row)
        for (int col = 1; col <= row_width; ++col) {
            const ScreenCell& cell = screen_cell(screen, row, col);
            if (cell.bg != 0 || (cell.character != ' ' && cell.fg != 2))
                return testing::AssertionFailure() << "row " << row << ", column " << col << ": "
                                                   << cell.fg << " on " << cell.bg;
        }
    return testing::AssertionSuccess();
}

// The command editor reads keys once its countdown shows: a colon in column 36 of row 2.
inline bool countdown_shows(const TextScreen& screen) {
    return screen_cell(screen, 2, 36).character == ':';
}

// The countdown in seconds: the minutes in columns 32 to 35, the seconds after the colon, where a
// leading "0" stands before the point or the minus sign ("05.25", "0-.3"). NaN when row 2 shows
// no countdown that reads as a number.
inline double countdown_seconds(const TextScreen& screen) {
    if (!countdown_shows(screen)) return NAN;
    std::string minutes = screen_text(screen, 2, 32, 35);
    std::string seconds = screen_text(screen, 2, 37, row_width);
    seconds.erase(seconds.find(' ') == std::string::npos ? seconds.size() : seconds.find(' '));
    if (seconds.size() > 1 && seconds[0] == '0' && seconds[1] == '-') seconds.erase(0, 1);
    char* end_minutes = nullptr;
    char* end_seconds = nullptr;
    long whole = std::strtol(minutes.c_str(), &end_minutes, 10);
    double rest = std::strtod(seconds.c_str(), &end_seconds);
    if (minutes.find_first_not_of(' ') == std::string::npos || *end_minutes != '\0' ||
        seconds.empty() || *end_seconds != '\0')
        return NAN;
    return double(whole) * 60 + rest;
}

// The row of the move counter, or 0: the turn screen scrolls by the length of the description.
inline int moves_row(const TextScreen& screen) {
    for (int row = 1; row <= 25; ++row)
        if (screen_text(screen, row, 1, 6) == "Moves:") return row;
    return 0;
}

// The turn screen of `location` with `moves` on the counter (tests/support/turn_screen.h), as the
// window shows it while the editor waits with `typed` on the command line: the compass, the hint,
// the counter, the description and the prompt, each where the counter's row puts it, and `bottom`
// on row 25. The compass is checked where it has not scrolled up into the countdown's row or
// above.
inline testing::AssertionResult turn_screen_is(const TextScreen& screen, int location, int moves,
                                               const std::string& typed = "",
                                               const std::string& bottom = "") {
    int counter = moves_row(screen);
    if (counter == 0) return testing::AssertionFailure() << "no row reads \"Moves:\"";
    const std::vector<std::string> turn = turn_rows(location, moves, typed);
    const auto at_counter = turn.begin() + long(TURN_COUNTER_INDEX);
    std::vector<std::string> below(at_counter, turn.end());
    int last = counter + int(below.size()) - 1;
    if (last > 24) return testing::AssertionFailure() << "the prompt is below row 24";
    if (testing::AssertionResult r = rows_are(screen, counter, below, 24); !r) return r;
    if (row_text(screen, 25) != bottom)
        return testing::AssertionFailure() << "row 25 reads \"" << row_text(screen, 25) << "\"";
    if (testing::AssertionResult r = rows_are(
            screen, counter - 3, std::vector<std::string>(at_counter - 3, at_counter), counter - 1);
        !r)
        return r;
    for (int i = 0; i < 3; ++i) {
        int row = counter - 6 + i;
        if (row >= 3 && row_text(screen, row) != turn[size_t(i)])
            return testing::AssertionFailure()
                   << "compass row " << row << " reads \"" << row_text(screen, row)
                   << "\", expected \"" << turn[size_t(i)] << "\"";
    }
    return testing::AssertionSuccess();
}

inline std::vector<std::string> lines_of(const TextBlock& block) {
    return std::vector<std::string>(block.lines, block.lines + block.count);
}

inline bool look_screen_shows(const TextScreen& s) {
    return row_text(s, 3) == TEXT_PRESS_ANY_KEY && row_text(s, 1) == world_exit_phrase(1);
}

inline bool help_screen_shows(const TextScreen& s) {
    return row_text(s, 1) == HelpText.lines[0] &&
           row_text(s, HelpText.count) == HelpText.lines[HelpText.count - 1];
}
