// Empty Streets itself in its window on a private X server: the real program, real keys through
// XTest, and what the window shows read back as text and colours. A whole game by the shortest
// way, quitting, running out of time and midnight under an accelerated clock, and Num Lock on at
// start-up.
#include <gtest/gtest.h> // before Xlib, whose None and Bool macros it cannot stand

#include "display/keyboard.h"
#include "game/texts.h"
#include "game/world.h"
#include "tests/support/shortest_way.h"
#include "tests/support/temp_file.h"
#include "tests/window/support/game_screens.h"
#include "tests/window/support/process_stats.h"
#include "tests/window/support/program_in_window.h"
#include "tests/window/support/screen_reader.h"
#include "tests/window/support/wait.h"
#include "tests/window/support/xclient.h"
#include "tests/window/support/xserver.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/syscall.h>
#include <vector>

namespace {

constexpr int start_ms = 10000; // a window and its first picture (slow under the sanitizers)

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The processes whose parent is `pid`, from /proc.
std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> children;
    DIR* dir = opendir("/proc");
    if (dir == nullptr) return children;
    while (dirent* entry = readdir(dir)) {
        pid_t candidate = atoi(entry->d_name);
        if (candidate <= 0) continue;
        std::ifstream file(std::string("/proc/") + entry->d_name + "/stat");
        std::string stat;
        std::getline(file, stat);
        size_t end_of_name = stat.rfind(')');
        if (end_of_name == std::string::npos || end_of_name + 4 > stat.size()) continue;
        if (atoi(stat.c_str() + end_of_name + 4) == pid) children.push_back(candidate);
    }
    closedir(dir);
    return children;
}

bool num_lock_on(Display* display) {
    Bool on = False;
    XkbGetNamedIndicator(display, XInternAtom(display, "Num Lock", False), nullptr, &on, nullptr,
                         nullptr);
    return on;
}

// Turns Num Lock on or off in the server, as a player would with its key.
bool set_num_lock(Display* display, bool on) {
    if (num_lock_on(display) == on) return true;
    if (!xtest_key(display, XK_Num_Lock)) return false;
    return wait_until([&] { return num_lock_on(display) == on; }, react_ms);
}

// Whether the file at `path` comes to hold `line` as a line of its own within react_ms.
bool transcript_holds(const std::string& path, const std::string& line) {
    return wait_until(
        [&] {
            std::ifstream file(path, std::ios::binary);
            std::string text = "\n" + std::string((std::istreambuf_iterator<char>(file)),
                                                  std::istreambuf_iterator<char>());
            return text.find("\n" + line + "\n") != std::string::npos;
        },
        react_ms);
}

class GameInWindow : public ProgramInWindow {
  protected:
    void TearDown() override {
        // The clock-changing wrapper runs the game as its child and does not pass a kill on.
        if (through_faketime && program.pid != 0)
            for (pid_t child : children_of(program.pid)) kill(child, SIGKILL);
        ProgramInWindow::TearDown();
    }

    // Starts the game on the server, under faketime with `clock` when it is not empty, and waits
    // for its window and the introduction in it; the window gets the input focus. Check
    // HasFatalFailure() after it.
    void start_game(const std::string& clock = "", const std::vector<std::string>& args = {}) {
        if (!display) start_server();
        ASSERT_FALSE(HasFatalFailure());
        if (clock.empty()) {
            start_program(EMPTY_STREETS_PATH, args);
        } else {
            // libfaketime is preloaded before the sanitizer runtime, whose order check would
            // refuse to start the program.
            const char* asan = getenv("ASAN_OPTIONS");
            std::string options = asan && *asan ? std::string(asan) + ":" : "";
            options += "verify_asan_link_order=0";
            through_faketime = true;
            start_program("faketime", {"-f", clock, EMPTY_STREETS_PATH},
                          {"ASAN_OPTIONS=" + options});
        }
        ASSERT_FALSE(HasFatalFailure());
        find_window(start_ms);
        ASSERT_FALSE(HasFatalFailure());
        window_found = Clock::now();
        await_introduction(start_ms);
        ASSERT_FALSE(HasFatalFailure());
        focus_window();
    }

