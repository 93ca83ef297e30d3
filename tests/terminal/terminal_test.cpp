// The real game and key_echo with --terminal in a real terminal, a tmux pane: the first turn's
// texts and colours, a command and Ctrl+C; the colours of every terminal kind; every key of the
// tables as a terminal sends it; Ctrl+Z and fg, with --plain too; a terminal too small, then
// resized; a whole game, and a line on row 25 with the cursor after it, in a terminal of 80 by 24;
// a transcript; the runtime's error box; the terminal's own colours with NO_COLOR; every way out
// leaving the terminal's modes as they were found, a frozen terminal's too; and the terminal taken
// without being asked for where no display opens.
#include <gtest/gtest.h> // before the X headers, whose None macro it cannot stand

#include "game/texts.h"
#include "game/world.h"
#include "tests/support/shortest_way.h"
#include "tests/terminal/support/tmux_pane.h"
#include "tests/window/programs/screen_pattern.h"
#include "tests/window/support/game_screens.h"
#include "tests/window/support/key_echo_log.h"
#include "tests/window/support/wait.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <vector>

namespace {

constexpr int react_ms = 20000; // a screen, a key's effect, the end (slow under the sanitizers)
constexpr int settle_ms = 300;  // long enough for a screen that should stay to have gone

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

// A process's state as /proc tells it ('T' stopped, 'Z' ended), or 0 when it is gone.
char process_state(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(file, line);
    size_t name_end = line.rfind(')');
    return !file || name_end == std::string::npos || name_end + 2 >= line.size()
               ? 0
               : line[name_end + 2];
}

const std::string GAME = quoted(EMPTY_STREETS_PATH) + " --terminal";
const std::string KEY_ECHO = quoted(KEY_ECHO_PATH) + " --terminal";

// Public: the table of the ways out acts on it.
class GameInTerminal : public ::testing::Test {
  public:
    void TearDown() override {
        if (HasFailure()) fprintf(stderr, "the pane:\n%s\n", tmux_capture(pane, false).c_str());
        tmux_stop(pane);
    }

    // NO_COLOR is set in every pane, empty unless `no_color` is given: the colours are shown
    // whatever the test's own environment says.
    void start_pane(int columns = 80, int rows = 25, const std::string& term = "tmux-256color",
                    const std::string& locale = "C.UTF-8", const std::string& no_color = "") {
        ASSERT_TRUE(
            tmux_start(pane, columns, rows, term, {"LC_ALL=" + locale, "NO_COLOR=" + no_color}));
    }

    // Runs `command` in the pane and waits for the introduction (or `first` screen).
    void run(const std::string& command,
             const std::function<bool(const TextScreen&)>& first = introduction_shows) {
        ASSERT_TRUE(tmux_run(pane, command));
        ASSERT_TRUE(wait_screen(first, react_ms)) << "the program's first screen";
    }

    // Reads the pane into `screen` until `ready` holds, at most timeout_ms. A pane of fewer than
    // 25 rows is read as the screen's first rows, the rest blank.
    bool wait_screen(const std::function<bool(const TextScreen&)>& ready, int timeout_ms) {
        return wait_until(
            [&] {
                screen =
                    tmux_screen(tmux_capture(pane, true), pane.columns, std::max(pane.rows, 25));
                return ready(screen);
            },
            timeout_ms, 20);
    }

    bool pane_shows(const std::string& text, int timeout_ms = react_ms) {
        return wait_until([&] { return tmux_capture(pane, false).find(text) != std::string::npos; },
                          timeout_ms, 20);
    }

    void keys(const std::vector<std::string>& names) { ASSERT_TRUE(tmux_keys(pane, names)); }

    // Waits for the program's end; its exit code as the shell saw it.
    int exit_code() {
        wait_until([&] { return tmux_exit_code(pane) >= 0; }, react_ms, 20);
        return tmux_exit_code(pane);
    }

    // The terminal as the shell had it before the program: its modes (stty -g), the normal
    // screen, the cursor shown, the keypad and the cursor keys in their usual modes.
    void expect_terminal_as_found() {
        EXPECT_EQ(tmux_file(pane, "after"), tmux_file(pane, "before")) << "the terminal's modes";
        EXPECT_EQ(tmux_format(pane, "#{alternate_on}"), "0") << "the alternate screen is left";
        EXPECT_EQ(tmux_format(pane, "#{cursor_flag}"), "1") << "the cursor is shown";
        EXPECT_EQ(tmux_format(pane, "#{keypad_cursor_flag}#{keypad_flag}"), "00");
    }

