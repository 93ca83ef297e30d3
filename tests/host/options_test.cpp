// The program's own options: what options_take takes off the command line, what it leaves for the
// runtime and the window, and what it decides; then the real program's answers to them, run
// without any X server (DISPLAY unset), so that a program that tried to open its window would
// fail instead, or with a DISPLAY whose server takes the connection and never answers.
#include "host/options.h"
#include "tests/support/child_process.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct OptionsCase {
    std::vector<std::string> arguments; // after the program's name
    const char* environment_scale;      // EMPTY_STREETS_SCALE; null: unset
    std::vector<std::string> kept;      // what stays after the program's name
    int32_t outcome;
    int32_t scale;
};

const OptionsCase OptionsCases[] = {
    // Nothing of ours: everything stays, in its order.
    {{}, nullptr, {}, OPTIONS_PLAY, 0},
    {{"north", "two words", ""}, nullptr, {"north", "two words", ""}, OPTIONS_PLAY, 0},
    // The scale, both spellings, anywhere among the rest; the last one counts.
    {{"--scale", "2"}, nullptr, {}, OPTIONS_PLAY, 2},
    {{"--scale=8"}, nullptr, {}, OPTIONS_PLAY, 8},
    {{"a", "--scale=1", "b"}, nullptr, {"a", "b"}, OPTIONS_PLAY, 1},
    {{"--scale", "3", "--scale=02"}, nullptr, {}, OPTIONS_PLAY, 2},
    // FreeGLUT's window options stay with their values, even a value that looks like ours.
    {{"-geometry", "+10+20", "--scale", "2", "-iconic"},
     nullptr,
     {"-geometry", "+10+20", "-iconic"},
     OPTIONS_PLAY,
     2},
    {{"-display", "--help", "-sync"}, nullptr, {"-display", "--help", "-sync"}, OPTIONS_PLAY, 0},
    // "--" ends the options and is taken; what follows stays as it is.
    {{"--", "--scale", "9", "--help"}, nullptr, {"--scale", "9", "--help"}, OPTIONS_PLAY, 0},
    // The environment is the second source; an empty value is no value.
    {{}, "4", {}, OPTIONS_PLAY, 4},
    {{}, "", {}, OPTIONS_PLAY, 0},
    {{"--scale", "3"}, "4", {}, OPTIONS_PLAY, 3},
    {{"--scale", "3"}, "x", {}, OPTIONS_PLAY, 3},
    // Bad values, wherever they come from.
    {{"--scale", "0"}, nullptr, {}, OPTIONS_BAD, 0},
    {{"--scale", "9"}, nullptr, {}, OPTIONS_BAD, 0},
    {{"--scale", "x"}, nullptr, {}, OPTIONS_BAD, 0},
    {{"--scale", "-1"}, nullptr, {}, OPTIONS_BAD, 0},
    {{"--scale", " 2"}, nullptr, {}, OPTIONS_BAD, 0},
    {{"--scale", "99999999999"}, nullptr, {}, OPTIONS_BAD, 0},
    {{"--scale"}, nullptr, {}, OPTIONS_BAD, 0},
    {{"--scale="}, nullptr, {}, OPTIONS_BAD, 0},
    {{"--scale", "--help"}, nullptr, {}, OPTIONS_BAD, 0},
    {{"--scale", "0", "--scale", "2"}, nullptr, {}, OPTIONS_BAD, 0},
    {{}, "9", {}, OPTIONS_BAD, 0},
    {{"--sacle", "2", "north"}, nullptr, {"2", "north"}, OPTIONS_BAD, 0},
    // --help wins over --version, and both over a bad option.
    {{"--version", "x"}, nullptr, {"x"}, OPTIONS_VERSION, 0},
    {{"--version", "--help"}, nullptr, {}, OPTIONS_HELP, 0},
    {{"--scale", "9", "--help"}, "0", {}, OPTIONS_HELP, 0},
    {{"--bogus", "--version"}, nullptr, {}, OPTIONS_VERSION, 0},
};

std::string describe(const OptionsCase& c) {
    std::string text = "arguments:";
    for (const std::string& a : c.arguments) text += " [" + a + "]";
    if (c.environment_scale)
        text += std::string(", EMPTY_STREETS_SCALE=[") + c.environment_scale + "]";
    return text;
}

} // namespace