    // Leaves the introduction with a key and waits for the first turn at its prompt.
    void begin_play() {
        ASSERT_TRUE(xtest_key(display, XK_space));
        ASSERT_TRUE(wait_screen(
            [](const TextScreen& s) { return countdown_shows(s) && moves_row(s) != 0; }, react_ms))
            << "no first turn";
        EXPECT_TRUE(turn_screen_is(screen, 1, 0));
    }

    // Waits for the prompt of the turn whose counter reads `counter`: the editor has drawn it.
    bool await_prompt(const std::string& counter) {
        return wait_screen(
            [&](const TextScreen& s) {
                int row = moves_row(s);
                return countdown_shows(s) && row != 0 && row_text(s, row) == counter;
            },
            react_ms);
    }

    bool through_faketime = false;
    Clock::time_point window_found;
};

// The whole game, with a transcript: it holds the screens where the game waited for the player
// and each command once, whole, never as it was being typed.
TEST_F(GameInWindow, AWholeGameByTheShortestWayEndsWithTheCreditsAndExitCode0) {
    Clock::time_point started = Clock::now();
    const std::string transcript = temp_file_path("window_transcript", ".txt");
    start_game("", {"--transcript", transcript});
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> introduction = {"", ""};
    for (const std::string& line : lines_of(IntroductionText)) introduction.push_back(line);
    EXPECT_TRUE(rows_are(screen, 1, introduction));
    EXPECT_TRUE(green_on_black(screen, 25));
    // A screen is the transcript's once the game waits there: each key comes after that, as a
    // player's would (keys typed ahead of a wait skip it).
    ASSERT_TRUE(transcript_holds(transcript, IntroductionText.lines[0])) << "no introduction";
    begin_play();
    ASSERT_FALSE(HasFatalFailure());

    int moves = 0;
    for (const WayMove& move : shortest_way_moves()) {
        command(move.command);
        ASSERT_FALSE(HasFatalFailure());
        std::string counter = moves_counter(++moves);
        ASSERT_TRUE(await_prompt(counter)) << "no turn " << moves;
        ASSERT_TRUE(turn_screen_is(screen, move.to, moves)) << "at " << move.to;
        ASSERT_TRUE(transcript_holds(transcript, counter)) << "turn " << moves;
    }

    // The speech stays until a new key: the keys typed for TALK are drained.
    command("talk");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(wait_screen(
        [](const TextScreen& s) { return row_text(s, 1) == WinningText.lines[0]; }, react_ms));
    sleep_ms(settle_ms);
    ASSERT_TRUE(read_screen());
    EXPECT_TRUE(rows_are(screen, 1, printed_rows(WinningText)));

    // The credits, green on black, stay until one more key.
    ASSERT_TRUE(xtest_key(display, XK_space));
    ASSERT_TRUE(
        wait_screen([](const TextScreen& s) { return row_text(s, 6) == TEXT_THANKS; }, react_ms));
    sleep_ms(settle_ms);
    ASSERT_TRUE(read_screen());
    std::vector<std::string> credits = printed_rows(CreditsText);
    credits.insert(credits.end(), {"", TEXT_THANKS, "", TEXT_CREDITS_TITLE, TEXT_CREDITS_AUTHOR});
    ASSERT_EQ(credits.size(), 9u);
    EXPECT_TRUE(rows_are(screen, 1, credits));
    EXPECT_TRUE(green_on_black(screen, 25));

    ASSERT_TRUE(xtest_key(display, XK_space));
    press_to_end();
    EXPECT_TRUE(rows_are(screen, 1, credits, 24)) << "the credits stay under the last line";
    RecordProperty("whole_game_ms", int(seconds_since(started) * 1000));

    std::ifstream file(transcript, std::ios::binary);
    std::string text = "\n" + std::string((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    std::remove(transcript.c_str());
    for (const std::string& line :
         {std::string(IntroductionText.lines[0]), std::string(WinningText.lines[0]),
          std::string(TEXT_THANKS), std::string(PRESS_ANY_KEY_TO_CONTINUE)})
        EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << " in:\n" << text;
    std::vector<std::string> commands = {"TALK"};
    for (const WayMove& move : shortest_way_moves()) {
        std::string command = move.command;
        for (char& c : command) c = char(toupper(uint8_t(c)));
        commands.push_back(command);
    }
    for (size_t at = text.find("\n> "); at != std::string::npos; at = text.find("\n> ", at + 1)) {
        std::string typed = text.substr(at + 3, text.find('\n', at + 1) - at - 3);
        EXPECT_NE(std::find(commands.begin(), commands.end(), typed), commands.end())
            << "a command as it was being typed: " << typed;
    }
}

// A fast player answers each prompt the moment it is drawn, before the game is told that it
// waits there: every turn still reaches the transcript, once, and every command as it was given.
TEST_F(GameInWindow, AFastPlayersTurnsAllReachTheTranscript) {
    const std::string transcript = temp_file_path("fast_transcript", ".txt");
    start_game("", {"--transcript", transcript});
    ASSERT_FALSE(HasFatalFailure());
    begin_play();
    ASSERT_FALSE(HasFatalFailure());
    constexpr int MOVES = 13;
    std::vector<WayMove> way = shortest_way_moves();
    ASSERT_GE(way.size(), size_t(MOVES));
    std::vector<std::string> commands;
    for (int moves = 0; moves < MOVES; ++moves) {
        std::string counter = moves_counter(moves);
        ASSERT_TRUE(await_prompt(counter)) << "no turn " << moves;
        ASSERT_TRUE(xtest_type(display, std::string(way[size_t(moves)].command) + "\n"));
        std::string command = way[size_t(moves)].command;
        for (char& c : command) c = char(toupper(uint8_t(c)));
        commands.push_back("> " + command);
    }
    ASSERT_TRUE(transcript_holds(transcript, moves_counter(MOVES))) << "the last turn";

    std::ifstream file(transcript, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    std::remove(transcript.c_str());
    for (int moves = 0; moves <= MOVES; ++moves)
        EXPECT_EQ(std::count(lines.begin(), lines.end(), moves_counter(moves)), 1)
            << moves_counter(moves);
    std::vector<std::string> given;
    for (const std::string& line : lines)
        if (line.rfind("> ", 0) == 0) given.push_back(line);
    EXPECT_EQ(given, commands) << "every command once, as it was given";
}

// At the prompt only what changed reaches the screen: the countdown, the typed line, the cursor.
// After many such frames, typing and rubbing out, a help screen and back, the window shows the
// turn screen row for row with the line as typed, and a countdown that reads as a number: no
// cell stays from an earlier picture.
TEST_F(GameInWindow, TypingRubbingOutAndHelpLeaveNoStaleCell) {
    start_game();
    ASSERT_FALSE(HasFatalFailure());
    begin_play();
    ASSERT_FALSE(HasFatalFailure());
    auto prompt_reads = [&](const std::string& typed) {
        std::string line = typed.empty() ? ">" : "> " + typed;
        return wait_screen(
            [&](const TextScreen& s) {
                int row = moves_row(s);
                return countdown_shows(s) && row != 0 &&
                       row_text(s, row + 2 + int(printed_rows(text_description(1)).size())) == line;
            },
            react_ms);
    };
    for (const std::string word : {"NORTHX", "LOOK AROUND", "Q", "SOUTH WEST"}) {
        std::string typed;
        for (char c : word) {
            ASSERT_TRUE(xtest_type(display, std::string(1, char(tolower(c)))));
            typed += c;
        }
        ASSERT_TRUE(prompt_reads(typed)) << word;
        sleep_ms(100); // more frames of the countdown alone
        ASSERT_TRUE(read_screen());
        EXPECT_TRUE(turn_screen_is(screen, 1, 0, typed)) << word;
        EXPECT_FALSE(std::isnan(countdown_seconds(screen))) << screen_text(screen, 2);
        while (!typed.empty()) {
            ASSERT_TRUE(xtest_key(display, XK_BackSpace));
            typed.pop_back();
        }
        ASSERT_TRUE(prompt_reads("")) << word << " rubbed out";
        sleep_ms(100);
        ASSERT_TRUE(read_screen());
        EXPECT_TRUE(turn_screen_is(screen, 1, 0)) << word << " rubbed out";
        EXPECT_FALSE(std::isnan(countdown_seconds(screen))) << screen_text(screen, 2);
    }

    command("help");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(wait_screen([](const TextScreen& s) { return row_text(s, 1) == HelpText.lines[0]; },
                            react_ms));
    sleep_ms(settle_ms);
    ASSERT_TRUE(read_screen());
    EXPECT_TRUE(rows_are(screen, 1, printed_rows(HelpText)));
    // The first key ends the help screen's pause and is drained; the second leaves it.
    ASSERT_TRUE(xtest_key(display, XK_space));
    sleep_ms(settle_ms);
    ASSERT_TRUE(xtest_key(display, XK_space));
    ASSERT_TRUE(wait_screen(
        [](const TextScreen& s) {
            int row = moves_row(s);
            return countdown_shows(s) && row != 0 && row_text(s, row) == "Moves: 1";
        },
        react_ms))
        << "no turn after the help screen";
    sleep_ms(settle_ms);
    ASSERT_TRUE(read_screen());
    EXPECT_TRUE(turn_screen_is(screen, 1, 1));
    EXPECT_FALSE(std::isnan(countdown_seconds(screen))) << screen_text(screen, 2);
}

// On a desktop that declares 192 dpi the game opens at 1280x800 with every pixel a 2x2 block and
// plays as at scale 1; the scale given on the command line or in the environment comes first.
TEST_F(GameInWindow, OpensAtTheDesktopsScaleUnlessAScaleIsGiven) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> environment;
        int scale;
    };
    const Case cases[] = {
        {{}, {}, 2},
        {{"--scale", "1"}, {}, 1},
        {{}, {"EMPTY_STREETS_SCALE=1"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no option" : c.args[0] + " " + c.args[1]);
        start_server();
        ASSERT_FALSE(HasFatalFailure());
        xclient_set_resources(display, "Xft.dpi: 192\n");
        start_program(EMPTY_STREETS_PATH, c.args, c.environment);
        ASSERT_FALSE(HasFatalFailure());
        find_window(start_ms);
        ASSERT_FALSE(HasFatalFailure());
        await_introduction(start_ms);
        ASSERT_FALSE(HasFatalFailure());
        WindowCapture capture;
        ASSERT_TRUE(xwin_capture(display, window, capture));
        EXPECT_EQ(capture.width, 640 * c.scale);
        EXPECT_EQ(capture.height, 400 * c.scale);
        EXPECT_TRUE(capture_blocks_whole(capture, c.scale));
        focus_window();
        begin_play();
        ASSERT_FALSE(HasFatalFailure());
        restart();
    }
}

// EXIT ends at once: the turn screen stays with the typed command and the last countdown.
TEST_F(GameInWindow, ExitAtTheFirstPromptKeepsTheTurnScreenUnderPressAnyKey) {
    start_game();
    ASSERT_FALSE(HasFatalFailure());
    begin_play();
    ASSERT_FALSE(HasFatalFailure());
    command("exit");
    ASSERT_FALSE(HasFatalFailure());
    press_to_end();
    EXPECT_TRUE(turn_screen_is(screen, 1, 0, "EXIT", PRESS_ANY_KEY_TO_CONTINUE));
    EXPECT_TRUE(countdown_shows(screen));
}

// Under a clock sixty times as fast the ten minutes pass in ten seconds. The time runs out while
// a command is half typed: the losing text replaces everything.
TEST_F(GameInWindow, RunningOutOfTimeWhileTypingShowsTheLosingTextOnAClearedScreen) {
    start_game("+0 x60");
    ASSERT_FALSE(HasFatalFailure());
    begin_play();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(wait_screen(countdown_shows, react_ms));
    ASSERT_TRUE(xtest_type(display, "nor"));
    await_turn(1, 0, "NOR");
    ASSERT_FALSE(HasFatalFailure());

    constexpr int out_of_time_ms = 30000; // ten seconds of play, and room for a slow machine
    ASSERT_TRUE(wait_screen(
        [](const TextScreen& s) { return row_text(s, 1) == LosingText.lines[0]; }, out_of_time_ms))
        << "the time did not run out; the countdown reads " << countdown_seconds(screen);
    press_to_end();
    EXPECT_TRUE(rows_are(screen, 1, printed_rows(LosingText), 24));
}

// At midnight the time of day starts again from 0; the countdown must not notice. The clock
// starts two minutes before midnight and runs ten times as fast, so midnight comes twelve seconds
// after the program starts (room for a slow start on a busy machine). The countdown is read every
// tenth of a second (one second of game time) from before midnight until well after it. Under
// ThreadSanitizer the game runs several times slower and its picture falls seconds behind a clock
// ten times as fast, so the test reads no countdown there; the arithmetic across midnight is also
// checked exactly, on a clock the test moves (Countdown.TheTimeLeftRunsOnAcrossMidnight).
TEST_F(GameInWindow, TheCountdownRunsOnAcrossMidnight) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer slows the game below what a tenfold clock asks of it";
#endif
    constexpr double rate = 10;
    constexpr double before_midnight_s = 120; // in game time
    start_game("@2026-12-11 23:58:00 x10");
    ASSERT_FALSE(HasFatalFailure());
    begin_play();
    ASSERT_FALSE(HasFatalFailure());

    // The game's clock started at the earliest at the launch and at the latest when the window
    // appeared; that bounds the time of day in the game from both sides.
    struct Reading {
        double real_s; // since the launch
        double left_s;
    };
    std::vector<Reading> readings;
    double surely_after_midnight_s =
        std::chrono::duration<double>(window_found - launched).count() + before_midnight_s / rate;
    while (readings.empty() || readings.back().real_s < surely_after_midnight_s + 1.5) {
        ASSERT_TRUE(read_screen());
        readings.push_back({seconds_since(launched), countdown_seconds(screen)});
        ASSERT_FALSE(std::isnan(readings.back().left_s))
            << "row 2 reads \"" << row_text(screen, 2) << "\"";
        sleep_ms(100);
    }
    ASSERT_LT(readings.front().real_s * rate, before_midnight_s)
        << "the first reading came after midnight; the game started too slowly for this test";
    for (size_t i = 1; i < readings.size(); ++i)
        ASSERT_LE(readings[i].left_s, readings[i - 1].left_s)
            << "the countdown went up from " << readings[i - 1].left_s << " s to "
            << readings[i].left_s << " s at " << readings[i].real_s << " s";
    double counted = readings.front().left_s - readings.back().left_s;
    double elapsed = (readings.back().real_s - readings.front().real_s) * rate;
    // A reading's moment is known to within the time a capture takes, long on a busy machine;
    // a jump at midnight would be a day, or the length of the wait.
    EXPECT_NEAR(counted, elapsed, 15.0) << "the countdown lost or gained time";
    EXPECT_GT(readings.back().left_s, 0);
}

// Num Lock on in the server when the game starts is a lock already down, not a key press: the
// game neither pauses nor takes it for a key, and plays on as usual.
TEST_F(GameInWindow, NumLockOnAtStartUpNeitherPausesNorDisturbsTheGame) {
    start_server();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(set_num_lock(display, true));
    start_game();
    ASSERT_FALSE(HasFatalFailure());
    begin_play();
    ASSERT_FALSE(HasFatalFailure());
    double left = countdown_seconds(screen);
    ASSERT_TRUE(
        wait_screen([&](const TextScreen& s) { return countdown_seconds(s) < left - 0.5; }, 3000))
        << "the countdown stands still at " << left;
    command("e");
    ASSERT_FALSE(HasFatalFailure());
    await_turn(2, 1);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(num_lock_on(display));
}

// The keyboard's start-up records the lock keys that are on in the server without queueing
// them; turning Num Lock off later is then seen as its release.
using KeyboardOnServer = GameInWindow;

TEST_F(KeyboardOnServer, NumLockOnAtStartUpIsHeldAndTurningItOffQueuesItsRelease) {
    start_server();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(set_num_lock(display, true));
    const XServer& on = server;
    // Each failure ends the child with its own code; 0 when every step went as it should.
    const char* const failures[] = {
        "",
        "a key code was queued at start-up",
        "Num Lock is not held after start-up",
        "the lock keys moved while nothing changed",
        "Num Lock could not be turned off",
        "turning Num Lock off queued no release of it",
        "more than the release was queued",
    };
    ASSERT_TRUE(program_fork(program, [&on] {
        setenv("DISPLAY", on.display.c_str(), 1);
        keyboard_init();
        if (key_hit() != 0) return 1;
        if (!key_is_held(KEY_NUM_LOCK)) return 2;
        sync_lock_keys();
        if (key_hit() != 0) return 3;
        Display* own = xclient_open(on);
        bool off = own != nullptr && set_num_lock(own, false);
        if (own) XCloseDisplay(own);
        if (!off) return 4;
        sync_lock_keys();
        if (key_hit() != -KEY_NUM_LOCK) return 5;
        if (key_hit() != 0) return 6;
        return 0;
    }));
    ASSERT_TRUE(program_wait(program, react_ms)) << "the child still runs";
    ASSERT_TRUE(program.exited) << "signal " << program.signal;
    ASSERT_GE(program.exit_code, 0);
    ASSERT_LT(program.exit_code, int(std::size(failures)));
    EXPECT_EQ(program.exit_code, 0) << failures[program.exit_code];
}

} // namespace

// ---- No key lost to a wait -----------------------------------------------------------------

namespace {

// The system call a thread of a process is in and its first argument (a futex's address), as
// /proc tells; -1 while the thread runs.
long thread_syscall(pid_t pid, int tid, unsigned long* first_argument) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) +
                       "/syscall");
    std::string number, argument;
    file >> number >> argument;
    if (number.empty() || !isdigit(static_cast<unsigned char>(number[0]))) return -1;
    *first_argument = std::stoul(argument, nullptr, 16);
    return std::stol(number);
}