    static bool introduction_shows(const TextScreen& s) {
        return row_text(s, 3) == IntroductionText.lines[0];
    }

    static bool first_turn_shows(const TextScreen& s) {
        return countdown_shows(s) && moves_row(s) != 0;
    }

    TmuxPane pane{};
    TextScreen screen{};
};

TEST_F(GameInTerminal, TheFirstTurnsTextsAndColoursACommandAndCtrlC) {
    start_pane();
    ASSERT_FALSE(HasFatalFailure());
    run(GAME);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> introduction = {"", ""};
    for (const std::string& line : lines_of(IntroductionText)) introduction.push_back(line);
    EXPECT_TRUE(rows_are(screen, 1, introduction));
    EXPECT_TRUE(green_on_black(screen, 25));
    EXPECT_EQ(tmux_format(pane, "#{cursor_flag}"), "0") << "the game's cursor is hidden";

    keys({"Space"});
    ASSERT_TRUE(wait_screen(first_turn_shows, react_ms)) << "no first turn";
    EXPECT_TRUE(turn_screen_is(screen, WORLD_START_LOCATION, 0));
    EXPECT_TRUE(green_on_black(screen, 25));

    ASSERT_TRUE(tmux_keys(pane, {"look"}, true));
    ASSERT_TRUE(wait_screen(
        [](const TextScreen& s) { return turn_screen_is(s, WORLD_START_LOCATION, 0, "LOOK"); },
        react_ms))
        << "the command as typed";
    keys({"Enter"});
    ASSERT_TRUE(wait_screen(look_screen_shows, react_ms));
    keys({"Space"});
    ASSERT_TRUE(wait_screen(
        [](const TextScreen& s) { return turn_screen_is(s, WORLD_START_LOCATION, 1); }, react_ms));

    keys({"C-c"});
    EXPECT_EQ(exit_code(), 0) << "Ctrl+C is Break";
    expect_terminal_as_found();
}

// A transcript of a game in the terminal: the screens where the game waited for the player as
// lines, flushed at once, each prompt once, not once a key typed into it at a player's pace, and
// the command once, as it was given.
TEST_F(GameInTerminal, ATranscriptKeepsTheLinesOfEveryWait) {
    start_pane();
    ASSERT_FALSE(HasFatalFailure());
    run(GAME + " --transcript " + quoted(pane.folder + "/transcript"));
    ASSERT_FALSE(HasFatalFailure());
    auto transcript_shows = [&](const std::string& line) {
        return wait_until(
            [&] {
                std::string text = "\n" + tmux_file(pane, "transcript") + "\n";
                return text.find("\n" + line + "\n") != std::string::npos;
            },
            react_ms, 20);
    };
    ASSERT_TRUE(transcript_shows(IntroductionText.lines[0]));
    keys({"Space"});
    ASSERT_TRUE(transcript_shows("Moves: 0")) << "the first prompt";
    for (const char* key : {"l", "o", "o", "k"}) {
        keys({key});
        sleep_ms(settle_ms);
    }
    keys({"Enter"});
    ASSERT_TRUE(transcript_shows(world_exit_phrase(WORLD_START_LOCATION)));
    keys({"Space"});
    ASSERT_TRUE(transcript_shows("Moves: 1"));
    keys({"C-c"});
    EXPECT_EQ(exit_code(), 0);
    std::string text = "\n" + tmux_file(pane, "transcript");
    for (const char* typed : {"> L", "> LO", "> LOO"})
        EXPECT_EQ(text.find(std::string("\n") + typed + "\n"), std::string::npos)
            << "the command as it was typed:\n"
            << text;
    size_t given = text.find("\n> LOOK\n");
    EXPECT_NE(given, std::string::npos) << "the command as it was given:\n" << text;
    EXPECT_EQ(text.find("\n> LOOK\n", given + 1), std::string::npos) << "twice:\n" << text;
}

// The pattern's every foreground on every background, in a terminal of 256 colours, of direct
// colour, of 16 colours and of 8 colours (bright ones as bold); its pictures as Unicode in a
// UTF-8 locale and as ASCII stand-ins in another.
TEST_F(GameInTerminal, ColoursAndGlyphsAsNearAsTheTerminalHasThem) {
    struct TerminalCase {
        const char* term;
        const char* locale;
        std::string glyphs; // row 20 from column 21, as the reader reads the characters
    };
    const std::string pictures = "\x01\x03\x06\x0e\x7f\x80\x9b\xb0\xb3\xc4\xc9\xda\xe0\xe4\xf8";
    const TerminalCase cases[] = {
        {"tmux-256color", "C.UTF-8", pictures},
        {"tmux-direct", "C.UTF-8", pictures},
        {"xterm-16color", "C.UTF-8", pictures},
        {"screen", "C", "o***^Cc#|-++aSo"},
    };
    for (const TerminalCase& c : cases) {
        SCOPED_TRACE(c.term);
        start_pane(80, 25, c.term, c.locale);
        ASSERT_FALSE(HasFatalFailure());
        run(KEY_ECHO + " pattern",
            [](const TextScreen& s) { return screen_text(s, 22, 73, 80) == "RIGHTEND"; });
        ASSERT_FALSE(HasFatalFailure());
        for (const PatternText& p : screen_pattern())
            for (size_t i = 0; i < p.text.size(); ++i) {
                const ScreenCell& cell = screen_cell(screen, p.row, p.col + int(i));
                if (p.text[i] != ' ' && p.fg != p.bg) { // text in its background's colour is blank
                    ASSERT_EQ(cell.fg, p.fg) << "row " << p.row << " column " << p.col + int(i);
                }
                ASSERT_EQ(cell.bg, p.bg) << "row " << p.row << " column " << p.col + int(i);
            }
        EXPECT_EQ(screen_text(screen, 20, 21, 35), c.glyphs);
        keys({"C-c"});
        EXPECT_EQ(exit_code(), 0);
        expect_terminal_as_found();
        tmux_stop(pane);
    }
}

// Every key a terminal can send reaches both queues as its row of the key tables: a press of each
// modifier it came with, its own press and release, the modifiers' releases.
TEST_F(GameInTerminal, KeysReachTheQueuesAsTheTablesSay) {
    struct TerminalKeyRow {
        std::vector<std::string> keys; // tmux's names
        std::vector<std::string> inkeys;
        std::vector<int> hits;
    };
    constexpr int SHIFT = 100304, CTRL = 100306, ALT = 100308;
    const TerminalKeyRow rows[] = {
        {{"a"}, {"97"}, {97, -97}},
        {{"A"}, {"65"}, {SHIFT, 65, -65, -SHIFT}},
        {{"Enter"}, {"13"}, {13, -13}},
        {{"BSpace"}, {"8"}, {8, -8}},
        {{"Tab"}, {"9"}, {9, -9}},
        {{"BTab"}, {"0,15"}, {SHIFT, 9, -9, -SHIFT}},
        {{"Escape"}, {"27"}, {27, -27}},
        {{"Up"}, {"0,72"}, {18432, -18432}},
        {{"Left"}, {"0,75"}, {19200, -19200}},
        {{"Home"}, {"0,71"}, {18176, -18176}},
        {{"End"}, {"0,79"}, {20224, -20224}},
        {{"PPage"}, {"0,73"}, {18688, -18688}},
        {{"NPage"}, {"0,81"}, {20736, -20736}},
        {{"IC"}, {"0,82"}, {20992, -20992}},
        {{"DC"}, {"0,83"}, {21248, -21248}},
        {{"F1"}, {"0,59"}, {15104, -15104}},
        {{"F10"}, {"0,68"}, {17408, -17408}},
        {{"F12"}, {"0,134"}, {34304, -34304}},
        {{"S-F1"}, {"0,84"}, {SHIFT, 15104, -15104, -SHIFT}},
        {{"C-a"}, {"1"}, {CTRL, 97, -97, -CTRL}},
        {{"C-s"}, {"19"}, {CTRL, 115, -115, -CTRL}}, // no flow control
        {{"C-q"}, {"17"}, {CTRL, 113, -113, -CTRL}},
        {{"M-x"}, {"0,45"}, {ALT, 120, -120, -ALT}},
        {{"C-Left"}, {"0,115"}, {CTRL, 19200, -19200, -CTRL}},
        {{"M-Down"}, {"0,160"}, {ALT, 20480, -20480, -ALT}},
        {{"S-Right"}, {"0,77"}, {SHIFT, 19712, -19712, -SHIFT}},
    };
    start_pane();
    ASSERT_FALSE(HasFatalFailure());
    run(KEY_ECHO, [](const TextScreen& s) { return screen_text(s, 1, 1, 8) == "KEY ECHO"; });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(wait_until(
        [&] { return tmux_format(pane, "#{cursor_flag} #{cursor_x},#{cursor_y}") == "1 79,0"; },
        react_ms, 20))
        << "key_echo's cursor, shown in the last cell of row 1: "
        << tmux_format(pane, "#{cursor_flag} #{cursor_x},#{cursor_y}");
    EchoPosition at;
    auto wait = [&](const std::function<bool(const TextScreen&)>& ready, int timeout_ms) {
        return wait_screen(ready, timeout_ms);
    };
    for (const TerminalKeyRow& row : rows) {
        SCOPED_TRACE(row.keys[0]);
        keys(row.keys);
        std::vector<std::string> hits;
        for (int code : row.hits) hits.push_back("H " + std::to_string(code));
        EXPECT_TRUE(echo_logged(wait, screen, at, inkey_entries(row.inkeys), hits, react_ms));
    }
    keys({"C-c"});
    EXPECT_EQ(exit_code(), 0);
}

// With --plain in a terminal, Ctrl+Z stops the game and the shell has the terminal; after fg the
// next line typed answers the game, and Ctrl+C ends it in order.
TEST_F(GameInTerminal, CtrlZStopsThePlainGameAndFgGoesOn) {
    start_pane();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(tmux_run(pane, quoted(EMPTY_STREETS_PATH) + " --plain"));
    ASSERT_TRUE(pane_shows(IntroductionText.lines[0]));
    keys({"Enter"});
    ASSERT_TRUE(pane_shows("Moves: 0"));
    pid_t game = tmux_program(pane);
    ASSERT_GT(game, 0);
    keys({"C-z"});
    ASSERT_TRUE(pane_shows("Stopped")) << "the shell has the terminal";
    EXPECT_TRUE(wait_until([&] { return process_state(game) == 'T'; }, react_ms, 20))
        << "the game is stopped, not only its shell";
    ASSERT_TRUE(tmux_keys(pane, {"echo shell-answers; fg"}, true));
    keys({"Enter"});
    ASSERT_TRUE(pane_shows("shell-answers"));
    ASSERT_TRUE(tmux_keys(pane, {"look"}, true));
    keys({"Enter"});
    ASSERT_TRUE(pane_shows(world_exit_phrase(WORLD_START_LOCATION))) << "the game goes on";
    keys({"C-c"});
    EXPECT_EQ(exit_code(), 0);
    EXPECT_EQ(tmux_file(pane, "after"), tmux_file(pane, "before")) << "the terminal's modes";
}

// Ctrl+Z gives the terminal back to the shell while the game is stopped; fg takes it again and
// draws the whole screen anew.
TEST_F(GameInTerminal, CtrlZSuspendsAndFgResumesWithTheWholeScreen) {
    start_pane();
    ASSERT_FALSE(HasFatalFailure());
    run(GAME);
    ASSERT_FALSE(HasFatalFailure());
    keys({"C-z"});
    ASSERT_TRUE(pane_shows("Stopped")) << "the shell has the terminal";
    EXPECT_EQ(tmux_format(pane, "#{alternate_on}"), "0");
    ASSERT_TRUE(tmux_keys(pane, {"stty -g > " + pane.folder + "/during; fg"}, true));
    keys({"Enter"});
    ASSERT_TRUE(wait_screen(introduction_shows, react_ms)) << "the screen drawn again";
    EXPECT_EQ(tmux_file(pane, "during"), tmux_file(pane, "before")) << "the modes while stopped";
    keys({"Space"});
    ASSERT_TRUE(wait_screen(first_turn_shows, react_ms)) << "the game goes on";
    keys({"C-c"});
    EXPECT_EQ(exit_code(), 0);
    expect_terminal_as_found();
}

// A terminal smaller than 80x24 shows what it needs and what it has, and holds the game, which no
// key lets go on, until it is large enough again; the size is followed at once. One column or one
// row fewer is too small.
TEST_F(GameInTerminal, ASmallTerminalHoldsTheGameUntilItIsLargeEnough) {
    start_pane(60, 20);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(tmux_run(pane, GAME));
    ASSERT_TRUE(pane_shows("80 by 24")) << "the size it needs";
    EXPECT_TRUE(pane_shows("60 by 20")) << "the size it has";
    keys({"Space"});
    sleep_ms(settle_ms);
    ASSERT_TRUE(tmux_resize(pane, 80, 25));
    ASSERT_TRUE(wait_screen(introduction_shows, react_ms)) << "the key did nothing";

    keys({"Space"});
    ASSERT_TRUE(wait_screen(first_turn_shows, react_ms));
    ASSERT_TRUE(tmux_resize(pane, 79, 24));
    ASSERT_TRUE(pane_shows("79 by 24"));
    ASSERT_TRUE(tmux_keys(pane, {"look"}, true));
    ASSERT_TRUE(tmux_resize(pane, 80, 23));
    ASSERT_TRUE(pane_shows("80 by 23"));
    keys({"Enter"});
    sleep_ms(settle_ms);
    ASSERT_TRUE(tmux_resize(pane, 100, 30));
    ASSERT_TRUE(wait_screen(first_turn_shows, react_ms));
    EXPECT_TRUE(turn_screen_is(screen, WORLD_START_LOCATION, 0)) << "held at the prompt";
    keys({"C-c"});
    EXPECT_EQ(exit_code(), 0);
    expect_terminal_as_found();
}

// In a terminal of 80 by 24 the whole game plays by the shortest way. Row 25 stays blank while
// it plays, so the terminal shows rows 1 to 24: every turn screen, and the prompt with each command
// as it is typed. At the end, the line "Press any key to continue" on row 25 takes the place of
// the blank row 24, and the credits above it stay where they were, their first row included.
TEST_F(GameInTerminal, AWholeGameIn80By24ShowsEveryTurnThePromptAndTheEndLine) {
    start_pane(80, 24);
    ASSERT_FALSE(HasFatalFailure());
    run(GAME);
    ASSERT_FALSE(HasFatalFailure());
    keys({"Space"});
    ASSERT_TRUE(wait_screen(first_turn_shows, react_ms)) << "no first turn";

    // Types `command` at the turn screen of `location`, waits until the prompt shows it, and
    // enters it.
    auto enter_command = [&](int location, int moves, const std::string& command) {
        std::string typed;
        for (char c : command) typed += char(toupper(c));
        ASSERT_TRUE(tmux_keys(pane, {command}, true));
        ASSERT_TRUE(wait_screen(
            [&](const TextScreen& s) { return turn_screen_is(s, location, moves, typed); },
            react_ms))
            << "the prompt with " << typed << " at " << location << ":\n"
            << turn_screen_is(screen, location, moves, typed).message();
        keys({"Enter"});
    };
    int moves = 0;
    for (const WayMove& move : shortest_way_moves()) {
        enter_command(move.from, moves, move.command);
        ASSERT_FALSE(HasFatalFailure());
        ++moves;
        ASSERT_TRUE(wait_screen(
            [&](const TextScreen& s) { return turn_screen_is(s, move.to, moves); }, react_ms))
            << "turn " << moves << " at " << move.to << ":\n"
            << turn_screen_is(screen, move.to, moves).message();
    }

    enter_command(WORLD_TALK_LOCATION, moves, "talk");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(wait_screen(
        [](const TextScreen& s) { return rows_are(s, 1, printed_rows(WinningText)); }, react_ms))
        << rows_are(screen, 1, printed_rows(WinningText)).message();
    sleep_ms(settle_ms); // the keys typed for TALK are drained first
    keys({"Space"});
    std::vector<std::string> credits = printed_rows(CreditsText);
    credits.insert(credits.end(), {"", TEXT_THANKS, "", TEXT_CREDITS_TITLE, TEXT_CREDITS_AUTHOR});
    ASSERT_TRUE(wait_screen([&](const TextScreen& s) { return rows_are(s, 1, credits); }, react_ms))
        << rows_are(screen, 1, credits).message();
    EXPECT_TRUE(green_on_black(screen, 24));

    keys({"Space"});
    ASSERT_TRUE(wait_screen(
        [](const TextScreen& s) { return row_text(s, 24) == PRESS_ANY_KEY_TO_CONTINUE; }, react_ms))
        << "the end line on the last row";
    EXPECT_TRUE(rows_are(screen, 1, credits, 23)) << "the credits stay above it";
    // Keys typed before the line appeared do not count, and the line may show a moment before
    // the runtime reads keys again.
    for (int presses = 0; presses < 3 && tmux_exit_code(pane) < 0; ++presses) {
        keys({"Space"});
        wait_until([&] { return tmux_exit_code(pane) >= 0; }, react_ms / 3, 20);
    }
    EXPECT_EQ(exit_code(), 0);
    expect_terminal_as_found();
}

// In a terminal of 80 by 24, a line on row 25 with the shown cursor after it takes the place of
// the lowest blank row, 24, with its colours, the cursor with it, and the rows above stay: the
// error box is centred on the rows shown, and the cursor goes back to row 1 when the program
// moves it there.
TEST_F(GameInTerminal, In80By24ABottomLineAndItsCursorTakeTheLowestBlankRow) {
    auto cursor = [&] { return tmux_format(pane, "#{cursor_flag} #{cursor_x},#{cursor_y}"); };
    start_pane(80, 24);
    ASSERT_FALSE(HasFatalFailure());
    run(KEY_ECHO + " bottom error 9", [](const TextScreen& s) {
        return screen_text(s, 1, 1, 8) == "TOP LINE" && row_text(s, 24) == "BOTTOM LINE";
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(rows_are(screen, 2, {}, 23));
    EXPECT_EQ(screen_cell(screen, 24, 1).fg, 14);
    EXPECT_EQ(screen_cell(screen, 1, 1).bg, 1);
    EXPECT_TRUE(wait_until([&] { return cursor() == "1 12,23"; }, react_ms, 20))
        << "the cursor after the bottom line: " << cursor();

    keys({"x"});
    ASSERT_TRUE(pane_shows("Unhandled Error #9"));
    std::vector<std::string> rows;
    std::stringstream shown(tmux_capture(pane, false));
    for (std::string row; std::getline(shown, row);) rows.push_back(row);
    ASSERT_EQ(rows.size(), 24u);
    int top = 0, bottom = 0;
    for (int row = 1; row <= 24; ++row) {
        if (rows[size_t(row - 1)].find("Unhandled Error #9") != std::string::npos) top = row;
        if (rows[size_t(row - 1)].find("[ No ]") != std::string::npos) bottom = row + 1;
    }
    ASSERT_GT(top, 0);
    ASSERT_GT(bottom, top);
    EXPECT_LE(std::abs((top - 1) - (24 - bottom)), 1)
        << "centred: rows " << top << " to " << bottom;
    EXPECT_EQ(rows[23].substr(0, 11), "BOTTOM LINE");

    keys({"Enter"}); // Yes: key_echo goes on, its cursor in the last cell of row 1
    ASSERT_TRUE(wait_screen(
        [](const TextScreen& s) {
            return screen_text(s, 1, 1, 8) == "KEY ECHO" && row_text(s, 24) == "BOTTOM LINE";
        },
        react_ms));
    EXPECT_TRUE(wait_until([&] { return cursor() == "1 79,0"; }, react_ms, 20)) << cursor();
    keys({"C-c"});
    EXPECT_EQ(exit_code(), 0);
}

// The runtime's error box is drawn over the screen with its caption, text and buttons, takes the
// keys of the window's boxes, and leaves the screen beneath as it was.
TEST_F(GameInTerminal, TheErrorBoxIsDrawnOverTheScreenAndAnswered) {
    auto box_shows = [](const TextScreen& s) {
        for (int row = 1; row <= 25; ++row)
            if (screen_text(s, row).find("Unhandled Error #9") != std::string::npos) return true;
        return false;
    };
    start_pane();
    ASSERT_FALSE(HasFatalFailure());
    run(KEY_ECHO + " key error 9",
        [](const TextScreen& s) { return screen_text(s, 1, 1, 11) == "PRESS A KEY"; });
    ASSERT_FALSE(HasFatalFailure());
    keys({"x"});
    ASSERT_TRUE(wait_screen(box_shows, react_ms));
    std::string shown = tmux_capture(pane, false);
    for (const char* part : {"Subscript out of range", "Continue?", "[ Yes ]", "[ No ]", "Line:"})
        EXPECT_NE(shown.find(part), std::string::npos) << part;
    keys({"Enter"}); // Yes has the focus: the program goes on
    ASSERT_TRUE(wait_screen(
        [&](const TextScreen& s) { return !box_shows(s) && screen_text(s, 1, 1, 8) == "KEY ECHO"; },
        react_ms));
    EXPECT_EQ(screen_text(screen, 12).find_first_not_of(' '), std::string::npos)
        << "the rows beneath the box are as they were";
    keys({"C-c"});
    EXPECT_EQ(exit_code(), 0);

    run(KEY_ECHO + " key error 9",
        [](const TextScreen& s) { return screen_text(s, 1, 1, 11) == "PRESS A KEY"; });
    keys({"x"});
    ASSERT_TRUE(wait_screen(box_shows, react_ms));
    keys({"Tab", "Enter"}); // No
    EXPECT_EQ(exit_code(), 0);
    expect_terminal_as_found();
}

// With NO_COLOR set and not empty the terminal keeps its own colours: nothing the game and
// key_echo write names a colour, and no cell of the pane has one, while their texts show; the
// error box is in reverse video with its focused button in normal video, and key_echo's cursor is
// shown. (The other tests' panes have NO_COLOR empty, which shows the colours.)
TEST_F(GameInTerminal, WithNoColorTheTerminalsOwnColoursAreKept) {
    start_pane(80, 24, "tmux-256color", "C.UTF-8", "1");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(tmux_log_output(pane, "output"));
    run(GAME);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(tmux_colour_sequence(tmux_capture(pane, true)), "") << "the introduction";
    keys({"Space"});
    ASSERT_TRUE(wait_screen(first_turn_shows, react_ms)) << "no first turn";
    EXPECT_TRUE(turn_screen_is(screen, WORLD_START_LOCATION, 0));
    EXPECT_EQ(tmux_colour_sequence(tmux_capture(pane, true)), "") << "the first turn";
    keys({"C-c"});
    EXPECT_EQ(exit_code(), 0);

    run(KEY_ECHO + " key error 9",
        [](const TextScreen& s) { return screen_text(s, 1, 1, 11) == "PRESS A KEY"; });
    ASSERT_FALSE(HasFatalFailure());
    keys({"x"});
    ASSERT_TRUE(pane_shows("Unhandled Error #9"));
    std::string shown = tmux_capture(pane, true);
    EXPECT_EQ(tmux_colour_sequence(shown), "") << "the box";
    for (auto [text, reversed] : {std::pair{"Unhandled Error #9", true},
                                  {"Continue?", true},
                                  {"[ Yes ]", false},
                                  {"[ No ]", true}}) {
        bool reverse = !reversed;
        EXPECT_TRUE(tmux_text_reversed(shown, text, &reverse)) << text;
        EXPECT_EQ(reverse, reversed) << text;
    }
    keys({"Enter"});
    ASSERT_TRUE(wait_screen(
        [](const TextScreen& s) { return screen_text(s, 1, 1, 8) == "KEY ECHO"; }, react_ms));
    EXPECT_TRUE(wait_until(
        [&] { return tmux_format(pane, "#{cursor_flag} #{cursor_x},#{cursor_y}") == "1 79,0"; },
        react_ms, 20))
        << "key_echo's cursor: " << tmux_format(pane, "#{cursor_flag} #{cursor_x},#{cursor_y}");
    keys({"C-c"});
    EXPECT_EQ(exit_code(), 0);
    expect_terminal_as_found();

    // Both programs have left the alternate screen: all they wrote is in the log.
    std::string output;
    EXPECT_TRUE(wait_until(
        [&] {
            output = tmux_file(pane, "output");
            size_t first = output.find("\x1b[?1049l");
            return first != std::string::npos &&
                   output.find("\x1b[?1049l", first + 1) != std::string::npos;
        },
        react_ms, 20));
    EXPECT_EQ(tmux_colour_sequence(output), "") << "what the programs wrote";
}

// Every way out leaves the terminal as it was found: the game's end, Break, a critical error, the
// signals that end the game in order (interrupt, terminate, hang-up, quit, the user signals, the
// alarm, power failure, input possible), and those that end it as they would by default (the
// crashes, the trap, a bad system call, the limits, the profilers' timers, the real-time signals,
// sent with kill). The sanitizers leave the faults they report to the program here: such a signal
// sent from outside is no fault of the game.
TEST_F(GameInTerminal, EveryWayOutLeavesTheTerminalAsFound) {
    struct WayOut {
        const char* what;
        std::string command;
        std::function<void(GameInTerminal&)> act;
        int exit_code; // as the shell reports it
    };
    auto send_signal = [](int number) {
        return [number](GameInTerminal& t) { kill(tmux_program(t.pane), number); };
    };
    const WayOut ways[] = {
        {"the end", GAME,
         [](GameInTerminal& t) {
             t.keys({"Space"});
             ASSERT_TRUE(t.wait_screen(first_turn_shows, react_ms));
             ASSERT_TRUE(tmux_keys(t.pane, {"quit"}, true));
             t.keys({"Enter"});
             ASSERT_TRUE(t.wait_screen(
                 [](const TextScreen& s) { return row_text(s, 25) == PRESS_ANY_KEY_TO_CONTINUE; },
                 react_ms));
             t.keys({"Space"});
         },
         0},
        {"Break", GAME, [](GameInTerminal& t) { t.keys({"C-c"}); }, 0},
        {"a critical error", KEY_ECHO + " key divide",
         [](GameInTerminal& t) {
             t.keys({"x"});
             ASSERT_TRUE(t.pane_shows("Division by zero"));
             t.keys({"Enter"});
         },
         1},
        {"SIGTERM", GAME, send_signal(SIGTERM), 0},
        {"SIGHUP", GAME, send_signal(SIGHUP), 0},
        {"SIGINT", GAME, send_signal(SIGINT), 0},
        {"a crash (SIGABRT)", GAME, send_signal(SIGABRT), 128 + SIGABRT},
    };
    std::vector<WayOut> all_ways(std::begin(ways), std::end(ways));
    for (int number : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPWR, SIGIO})
        all_ways.push_back({sigabbrev_np(number), GAME, send_signal(number), 0});
    const std::string faults_left_alone =
        "ASAN_OPTIONS=\"$ASAN_OPTIONS:handle_segv=0:handle_sigbus=0:handle_sigfpe=0\" "
        "TSAN_OPTIONS=\"$TSAN_OPTIONS:handle_segv=0:handle_sigbus=0:handle_sigfpe=0\" " +
        GAME;
    for (int number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ,
                       SIGVTALRM, SIGPROF, SIGSTKFLT, SIGRTMIN, SIGRTMAX})
        all_ways.push_back({number >= SIGRTMIN ? "a real-time signal" : sigabbrev_np(number),
                            faults_left_alone, send_signal(number), 128 + number});
    start_pane();
    ASSERT_FALSE(HasFatalFailure());
    for (const WayOut& way : all_ways) {
        SCOPED_TRACE(way.what);
        bool key_first = way.command.find(" key ") != std::string::npos;
        run(way.command,
            key_first
                ? [](const TextScreen& s) { return screen_text(s, 1, 1, 11) == "PRESS A KEY"; }
                : std::function<bool(const TextScreen&)>(introduction_shows));
        ASSERT_FALSE(HasFatalFailure());
        way.act(*this);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(exit_code(), way.exit_code);
        expect_terminal_as_found();
    }
}

// A terminal that takes no more output (a frozen link: here the terminal's server is stopped, and
// the game draws the whole screen again at each new size until its writes are held) holds no end:
// terminate, hang-up and interrupt each end the game in order within a bound, and the terminal
// has its modes back (the screen's bytes wait for the link).
TEST_F(GameInTerminal, ASignalToEndEndsTheGameWhileTheTerminalTakesNoMore) {
    start_pane();
    ASSERT_FALSE(HasFatalFailure());
    pid_t server = pid_t(atoi(tmux_format(pane, "#{pid}").c_str()));
    ASSERT_GT(server, 0);
    for (int number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sigabbrev_np(number));
        run(GAME);
        ASSERT_FALSE(HasFatalFailure());
        pid_t game = tmux_program(pane);
        ASSERT_GT(game, 0);
        ASSERT_EQ(kill(server, SIGSTOP), 0);
        auto writing = [&] {
            std::ifstream file("/proc/" + std::to_string(game) + "/syscall");
            long call = -1;
            file >> call;
            return call == SYS_write;
        };
        bool held = wait_until(
            [&] {
                kill(game, SIGWINCH);
                return writing() && (sleep_ms(200), writing());
            },
            react_ms, 20);
        auto sent = std::chrono::steady_clock::now();
        kill(game, number);
        bool ended = wait_until(
            [&] {
                char state = process_state(game);
                return state == 0 || state == 'Z';
            },
            react_ms, 5);
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent)
                .count();
        kill(server, SIGCONT);
        ASSERT_TRUE(held) << "the game's writes were never held";
        ASSERT_TRUE(ended) << "the game still runs";
        fprintf(stderr, "ended %.0f ms after the signal, the terminal frozen\n", ms);
        EXPECT_LT(ms, 5000) << "the end is bounded (1 s, more under the sanitizers)";
        EXPECT_EQ(exit_code(), 0);
        EXPECT_EQ(tmux_file(pane, "after"), tmux_file(pane, "before")) << "the terminal's modes";
    }
}

// When the terminal goes away (an SSH link drops: here the terminal's server ends), the game is
// told by its hang-up and ends.
TEST_F(GameInTerminal, WhenTheTerminalGoesAwayTheGameEnds) {
    start_pane();
    ASSERT_FALSE(HasFatalFailure());
    run(GAME);
    ASSERT_FALSE(HasFatalFailure());
    pid_t game = tmux_program(pane);
    ASSERT_GT(game, 0);
    tmux_stop(pane);
    EXPECT_TRUE(wait_until(
        [&] {
            char state = process_state(game);
            return state == 0 || state == 'Z';
        },
        react_ms, 20))
        << "the game still runs";
}

// Where no display opens, the game started without an option plays in the terminal.
TEST_F(GameInTerminal, WithoutADisplayTheGameTakesTheTerminal) {
    start_pane();
    ASSERT_FALSE(HasFatalFailure());
    run("env -u DISPLAY " + quoted(EMPTY_STREETS_PATH));
    ASSERT_FALSE(HasFatalFailure());
    keys({"C-c"});
    EXPECT_EQ(exit_code(), 0);
    expect_terminal_as_found();
}

} // namespace