TEST(Options, TakesItsOwnOptionsAndLeavesTheRest) {
    for (const OptionsCase& c : OptionsCases) {
        SCOPED_TRACE(describe(c));
        if (c.environment_scale)
            setenv("EMPTY_STREETS_SCALE", c.environment_scale, 1);
        else
            unsetenv("EMPTY_STREETS_SCALE");
        std::vector<std::string> storage = {"empty-streets"};
        storage.insert(storage.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (std::string& s : storage) argv.push_back(s.data());
        argv.push_back(nullptr);
        int argc = int(storage.size());

        ProgramOptions options = options_take(&argc, argv.data());

        std::vector<std::string> kept;
        for (int i = 1; i < argc; ++i) kept.push_back(argv[size_t(i)]);
        EXPECT_EQ(kept, c.kept);
        EXPECT_STREQ(argv[0], "empty-streets");
        EXPECT_EQ(argv[size_t(argc)], nullptr);
        EXPECT_EQ(options.outcome, c.outcome);
        if (c.outcome == OPTIONS_PLAY) {
            EXPECT_EQ(options.scale, c.scale);
        }
        if (c.outcome == OPTIONS_BAD) {
            EXPECT_FALSE(options.problem.empty());
        }
    }
}

// The front end asked for, and what may not go with a front end of text.
TEST(Options, TakeOneFrontEndWithItsOwnOptionsOnly) {
    struct FrontEndCase {
        std::vector<std::string> arguments;
        const char* environment_scale;
        int32_t outcome;
        int32_t front_end;
        const char* problem; // OPTIONS_BAD
    };
    const FrontEndCase cases[] = {
        {{}, nullptr, OPTIONS_PLAY, FRONT_END_UNNAMED, ""},
        {{"--window"}, nullptr, OPTIONS_PLAY, FRONT_END_WINDOW, ""},
        {{"--terminal"}, nullptr, OPTIONS_PLAY, FRONT_END_TERMINAL, ""},
        {{"north", "--plain"}, nullptr, OPTIONS_PLAY, FRONT_END_PLAIN, ""},
        {{"--plain", "--plain"}, nullptr, OPTIONS_PLAY, FRONT_END_PLAIN, ""},
        {{"--window", "--scale", "2", "-iconic"}, nullptr, OPTIONS_PLAY, FRONT_END_WINDOW, ""},
        // The environment's scale is the window's: a front end of text leaves it, even a bad one.
        {{"--terminal"}, "9", OPTIONS_PLAY, FRONT_END_TERMINAL, ""},
        {{"--plain", "--terminal"},
         nullptr,
         OPTIONS_BAD,
         FRONT_END_PLAIN,
         "choose one of --window, --terminal and --plain"},
        {{"--window", "--plain"},
         nullptr,
         OPTIONS_BAD,
         FRONT_END_WINDOW,
         "choose one of --window, --terminal and --plain"},
        {{"--plain", "--scale", "2"},
         nullptr,
         OPTIONS_BAD,
         FRONT_END_PLAIN,
         "--scale is for the window, not for --plain"},
        {{"--scale=3", "--terminal"},
         nullptr,
         OPTIONS_BAD,
         FRONT_END_TERMINAL,
         "--scale is for the window, not for --terminal"},
        {{"--terminal", "-display", ":1"},
         nullptr,
         OPTIONS_BAD,
         FRONT_END_TERMINAL,
         "the window option -display is for the window, not for --terminal"},
        {{"-iconic", "--plain"},
         nullptr,
         OPTIONS_BAD,
         FRONT_END_PLAIN,
         "the window option -iconic is for the window, not for --plain"},
        // After "--" nothing is an option.
        {{"--plain", "--", "-iconic", "--terminal"}, nullptr, OPTIONS_PLAY, FRONT_END_PLAIN, ""},
        {{"--terminal", "--help"}, nullptr, OPTIONS_HELP, FRONT_END_TERMINAL, ""},
    };
    for (const FrontEndCase& c : cases) {
        std::string trace;
        for (const std::string& a : c.arguments) trace += " [" + a + "]";
        SCOPED_TRACE(trace);
        if (c.environment_scale)
            setenv("EMPTY_STREETS_SCALE", c.environment_scale, 1);
        else
            unsetenv("EMPTY_STREETS_SCALE");
        std::vector<std::string> storage = {"empty-streets"};
        storage.insert(storage.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (std::string& a : storage) argv.push_back(a.data());
        argv.push_back(nullptr);
        int argc = int(storage.size());
        ProgramOptions options = options_take(&argc, argv.data());
        EXPECT_EQ(options.outcome, c.outcome);
        EXPECT_EQ(options.front_end, c.front_end);
        if (c.outcome == OPTIONS_BAD) {
            EXPECT_EQ(options.problem, c.problem);
        }
        if (c.outcome == OPTIONS_PLAY && c.environment_scale) {
            EXPECT_EQ(options.scale, 0);
        }
    }
    unsetenv("EMPTY_STREETS_SCALE");
}

TEST(Options, TakeTheTranscriptsFileWithAnyFrontEnd) {
    std::vector<std::string> storage = {"empty-streets", "--transcript", "a.txt",
                                        "north",         "--terminal",   "--transcript=b.txt"};
    std::vector<char*> argv;
    for (std::string& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(storage.size());
    ProgramOptions options = options_take(&argc, argv.data());
    EXPECT_EQ(options.outcome, OPTIONS_PLAY);
    EXPECT_EQ(options.transcript, "b.txt") << "the last one counts";
    ASSERT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "north");
}

TEST(Options, TakeTheDisplayTheWindowOpensOn) {
    std::vector<std::string> storage = {"empty-streets", "-display", ":7", "north"};
    std::vector<char*> argv;
    for (std::string& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(storage.size());
    ProgramOptions options = options_take(&argc, argv.data());
    EXPECT_TRUE(options.display_named);
    EXPECT_EQ(options.display, ":7");
    EXPECT_EQ(argc, 4) << "the option stays for the window";
}

namespace {

struct ProgramRun {
    ChildResult child; // the exit code and standard error
    std::string out;   // standard output
};

// Runs the real program with `arguments`, with DISPLAY set to `display` (unset when null), with
// EMPTY_STREETS_SCALE set to `environment_scale` (unset when null) and with nothing to read on
// standard input (it may be the test's terminal).
ProgramRun run_program(const std::vector<std::string>& arguments,
                       const char* environment_scale = nullptr, const char* display = nullptr) {
    ProgramRun run{};
    int out_pipe[2];
    if (pipe(out_pipe) != 0) return run;
    run.child = run_child([&] {
        close(out_pipe[0]);
        dup2(out_pipe[1], STDOUT_FILENO);
        close(out_pipe[1]);
        int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        close(nothing);
        if (display)
            setenv("DISPLAY", display, 1);
        else
            unsetenv("DISPLAY");
        if (environment_scale)
            setenv("EMPTY_STREETS_SCALE", environment_scale, 1);
        else
            unsetenv("EMPTY_STREETS_SCALE");
        std::vector<std::string> storage = {EMPTY_STREETS_PATH};
        storage.insert(storage.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& s : storage) argv.push_back(s.data());
        argv.push_back(nullptr);
        execv(EMPTY_STREETS_PATH, argv.data());
        _exit(127);
    });
    close(out_pipe[1]);
    // The program has ended (or was killed): the pipe holds all it wrote, a few hundred bytes.
    char buffer[4096];
    ssize_t n;
    while ((n = read(out_pipe[0], buffer, sizeof buffer)) > 0) run.out.append(buffer, size_t(n));
    close(out_pipe[0]);
    return run;
}

} // namespace

TEST(ProgramWithOptions, HelpPrintsTheUsageAndEndsWithExitCode0) {
    ProgramRun run = run_program({"--help"});
    ASSERT_TRUE(run.child.exited) << run.child.err;
    EXPECT_EQ(run.child.exit_code, 0);
    EXPECT_EQ(run.child.err, "");
    EXPECT_EQ(run.out.rfind("Usage: empty-streets [--window] [--scale N]", 0), 0u) << run.out;
    for (const char* part :
         {"--window", "--terminal", "--plain", "--scale N", "--transcript FILE", "--help",
          "--version", "HELP", "Pause", "Ctrl+Break", "Ctrl+C", "EMPTY_STREETS_SCALE"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part;
}

TEST(ProgramWithOptions, VersionPrintsTheProjectsVersionAndEndsWithExitCode0) {
    ProgramRun run = run_program({"--version"});
    ASSERT_TRUE(run.child.exited) << run.child.err;
    EXPECT_EQ(run.child.exit_code, 0);
    EXPECT_EQ(run.child.err, "");
    EXPECT_EQ(run.out, std::string("empty-streets ") + ES_VERSION + "\n");
}

// Each bad value ends the program before its window with exit code 2 and exactly one line on
// standard error: without DISPLAY a window could not open, and FreeGLUT would say so and end
// with 1.
TEST(ProgramWithOptions, ABadOptionEndsWithOneLineAndExitCode2BeforeAnyWindow) {
    struct BadCase {
        std::vector<std::string> arguments;
        const char* environment_scale;
        const char* message;
    };
    const BadCase cases[] = {
        {{"--scale", "0"}, nullptr, "--scale needs a whole number from 1 to 8, not \"0\""},
        {{"--scale", "9"}, nullptr, "--scale needs a whole number from 1 to 8, not \"9\""},
        {{"--scale=x"}, nullptr, "--scale needs a whole number from 1 to 8, not \"x\""},
        {{"--scale"}, nullptr, "--scale needs a whole number from 1 to 8"},
        {{}, "9", "EMPTY_STREETS_SCALE needs a whole number from 1 to 8, not \"9\""},
        {{}, "x", "EMPTY_STREETS_SCALE needs a whole number from 1 to 8, not \"x\""},
        {{"--fullscreen"}, nullptr, "unknown option \"--fullscreen\" (try --help)"},
        {{"--plain", "--transcript"}, nullptr, "--transcript needs the name of a file"},
        {{"--transcript="}, nullptr, "--transcript needs the name of a file"},
        {{"--window", "--transcript", "/no such folder/t.txt"},
         nullptr,
         "cannot write the transcript \"/no such folder/t.txt\": No such file or directory"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.message);
        ProgramRun run = run_program(c.arguments, c.environment_scale);
        ASSERT_TRUE(run.child.exited) << run.child.err;
        EXPECT_EQ(run.child.exit_code, OPTIONS_BAD_EXIT_CODE);
        EXPECT_EQ(run.child.err, std::string("empty-streets: ") + c.message + "\n");
        EXPECT_EQ(run.out, "");
    }
}

// Where no front end can play, or the one asked for cannot, the program says so in one line on
// standard error, before any thread starts: here no display opens (DISPLAY unset) and standard
// input and output are no terminal.
TEST(ProgramWithOptions, AFrontEndThatCannotPlayHereIsOneLineAndAnExitCode) {
    struct FrontEndCase {
        std::vector<std::string> arguments;
        int exit_code;
        const char* message;
    };
    const FrontEndCase cases[] = {
        {{},
         OPTIONS_BAD_EXIT_CODE,
         "no X display and no terminal to play in; --plain plays on standard input and output"},
        {{"--window"}, 1, "no window can open: DISPLAY is not set (try --terminal or --plain)"},
        {{"--window", "-display", ":4093"},
         1,
         "no window can open: the X display \":4093\" refused the connection (try --terminal or "
         "--plain)"},
        {{"--terminal"}, 1, "--terminal needs a terminal on standard input and output"},
        {{"--terminal", "--plain"},
         OPTIONS_BAD_EXIT_CODE,
         "choose one of --window, --terminal and --plain"},
        {{"--plain", "--scale", "2"},
         OPTIONS_BAD_EXIT_CODE,
         "--scale is for the window, not for --plain"},
    };
    for (const FrontEndCase& c : cases) {
        SCOPED_TRACE(c.message);
        ProgramRun run = run_program(c.arguments);
        ASSERT_TRUE(run.child.exited) << run.child.err;
        EXPECT_EQ(run.child.exit_code, c.exit_code);
        EXPECT_EQ(run.child.err, std::string("empty-streets: ") + c.message + "\n");
        EXPECT_EQ(run.out, "");
    }
}

namespace {

// A display server that takes every connection and never answers: a socket that listens and is
// never read (the system takes the connections on its behalf). -1 when none could be made.
struct SilentDisplay {
    int fd;
    std::string name; // the DISPLAY that names it
};

// Over TCP on this host, at the port of the first free display number from 100.
SilentDisplay silent_tcp_display() {
    for (int number = 100; number < 400; ++number) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(6000 + number));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(fd, 16) == 0)
            return {fd, "127.0.0.1:" + std::to_string(number) + ".0"};
        close(fd);
    }
    return {-1, ""};
}

// On this machine's own socket of the first free display number from 100 (its abstract name, which
// leaves the file system alone).
SilentDisplay silent_local_display() {
    for (int number = 100; number < 400; ++number) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path + 1, path.data(), path.size());
        socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(fd, 16) == 0)
            return {fd, ":" + std::to_string(number)};
        close(fd);
    }
    return {-1, ""};
}

} // namespace