// The thread's state letter ('R' running, 'S' asleep...), or 0 when it cannot be read.
char thread_state(pid_t pid, int tid) {
    std::string stat =
        proc_first_line("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
    size_t end_of_name = stat.rfind(')');
    return end_of_name == std::string::npos || end_of_name + 2 >= stat.size()
               ? 0
               : stat[end_of_name + 2];
}

} // namespace

// A player who presses a key the moment the game asks for it: on the introduction, at the first
// and every new prompt, on a look screen, on the help screen for its pause and at once again to
// leave it, and on the runtime's last line. The key must count every time. "The moment" is when
// the game's program thread, after the screen appeared, has gone to sleep waiting: for a key at
// key_inkey (a futex on the key buffer's counter), or at all where the game reads keys otherwise
// (the editor). A loop that discarded keys while waiting would discard this one.
class KeysAtOnce : public GameInWindow {
  protected:
    // The program thread, by the name the runtime gives it. Then the word key_inkey waits on, seen
    // while the introduction waits for a key. No key repeats from now.
    void watch_program_thread() {
        // A loaded machine can stretch a press and its release apart until the server repeats
        // the key (after 660 ms): a command typed twice over would not be the command.
        XAutoRepeatOff(display);
        XSync(display, False);
        ASSERT_TRUE(wait_until(
            [&] {
                for (const auto& [tid, use] : proc_thread_use(program.pid))
                    if (use.name == "program") program_tid = tid;
                return program_tid != 0;
            },
            react_ms))
            << "no thread named program";
        ASSERT_TRUE(wait_until(
            [&] { return thread_syscall(program.pid, program_tid, &key_word) == SYS_futex; },
            react_ms, 1))
            << "the introduction waits for no key";
    }

