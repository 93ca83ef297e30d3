// The real game with --plain through pipes, with no display: a whole game by the shortest way from
// a script, the end of input on several screens, the time running out while a line is awaited
// (under an accelerated clock), a signal to end while the output takes no more, hostile input,
// the runtime's message boxes as lines, and the screen's glyphs as UTF-8 or their ASCII
// stand-ins.
#include "game/texts.h"
#include "game/world.h"
#include "tests/plain/support/piped_program.h"
#include "tests/support/shortest_way.h"
#include "tests/support/temp_file.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int react_ms = 20000; // a screen, the end of the game (slow under the sanitizers)
constexpr int clock_ms = 60000; // ten minutes of the game under the accelerated clock

using Clock = std::chrono::steady_clock;

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Every byte a new line or printable, and the text well-formed UTF-8 (ASCII alone when `ascii`).
testing::AssertionResult only_text(const std::string& out, bool ascii) {
    for (size_t i = 0; i < out.size();) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c == '\n' || (c >= 0x20 && c < 0x7F)) {
            ++i;
            continue;
        }
        size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        bool well_formed = !ascii && length != 0 && i + length <= out.size();
        for (size_t k = 1; well_formed && k < length; ++k)
            well_formed = (static_cast<unsigned char>(out[i + k]) & 0xC0) == 0x80;
        if (!well_formed)
            return testing::AssertionFailure() << "byte " << int(c) << " at " << i
                                               << " in: " << out.substr(i >= 40 ? i - 40 : 0, 80);
        i += length;
    }
    return testing::AssertionSuccess();
}

// The peak resident memory of a running process in KiB, or -1.
long long peak_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return atoll(line.c_str() + 6);
    return -1;
}

class PlainGame : public ::testing::Test {
  protected:
    void TearDown() override { piped_stop(program); }

    // Starts the program with --plain and `arguments`, without a display, in `locale`; under
    // faketime with `clock` when it is not empty.
    void start(const std::vector<std::string>& arguments = {}, const std::string& clock = "",
               const std::string& path = EMPTY_STREETS_PATH,
               const std::string& locale = "C.UTF-8") {
        std::vector<std::string> argv;
        std::vector<std::string> environment = {"DISPLAY", "LC_ALL=" + locale};
        if (!clock.empty()) {
            // libfaketime is preloaded before the sanitizer runtime, whose order check would
            // refuse to start the program.
            const char* asan = getenv("ASAN_OPTIONS");
            std::string options = asan && *asan ? std::string(asan) + ":" : "";
            environment.push_back("ASAN_OPTIONS=" + options + "verify_asan_link_order=0");
            argv = {"faketime", "-f", clock};
        }
        argv.push_back(path);
        argv.push_back("--plain");
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ASSERT_TRUE(piped_launch(program, argv, environment));
    }

    void send(const std::string& lines) { ASSERT_TRUE(piped_write(program, lines)); }

    void expect_text(const std::string& text, int timeout_ms = react_ms) {
        ASSERT_TRUE(piped_read_until_text(program, text, timeout_ms))
            << "no \"" << text << "\" in:\n"
            << program.out;
    }

    // The end of input; the program ends within a bounded time, with `exit_code`.
    void end_input_and_expect_exit(int exit_code) {
        piped_close_input(program);
        ASSERT_TRUE(piped_wait(program, react_ms)) << "still running after the end of input";
        EXPECT_TRUE(program.exited) << "signal " << program.signal;
        EXPECT_EQ(program.exit_code, exit_code);
    }

    // Waits until the pipe of the program's output holds the same number of bytes for half a
    // second; that number in `held`.
    bool wait_until_held(int& held) {
        Clock::time_point end = Clock::now() + std::chrono::milliseconds(react_ms);
        Clock::time_point same_since = Clock::now();
        while (Clock::now() < end) {
            int now = -1;
            ioctl(program.output, FIONREAD, &now);
            if (now != held) same_since = Clock::now();
            held = now;
            if (held > 0 && Clock::now() - same_since > std::chrono::milliseconds(500)) return true;
            usleep(20000);
        }
        return false;
    }

    // Reaps the program without reading its output, at most timeout_ms; its status.
    bool wait_reaped(int* status, int timeout_ms) {
        Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (Clock::now() < end) {
            if (waitpid(program.pid, status, WNOHANG) == program.pid) {
                program.pid = 0;
                return true;
            }
            usleep(5000);
        }
        return false;
    }

    PipedProgram program{};
};

