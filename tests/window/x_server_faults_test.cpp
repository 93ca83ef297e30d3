// The window against its X server's faults, on private servers: a server that resets whenever its
// last client leaves, on a machine whose cores are all busy, lets the game open its window at
// every start; a server that refuses the window's picture leaves the game playing on the GL's
// picture; a server that goes away ends the game in order, whatever the game was doing.
#include <gtest/gtest.h> // before Xlib, whose None and Bool macros it cannot stand

#include "game/texts.h"
#include "tests/support/temp_file.h"
#include "tests/support/turn_screen.h"
#include "tests/window/support/program_in_window.h"

#include <X11/keysym.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int start_ms = 10000; // a window and its first picture (slow under the sanitizers)
constexpr int load_ms = 300000; // the busy children's own end, should the test not stop them

std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The private data of the process `pid`, in kB (its VmData in /proc); -1 when it cannot be read.
long private_data_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmData:", 0) == 0) return atol(line.c_str() + 7);
    return -1;
}

// Row `row` of the last screen read, for a failure's message; a screen never read has none.
std::string row_read(const TextScreen& screen, int row) {
    return screen.cells.empty() ? "(nothing read)" : row_text(screen, row);
}

// Reads the window at `scale` as a text screen from captures of a few rows each: a server short of
// memory could not hold the whole picture's reply at once.
bool read_in_bands(Display* display, Window window, int scale, TextScreen& screen) {
    constexpr int band_rows = 32;
    WindowCapture whole{FRAME_WIDTH * scale, FRAME_HEIGHT * scale, IsViewable, {}};
    for (int top = 0; top < whole.height; top += band_rows) {
        WindowCapture band;
        if (!xwin_capture_area(display, window, 0, top, whole.width, band_rows, band)) return false;
        whole.pixels.insert(whole.pixels.end(), band.pixels.begin(), band.pixels.end());
    }
    screen = screen_read(capture_unscaled(whole, scale));
    return screen.error.empty();
}

// Children that keep every core of the machine busy until stopped (or load_ms have passed), at the
// lowest priority.
struct BusyCores {
    std::vector<pid_t> pids;
};

BusyCores busy_cores_start() {
    BusyCores busy;
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    fflush(nullptr);
    for (unsigned i = 0; i < cores; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            // At the lowest priority: the cores are busy, yet the tests that run beside this one
            // (and the game itself) get them whenever they ask.
            [[maybe_unused]] int niceness = nice(19);
            auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(load_ms);
            volatile unsigned spin = 0;
            while (std::chrono::steady_clock::now() < end)
                for (int n = 0; n < 100000; ++n) spin = spin + 1;
            _exit(0);
        }
        if (pid > 0) busy.pids.push_back(pid);
    }
    return busy;
}

void busy_cores_stop(BusyCores& busy) {
    for (pid_t pid : busy.pids) kill(pid, SIGKILL);
    for (pid_t pid : busy.pids) waitpid(pid, nullptr, 0);
    busy.pids.clear();
}

class ServerFaults : public ProgramInWindow {
  protected:
    void TearDown() override {
        busy_cores_stop(busy);
        ProgramInWindow::TearDown();
        for (const std::string& path : {transcript, errors}) std::remove(path.c_str());
    }

    // Starts `path` with a transcript and its standard error taken, and waits for its window and a
    // screen for which `ready` holds. Check HasFatalFailure() after it.
    template <typename Ready>
    void start_with_transcript(const std::string& path, std::vector<std::string> args,
                               Ready ready) {
        start_server();
        ASSERT_FALSE(HasFatalFailure());
        args.insert(args.end(), {"--transcript", transcript});
        ASSERT_TRUE(program_launch(program, server, path, args, {}, errors));
        find_window(start_ms);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(wait_screen(ready, start_ms))
            << "not the screen awaited: " << screen.error << " / row 1 reads "
            << row_read(screen, 1) << " / row 3 reads " << row_read(screen, 3);
        focus_window();
    }