    bool waits_for_key() {
        unsigned long word = 0;
        return thread_syscall(program.pid, program_tid, &word) == SYS_futex && word == key_word;
    }

    // Waits until the program thread waits for a key (or, with `any_sleep`, sleeps at all), then
    // presses the key with the least delay the test can give.
    void press_at_once(unsigned long keysym, bool any_sleep = false) {
        ASSERT_TRUE(wait_until(
            [&] {
                return any_sleep ? thread_state(program.pid, program_tid) == 'S' : waits_for_key();
            },
            react_ms, 1))
            << "the game does not wait for a key";
        ASSERT_TRUE(xtest_key(display, keysym));
    }

    // The same for a command typed at a prompt, whose editor sleeps between its passes.
    void type_at_once(const std::string& text) {
        ASSERT_TRUE(
            wait_until([&] { return thread_state(program.pid, program_tid) == 'S'; }, react_ms, 1))
            << "the editor does not wait";
        ASSERT_TRUE(xtest_type(display, text + "\n"));
    }

    void await_screen(const std::function<bool(const TextScreen&)>& shown, const char* what) {
        ASSERT_TRUE(wait_screen(shown, react_ms)) << "no " << what << ": the key was lost?";
    }

    int program_tid = 0;
    unsigned long key_word = 0;
};