// A display that takes the connection and never answers holds the start a bounded time: without
// a front end named, the program says in its one line that it has no display and no terminal;
// --window says the display did not answer in time; --plain plays at once (standard input is empty:
// the introduction, then the end of input ends the game).
TEST(ProgramWithOptions, ADisplayThatNeverAnswersHoldsTheStartABoundedTime) {
    SilentDisplay displays[] = {silent_tcp_display(), silent_local_display()};
    for (const SilentDisplay& display : displays) {
        SCOPED_TRACE(display.name);
        ASSERT_GE(display.fd, 0) << "no free display number";
        struct SilentCase {
            std::vector<std::string> arguments;
            int exit_code;
            std::string message;
        };
        const SilentCase cases[] = {
            {{},
             OPTIONS_BAD_EXIT_CODE,
             "no X display and no terminal to play in; --plain plays on standard input and "
             "output"},
            {{"--window"},
             1,
             "no window can open: the X display \"" + display.name +
                 "\" did not answer within 1.5 s (try --terminal or --plain)"},
        };
        for (const SilentCase& c : cases) {
            SCOPED_TRACE(c.exit_code);
            long long started = monotonic_ms();
            ProgramRun run = run_program(c.arguments, nullptr, display.name.c_str());
            long long took = run.child.end_ms - started;
            fprintf(stderr, "ended %lld ms after the start\n", took);
            ASSERT_TRUE(run.child.exited) << run.child.err;
            EXPECT_EQ(run.child.exit_code, c.exit_code);
            EXPECT_EQ(run.child.err, "empty-streets: " + c.message + "\n");
            EXPECT_LT(took, 5000) << "the check of the display is bounded (2 s, more under the "
                                     "sanitizers)";
        }
        ProgramRun plain = run_program({"--plain"}, nullptr, display.name.c_str());
        ASSERT_TRUE(plain.child.exited) << plain.child.err;
        EXPECT_EQ(plain.child.exit_code, 0);
        EXPECT_NE(plain.out.find("The town lies silent"), std::string::npos) << plain.out;
        close(display.fd);
    }
}