    // Kills the server once the transcript holds `last_line`, and expects the program to end in
    // order within `within_ms`: one line on standard error, exit code 1, and the transcript as it
    // was (its last screen kept).
    void kill_server_and_expect_orderly_end(const std::string& last_line, int within_ms = 1000) {
        ASSERT_TRUE(wait_until(
            [&] { return file_text(transcript).find(last_line + "\n") != std::string::npos; },
            react_ms))
            << "the transcript lacks \"" << last_line << "\"";
        std::string written = file_text(transcript);
        // The test's own connection goes first: the X library would end the test with the server.
        XCloseDisplay(display);
        display = nullptr;
        auto killed = std::chrono::steady_clock::now();
        kill(server.server_pid, SIGKILL);
        waitpid(server.server_pid, nullptr, 0);
        server.server_pid = 0;
        ASSERT_TRUE(program_wait(program, react_ms)) << "still running";
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - killed)
                .count();
        printf("ended %.0f ms after the server\n", ms);
        EXPECT_LT(ms, within_ms);
        EXPECT_TRUE(program.exited) << "signal " << program.signal;
        EXPECT_EQ(program.exit_code, 1);
        EXPECT_EQ(file_text(errors), "empty-streets: the X display went away\n");
        EXPECT_EQ(file_text(transcript), written);
    }

    BusyCores busy;
    std::string transcript = temp_file_path("faults_transcript", ".txt");
    std::string errors = temp_file_path("faults_errors", ".txt");
};

// On a server that resets whenever its last client leaves, nothing but the game is a client while
// it starts: its display probe must not leave the server alone between itself and the game's own
// connection, which the reset would hang up. Each start ends with a kill, so that the server
// resets before the next; the test's connection opens only once the game plays.
TEST_F(ServerFaults, TwentyStartsInARowOnAServerThatResetsEachOpenTheWindow) {
    constexpr int starts = 20;
    ASSERT_TRUE(xserver_start(server, 5000, true));
    busy = busy_cores_start();
    int opened = 0;
    std::string refusals;
    for (int start = 1; start <= starts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        std::remove(transcript.c_str());
        ASSERT_TRUE(program_launch(program, server, EMPTY_STREETS_PATH,
                                   {"--window", "--transcript", transcript}, {}, errors));
        // The introduction reaches the transcript once the window's connections are open.
        bool ended = false;
        ASSERT_TRUE(wait_until(
            [&] {
                ended = program_wait(program, 0);
                return ended ||
                       file_text(transcript).find(IntroductionText.lines[0]) != std::string::npos;
            },
            start_ms, 10))
            << "neither the introduction nor an end";
        if (ended) {
            refusals += "start " + std::to_string(start) + ": exit code " +
                        std::to_string(program.exit_code) + ", " + file_text(errors);
            continue;
        }
        display = xclient_open(server);
        ASSERT_NE(display, nullptr);
        if (xwin_find_by_title(display, "Untitled", start_ms) != None) ++opened;
        program_stop(program);
        XCloseDisplay(display);
        display = nullptr;
        // The server resets once its last client has gone, before the next start.
        sleep_ms(settle_ms);
    }
    printf("%d of %d starts opened the window\n", opened, starts);
    EXPECT_EQ(opened, starts) << refusals;
}