// Twenty rounds of LOOK, a key, HELP, two keys, each typed the moment the game asks for it.
TEST_F(KeysAtOnce, LookAndHelpTakeTheKeyPressedTheMomentTheyAppear) {
    start_game();
    ASSERT_FALSE(HasFatalFailure());
    watch_program_thread();
    ASSERT_FALSE(HasFatalFailure());
    press_at_once(XK_space);
    ASSERT_FALSE(HasFatalFailure());
    int moves = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        await_screen([&](const TextScreen& s) { return turn_screen_is(s, 1, moves); }, "prompt");
        ASSERT_FALSE(HasFatalFailure());
        type_at_once("look");
        await_screen(look_screen_shows, "look screen");
        press_at_once(XK_space);
        ++moves;
        await_screen([&](const TextScreen& s) { return turn_screen_is(s, 1, moves); },
                     "prompt after the look screen");
        ASSERT_FALSE(HasFatalFailure());
        type_at_once("help");
        await_screen(help_screen_shows, "help screen");
        press_at_once(XK_a, true); // ends the pause and is discarded
        press_at_once(XK_b);       // leaves the screen
        ++moves;
        ASSERT_FALSE(HasFatalFailure());
    }
    await_screen([&](const TextScreen& s) { return turn_screen_is(s, 1, moves); },
                 "prompt after the help screen");
}

// Eight games: a key the moment the introduction asks, EXIT the moment the first prompt shows, a
// key the moment the runtime's last line shows; the process ends every time.
TEST_F(KeysAtOnce, TheFirstPromptAndTheLastLineTakeTheKeyPressedTheMomentTheyAppear) {
    for (int game = 0; game < 8; ++game) {
        SCOPED_TRACE("game " + std::to_string(game));
        start_game();
        ASSERT_FALSE(HasFatalFailure());
        watch_program_thread();
        ASSERT_FALSE(HasFatalFailure());
        press_at_once(XK_space);
        await_screen([](const TextScreen& s) { return turn_screen_is(s, 1, 0); }, "first prompt");
        ASSERT_FALSE(HasFatalFailure());
        type_at_once("exit");
        await_screen(
            [](const TextScreen& s) { return row_text(s, 25) == PRESS_ANY_KEY_TO_CONTINUE; },
            "last line");
        press_at_once(XK_space);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(program_wait(program, react_ms)) << "still running: the key was lost";
        EXPECT_TRUE(program.exited && program.exit_code == 0);
        restart();
    }
}