// A script plays the whole game to the win; the banner is written only when it comes back into
// view, the remaining time once a turn, a sentence wider than the screen as one line, no row that
// is only drawing, and nothing but text; the transcript holds what standard output got.
TEST_F(PlainGame, AScriptPlaysTheWholeGameToTheWin) {
    std::string script = "\n"; // the introduction's key
    int moves = 0;
    for (const WayMove& move : shortest_way_moves()) {
        script += std::string(move.command) + "\n";
        ++moves;
    }
    script += "talk\n\n\n\n"; // the speech, the credits, "Press any key to continue"
    const std::string transcript = temp_file_path("plain_transcript", ".txt");
    start({"--transcript", transcript});
    ASSERT_FALSE(HasFatalFailure());
    send(script);
    ASSERT_TRUE(piped_wait(program, 6 * react_ms)) << program.out;
    EXPECT_TRUE(program.exited);
    EXPECT_EQ(program.exit_code, 0);

    const std::string& out = program.out;
    for (int i = 0; i < WinningText.count; ++i)
        EXPECT_NE(out.find(WinningText.lines[i]), std::string::npos) << WinningText.lines[i];
    EXPECT_NE(out.find(TEXT_THANKS), std::string::npos);
    EXPECT_NE(out.find("Moves: " + std::to_string(moves) + "\n"), std::string::npos);
    EXPECT_NE(out.find(text_description(WORLD_TALK_LOCATION).lines[0]), std::string::npos);
    // The banner's rows stand in every turn screen, unless a long description has scrolled them
    // away, so they are written again only when they come back.
    EXPECT_LT(count_of(out, "\nEmpty Streets\n"), size_t(moves) / 4) << "the banner's title";
    EXPECT_GT(count_of(out, "\nEmpty Streets\n"), 0u) << "the title without its drawing";
    EXPECT_GT(count_of(out, "\nWritten by\n"), 0u);
    // Each turn writes its countdown once, a line of its own without the drawings beside it, and
    // no line holds a drawing: every group between blanks has a letter or a digit, or is the
    // prompt's ">".
    // (A long description scrolls the banner up, and the countdown lands in what is left of it.)
    const std::regex countdown("(^|.* )-?[0-9]+:[-0-9.]+");
    size_t countdowns = 0;
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = out.substr(at, end - at);
        if (std::regex_match(line, countdown)) ++countdowns;
        std::istringstream groups(line);
        std::string group;
        for (bool first = true; groups >> group; first = false)
            EXPECT_TRUE(std::regex_search(group, std::regex("[A-Za-z0-9]")) ||
                        (first && group == ">"))
                << "a drawing in: " << line;
    }
    EXPECT_EQ(countdowns, size_t(moves) + 1) << "one a turn, the first one's included";
    EXPECT_EQ(out.substr(out.size() - 26), "Press any key to continue\n");
    EXPECT_TRUE(only_text(out, false));

    const std::string wide = text_description(51).lines[0];
    ASSERT_GT(wide.size(), 80u);
    EXPECT_NE(out.find("\n" + wide + "\n"), std::string::npos) << "the wrapped sentence, whole";
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = out.substr(at, end - at);
        bool text = line.empty() || line == ">" ||
                    line.find_first_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                       "abcdefghijklmnopqrstuvwxyz") != std::string::npos;
        EXPECT_TRUE(text) << "a row of drawing alone: " << line;
    }
    std::ifstream file(transcript, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(transcript.c_str());
    EXPECT_EQ(written, out) << "the transcript is what standard output got";
}

// The end of input on each kind of screen is the orderly end.
TEST_F(PlainGame, TheEndOfInputEndsTheGameOnEveryScreen) {
    struct EndCase {
        std::vector<std::string> lines; // before the end of input
        std::string shown;              // what the screen says when the input ends
    };
    const EndCase cases[] = {
        {{}, IntroductionText.lines[0]},
        {{""}, "Moves: 0"},
        {{"", "help"}, TEXT_PRESS_ANY_KEY},
        {{"", "help", "", ""}, "Moves: 1"}, // the help screen takes two keys
        {{"", "look"}, world_exit_phrase(WORLD_START_LOCATION)},
        {{"", "quit"}, "Press any key to continue"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.shown);
        start();
        ASSERT_FALSE(HasFatalFailure());
        std::string lines;
        for (const std::string& line : c.lines) lines += line + "\n";
        send(lines);
        expect_text(c.shown);
        Clock::time_point ended = Clock::now();
        end_input_and_expect_exit(0);
        fprintf(stderr, "ended %.0f ms after the end of input\n",
                std::chrono::duration<double, std::milli>(Clock::now() - ended).count());
        piped_stop(program);
    }
}

// The clock runs while a line is awaited: at the prompt, with no line given, the time runs out
// and the losing ending is written; its last key is the next line.
TEST_F(PlainGame, TimeRunsOutWhileALineIsAwaited) {
    start({}, "+0 x60");
    ASSERT_FALSE(HasFatalFailure());
    send("\n");
    expect_text("Moves: 0");
    expect_text(LosingText.lines[0], clock_ms);
    expect_text("Press any key to continue");
    send("\n");
    end_input_and_expect_exit(0);
}