// A server short of memory refuses the X picture's pixmap (BadAlloc, an asynchronous error): the
// window falls back to the GL's picture, whose frames the test reads, the introduction and then
// the first turn. The server's private data may grow by 2 MB from here; the pixmap of the window at
// scale 2 needs 4 MB, while the GL's picture comes through shared memory and the test's readings
// in bands.
TEST_F(ServerFaults, APixmapTheServerRefusesMakesTheWindowFallBackToTheGLsPicture) {
    start_server();
    ASSERT_FALSE(HasFatalFailure());
    long data_kb = private_data_kb(server.server_pid);
    ASSERT_GT(data_kb, 0);
    rlimit limit{rlim_t(data_kb + 2048) * 1024, rlim_t(data_kb + 2048) * 1024};
    ASSERT_EQ(prlimit(server.server_pid, RLIMIT_DATA, &limit, nullptr), 0);
    ASSERT_TRUE(program_launch(program, server, EMPTY_STREETS_PATH, {"--window", "--scale", "2"},
                               {}, errors));
    find_window(start_ms);
    ASSERT_FALSE(HasFatalFailure());
    auto shows = [&](auto ready) {
        return wait_until(
            [&] { return read_in_bands(display, window, 2, screen) && ready(screen); }, start_ms,
            20);
    };
    ASSERT_TRUE(shows([](const TextScreen& s) {
        return row_text(s, 3) == IntroductionText.lines[0];
    })) << "no introduction: "
        << screen.error << " / " << row_read(screen, 3);
    focus_window();
    ASSERT_TRUE(xtest_key(display, XK_space));
    ASSERT_TRUE(shows([](const TextScreen& s) {
        return countdown_shows(s) && bool(turn_screen_is(s, 1, 0));
    })) << turn_screen_is(screen, 1, 0).message();
    EXPECT_FALSE(program_wait(program, 0)) << "the game ended: " << file_text(errors);
    EXPECT_EQ(file_text(errors), "");
}

// The server killed while the game waits for a key at its introduction, while it waits at the
// first turn's prompt, and while a box waits for an answer on its own connection: each ends the
// game in order.
TEST_F(ServerFaults, TheServerGoneAtAKeyWaitThePromptOrABoxEndsTheGameInOrder) {
    auto introduction = [](const TextScreen& s) {
        return row_text(s, 3) == IntroductionText.lines[0];
    };
    {
        SCOPED_TRACE("at the introduction's key wait");
        start_with_transcript(EMPTY_STREETS_PATH, {}, introduction);
        ASSERT_FALSE(HasFatalFailure());
        kill_server_and_expect_orderly_end(IntroductionText.lines[0]);
        ASSERT_FALSE(HasFatalFailure());
        restart();
    }
    {
        SCOPED_TRACE("at the first turn's prompt");
        start_with_transcript(EMPTY_STREETS_PATH, {}, introduction);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(wait_until(
            [&] {
                return file_text(transcript).find(IntroductionText.lines[0]) != std::string::npos;
            },
            react_ms));
        ASSERT_TRUE(xtest_key(display, XK_space));
        ASSERT_TRUE(wait_screen(
            [](const TextScreen& s) { return countdown_shows(s) && moves_row(s) != 0; }, react_ms))
            << "no first turn";
        kill_server_and_expect_orderly_end(moves_counter(0));
        ASSERT_FALSE(HasFatalFailure());
    }
    // The box of a runtime error is the program thread's; a division by zero's is the fault
    // thread's, while the program thread is held in the fault and cannot stop: that thread ends
    // the process itself once the shutdown has not (after a quarter of a second).
    struct BoxCase {
        const char* raise;
        const char* caption;
        int within_ms;
    } boxes[] = {
        {"error", "Unhandled Error #9", 1000},
        {"divide", "Critical Error", 1000},
    };
    for (const BoxCase& c : boxes) {
        SCOPED_TRACE(std::string("with the box of \"") + c.caption + "\" open");
        restart();
        std::vector<std::string> args{"key", c.raise};
        if (std::string(c.raise) == "error") args.push_back("9");
        start_with_transcript(KEY_ECHO_PATH, args,
                              [](const TextScreen& s) { return row_text(s, 1) == "PRESS A KEY"; });
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(wait_until(
            [&] { return file_text(transcript).find("PRESS A KEY") != std::string::npos; },
            react_ms));
        ASSERT_TRUE(xtest_key(display, XK_space));
        Window box = xwin_find_by_title(display, c.caption, start_ms);
        ASSERT_NE(box, Window(None)) << "no box";
        WindowGeometry shown;
        ASSERT_TRUE(wait_until(
            [&] { return xwin_geometry(display, box, shown) && shown.map_state == IsViewable; },
            react_ms))
            << "the box is not on the screen";
        kill_server_and_expect_orderly_end("PRESS A KEY", c.within_ms);
        ASSERT_FALSE(HasFatalFailure());
    }
}

} // namespace
