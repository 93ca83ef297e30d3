// The fixture of the real-window tests, on Linux and under wine: a private X server and the
// test's connection to it, a program started on it, its window, the text screen read from the
// window's picture, and the steps every such test takes: waiting for a screen, typing a command,
// following the program to its end, reading key_echo's log. A test derived from it starts what it
// needs; TearDown stops whatever was started. Include it after <gtest/gtest.h> (it includes
// xclient.h).
#pragma once

#include "game/texts.h"
#include "tests/window/support/game_screens.h"
#include "tests/window/support/key_echo_log.h"
#include "tests/window/support/screen_reader.h"
#include "tests/window/support/wait.h"
#include "tests/window/support/xclient.h"
#include "tests/window/support/xserver.h"

#include <chrono>
#include <string>
#include <vector>

inline constexpr int react_ms = 10000; // a key's effect, the next turn, the end of the process
inline constexpr int settle_ms = 200;  // long enough for a screen that should stay to have gone

class ProgramInWindow : public ::testing::Test {
  protected:
    using Clock = std::chrono::steady_clock;

    void TearDown() override {
        program_stop(program);
        if (display) XCloseDisplay(display);
        xserver_stop(server);
    }

    // Starts a private server, with openbox when asked, and opens the test's connection to it.
    // Check HasFatalFailure() after it.
    void start_server(bool window_manager = false) {
        ASSERT_TRUE(xserver_start(server));
        if (window_manager) {
            ASSERT_TRUE(xserver_start_window_manager(server));
        }
        display = xclient_open(server);
        ASSERT_NE(display, nullptr);
    }

    // Stops the program, the connection and the server, so that the next case starts afresh.
    void restart() {
        TearDown();
        display = nullptr;
        program = TestProgram{};
        server = XServer{};
        window = client = None;
    }

    // Starts `path` on the server (program_launch); `launched` is the moment just before. Check
    // HasFatalFailure() after it.
    void start_program(const std::string& path, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment = {}) {
        launched = Clock::now();
        ASSERT_TRUE(program_launch(program, server, path, args, environment));
    }

    // Waits at most timeout_ms for the program's window; the screen is read from the window
    // itself until `client` names another. Check HasFatalFailure() after it.
    void find_window(int timeout_ms) {
        window = xwin_find_by_title(display, "Untitled", timeout_ms);
        ASSERT_NE(window, Window(None)) << "no window";
        client = window;
    }

    // Gives the window the input focus, as the tests on Linux do without a window manager.
    void focus_window() {
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
    }

    // Waits until the client area shows the 640x400 frame at a whole-number scale and reads as a
    // text screen for which `ready` holds; `screen` is the last one read.
    template <typename Ready> bool wait_screen(Ready ready, int timeout_ms) {
        return screen_wait(display, client, screen, ready, timeout_ms, poll_ms);
    }

    // Reads the window as it is now, once it shows a complete picture.
    bool read_screen() {
        return wait_screen([](const TextScreen&) { return true; }, react_ms);
    }

    // ---- The game ------------------------------------------------------------------------------

    // Waits for the first row of the introduction on row 3.
    void await_introduction(int timeout_ms) {
        ASSERT_TRUE(wait_screen(
            [](const TextScreen& s) { return row_text(s, 3) == IntroductionText.lines[0]; },
            timeout_ms))
            << "no introduction: " << screen.error << " / " << row_text(screen, 3);
    }

    // Types a command and Enter at the prompt.
    void command(const std::string& text) {
        ASSERT_TRUE(wait_screen(countdown_shows, react_ms)) << "no prompt";
        ASSERT_TRUE(xtest_type(display, text + "\n"));
    }

    // Waits for the turn screen of `location` after `moves` moves with `typed` at its prompt.
    void await_turn(int location, int moves, const std::string& typed = "") {
        ASSERT_TRUE(wait_screen(
            [&](const TextScreen& s) { return turn_screen_is(s, location, moves, typed); },
            react_ms))
            << turn_screen_is(screen, location, moves, typed).message();
    }

    // Waits for the runtime's last line on row 25, presses a key once it has settled and expects
    // the process to end with exit code 0.
    void press_to_end() {
        ASSERT_TRUE(wait_screen(
            [](const TextScreen& s) { return row_text(s, 25) == PRESS_ANY_KEY_TO_CONTINUE; },
            react_ms))
            << "row 25 reads \"" << row_text(screen, 25) << "\"";
        ASSERT_TRUE(press_until_ended(display, program, react_ms)) << "still running";
        EXPECT_TRUE(program.exited) << "signal " << program.signal;
        EXPECT_EQ(program.exit_code, 0);
    }

    // Waits at most react_ms for the process to end, and expects `code`.
    void expect_end(int code) {
        ASSERT_TRUE(program_wait(program, react_ms)) << "still running";
        EXPECT_TRUE(program.exited) << "signal " << program.signal;
        EXPECT_EQ(program.exit_code, code);
    }

    // ---- key_echo ------------------------------------------------------------------------------

    // Waits until key_echo's new entries since `at` read `inkeys` and `hits` (echo_logged).
    testing::AssertionResult logged(EchoPosition& at, const std::vector<std::string>& inkeys,
                                    const std::vector<std::string>& hits) {
        auto wait = [this](auto ready, int timeout_ms) { return wait_screen(ready, timeout_ms); };
        return echo_logged(wait, screen, at, inkeys, hits, react_ms);
    }

    XServer server{};
    Display* display = nullptr;
    TestProgram program{};
    Window window = None; // the program's window: its title, the focus, the close request
    Window client = None; // where its picture is read: the window, or wine's client area in it
    TextScreen screen{};
    int poll_ms = 10; // between two readings of the window
    Clock::time_point launched;
};