// Hostile input gets what its keys would get: NUL, escape and control bytes, invalid UTF-8, a
// line of megabytes and random bytes are typed as far as they are keys, and the game goes on,
// writes only text, and keeps its memory.
TEST_F(PlainGame, HostileInputIsTypedAsKeysAndTheGameGoesOn) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    send("\n");
    expect_text("Moves: 0");
    long long peak_before = peak_kib(program.pid);

    // Without a carriage return but at its end: one in the middle would be Enter, which ends the
    // command there and types the rest into whatever comes next.
    const char controls[] = "\0\x1b[A\x1b\x01\x7f\x08\t\x03\x1a\x9b\xff\xc3\x28\xe2\x82 x\r\n";
    send(std::string(controls, sizeof controls - 1));
    expect_text("Moves: 1");
    std::string megabytes(32 << 20, 'q');
    send(megabytes + "\n");
    expect_text("Moves: 2");
    std::mt19937 random(20260404);
    std::string noise(4096, '\0');
    for (char& c : noise) {
        c = char(random() % 256);
        if (c == '\n' || c == '\r') c = ' ';
    }
    send(noise + "\n");
    expect_text("Moves: 3");
    long long peak_after = peak_kib(program.pid);

    EXPECT_LT(peak_after - peak_before, 8 * 1024) << "KiB more at the peak after 32 MiB of input";
    send("quit\n");
    expect_text("Press any key to continue");
    end_input_and_expect_exit(0);
    EXPECT_TRUE(only_text(program.out, false));
}

// The runtime's message boxes as lines: the caption, the text and the answers; y answers Yes, any
// other line No; at a critical error's box the end of input ends with that error's exit code.
TEST_F(PlainGame, MessageBoxesAreLinesAnsweredByALine) {
    start({"error", "9"}, "", KEY_ECHO_PATH);
    ASSERT_FALSE(HasFatalFailure());
    expect_text("Unhandled Error #9\nLine:");
    expect_text("Subscript out of range\nContinue?\n[Yes] [No]\n");
    send("yes\n");
    expect_text("KEY ECHO"); // the program went on
    end_input_and_expect_exit(0);
    piped_stop(program);

    start({"error", "9"}, "", KEY_ECHO_PATH);
    ASSERT_FALSE(HasFatalFailure());
    expect_text("[Yes] [No]\n");
    send("\n");
    ASSERT_TRUE(piped_wait(program, react_ms)) << "No ends the program";
    EXPECT_EQ(program.exit_code, 0);
    EXPECT_EQ(program.out.find("KEY ECHO"), std::string::npos);
    piped_stop(program);

    start({"divide"}, "", KEY_ECHO_PATH);
    ASSERT_FALSE(HasFatalFailure());
    expect_text("Critical Error\nDivision by zero\n[OK]\n");
    end_input_and_expect_exit(1);
}

// A standard output that takes no more (a reader that stopped reading: a pipe of 4 KiB, full)
// holds no end: interrupt, terminate and hang-up each end the game in order within a bound.
TEST_F(PlainGame, ASignalEndsTheGameWhileItsOutputTakesNoMore) {
    for (int number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sigabbrev_np(number));
        start();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_GE(fcntl(program.output, F_SETPIPE_SZ, 4096), 0);
        std::string turns = "\n";
        for (int i = 0; i < 100; ++i) turns += "help\n\n\n"; // two screens of text each
        ASSERT_EQ(write(program.input, turns.data(), turns.size()), ssize_t(turns.size()));
        // Until the program is held: what the pipe holds stays the same.
        int held = -1;
        ASSERT_TRUE(wait_until_held(held)) << "the output never filled";
        ASSERT_GT(held, 0);

        Clock::time_point sent = Clock::now();
        kill(program.pid, number);
        int status = 0;
        bool ended = wait_reaped(&status, 5000);
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
        fprintf(stderr, "ended %.0f ms after the signal, the output full\n", ms);
        ASSERT_TRUE(ended) << "still running 5 s after the signal";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        piped_stop(program);
    }
}

// The screen's glyphs are written as their Unicode characters in a UTF-8 locale and as ASCII
// stand-ins in any other, never as a byte of the code page.
TEST_F(PlainGame, GlyphsAreUtf8OrAsciiStandIns) {
    struct LocaleCase {
        const char* locale;
        const char* glyphs; // row 20 from column 21 of the pattern
        bool ascii;
    };
    const LocaleCase cases[] = {
        {"C.UTF-8",
         "\u263A\u2665\u2660\u266B\u2302\u00C7\u00A2\u2591\u2502\u2500\u2554\u250C"
         "\u03B1\u03A3\u00B0",
         false},
        {"C", "o***^Cc#|-++aSo", true},
    };
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(c.locale);
        start({"pattern"}, "", KEY_ECHO_PATH, c.locale);
        ASSERT_FALSE(HasFatalFailure());
        expect_text("RIGHTEND");
        expect_text(std::string("qrstuvwxyz{|}~ ") + c.glyphs + "\n");
        EXPECT_TRUE(only_text(program.out, c.ascii));
        end_input_and_expect_exit(0);
        piped_stop(program);
    }
}

} // namespace