// A display whose server takes each connection and hangs it up at once, as a server in the middle
// of a reset does: the probe tries again until its deadline, then --window says so.
TEST(ProgramWithOptions, ADisplayThatHangsUpEveryConnectionIsSaidToHaveClosedIt) {
    SilentDisplay display = silent_local_display();
    ASSERT_GE(display.fd, 0) << "no free display number";
    std::atomic<bool> done{false};
    int hang_ups = 0;
    std::thread server([&] {
        while (!done.load()) {
            pollfd in{display.fd, POLLIN, 0};
            if (poll(&in, 1, 20) <= 0) continue;
            int connection = accept(display.fd, nullptr, nullptr);
            if (connection < 0) continue;
            close(connection);
            ++hang_ups;
        }
    });
    long long started = monotonic_ms();
    ProgramRun run = run_program({"--window"}, nullptr, display.name.c_str());
    done.store(true);
    server.join();
    close(display.fd);
    ASSERT_TRUE(run.child.exited) << run.child.err;
    EXPECT_EQ(run.child.exit_code, 1);
    EXPECT_EQ(run.child.err, "empty-streets: no window can open: the X display \"" + display.name +
                                 "\" closed the connection without an answer (try --terminal or "
                                 "--plain)\n");
    EXPECT_GT(hang_ups, 1) << "the probe was not tried again";
    EXPECT_LT(run.child.end_ms - started, 5000);
}
