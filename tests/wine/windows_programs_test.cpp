// The Windows build's programs, the game's .exe and key_echo.exe, run by wine on a private X server
// with real keys through XTest, and what their windows show read back as text, as the window tests
// do on Linux; and with --plain through pipes, as the plain text tests do. One X server and one
// wine server serve every test here: wine's desktop process keeps the display of the program that
// started its server, so the server starts and stops with the X server, in a wine prefix that no
// program without a display shares.
//
// The Windows build's tests run this program (a Linux one) and tell it where things are:
// ES_WINE_RUN (tools/wine-run.sh), ES_WINE_PREFIX (the prefix), ES_GAME_EXE and ES_KEY_ECHO_EXE.
//
// Under wine with no window manager a program's window is an X window of wine's own frame, and
// the 640x400 client area is a child window inside it; wine's windows take the keyboard when a
// window manager would give it to them (WM_TAKE_FOCUS). A message box is an X window titled with
// its caption.
#include <gtest/gtest.h> // before Xlib, whose None and Bool macros it cannot stand

#include "tests/plain/support/piped_program.h"
#include "tests/support/temp_file.h"
#include "tests/window/support/game_screens.h"
#include "tests/window/support/key_echo_log.h"
#include "tests/window/support/program_in_window.h"
#include "tests/window/support/screen_reader.h"
#include "tests/window/support/wait.h"
#include "tests/window/support/xclient.h"
#include "tests/window/support/xserver.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int start_ms = 30000; // the first start brings up the wine server and its services

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A setting the Windows build's tests give; empty when it is missing.
std::string setting(const char* name) {
    const char* value = getenv(name);
    return value != nullptr ? value : "";
}

// Runs tools/wine-run.sh with `args` and waits for it.
bool wine_run(const XServer& server, const std::vector<std::string>& args) {
    TestProgram run;
    if (!program_launch(run, server, setting("ES_WINE_RUN"), args)) return false;
    return program_wait(run, react_ms) && run.exited && run.exit_code == 0;
}

// One X server and one wine server serve the whole suite: each test borrows the suite's server
// and connection, and its TearDown leaves them running.
class WindowsPrograms : public ProgramInWindow {
  protected:
    static void SetUpTestSuite() {
        if (!xserver_start(suite_server)) return;
        suite_display = xclient_open(suite_server);
        // A server left by an earlier run would keep its own display.
        stop_wine_server();
    }

    static void TearDownTestSuite() {
        stop_wine_server();
        if (suite_display) XCloseDisplay(suite_display);
        suite_display = nullptr;
        xserver_stop(suite_server);
    }

    static void stop_wine_server() {
        if (suite_display) wine_run(suite_server, {setting("ES_WINE_PREFIX"), "--stop"});
    }

    WindowsPrograms() { poll_ms = 20; }

    void SetUp() override {
        server = suite_server;
        display = suite_display;
        for (const char* name : {"ES_WINE_RUN", "ES_WINE_PREFIX", "ES_GAME_EXE", "ES_KEY_ECHO_EXE"})
            ASSERT_FALSE(setting(name).empty()) << name << " is not set";
        ASSERT_NE(display, nullptr) << "no X server";
    }

    // The program's windows go with it, so that the next test finds its own.
    void TearDown() override {
        program_stop(program);
        wait_until([this] { return xwin_find_by_title(display, "Untitled", 0) == None; }, react_ms);
    }

    // Starts `exe` under wine with `args` and waits for its window and a picture of a text screen
    // in it; the window gets the keyboard. Check HasFatalFailure() after it.
    void launch(const std::string& exe, const std::vector<std::string>& args = {}) {
        std::vector<std::string> all = {setting("ES_WINE_PREFIX"), "--display", server.display,
                                        exe};
        all.insert(all.end(), args.begin(), args.end());
        start_program(setting("ES_WINE_RUN"), all);
        ASSERT_FALSE(HasFatalFailure());
        find_window(start_ms);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(wait_until(
            [&] {
                std::vector<Window> children = xwin_children(display, window);
                client = children.empty() ? None : children.back();
                return client != None;
            },
            start_ms))
            << "no client area in the window";
        ASSERT_TRUE(wait_screen([](const TextScreen&) { return true; }, start_ms))
            << "no picture of a text screen in the client area: " << screen.error;
        first_picture_ms = ms_since(launched);
        printf("%s: first picture %.0f ms after the start\n", exe.c_str(), first_picture_ms);
        xwin_give_focus(display, window);
    }

    // The game: leaves the introduction with a key and waits for the first turn at its prompt.
    void begin_play() {
        ASSERT_TRUE(xtest_key(display, XK_space));
        await_turn(1, 0);
    }

    static XServer suite_server;
    static Display* suite_display;
    double first_picture_ms = 0;
};

XServer WindowsPrograms::suite_server{};
Display* WindowsPrograms::suite_display = nullptr;

// The whole of a file, or nothing.
std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// ---- The game ------------------------------------------------------------------------------

// The introduction and the first turn read as on Linux; HELP and LOOK show their screens and come
// back to the turn; EXIT ends at "Press any key to continue", and a key then ends the process with
// exit code 0. A transcript keeps the screens as lines.
TEST_F(WindowsPrograms, TheGameReadsAsOnLinuxFromTheIntroductionToExit) {
    const std::string transcript = temp_file_path("wine_window_transcript", ".txt");
    launch(setting("ES_GAME_EXE"), {"--transcript", "Z:" + transcript});
    ASSERT_FALSE(HasFatalFailure());
    await_introduction(react_ms);
    ASSERT_FALSE(HasFatalFailure());
    RecordProperty("first_picture_ms", int(first_picture_ms));
    std::vector<std::string> introduction = {"", ""};
    for (const std::string& line : lines_of(IntroductionText)) introduction.push_back(line);
    EXPECT_TRUE(rows_are(screen, 1, introduction));
    EXPECT_TRUE(green_on_black(screen, 25));
    begin_play();
    ASSERT_FALSE(HasFatalFailure());

    command("help");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(wait_screen(help_screen_shows, react_ms)) << "no help screen";
    sleep_ms(settle_ms);
    ASSERT_TRUE(read_screen());
    EXPECT_TRUE(rows_are(screen, 1, printed_rows(HelpText)));
    // The first key ends the help screen's pause and is drained; the second leaves it.
    ASSERT_TRUE(xtest_key(display, XK_space));
    sleep_ms(settle_ms);
    ASSERT_TRUE(xtest_key(display, XK_space));
    await_turn(1, 1);
    ASSERT_FALSE(HasFatalFailure());

    command("look");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(wait_screen(look_screen_shows, react_ms)) << "no look screen";
    ASSERT_TRUE(xtest_key(display, XK_space));
    await_turn(1, 2);
    ASSERT_FALSE(HasFatalFailure());

    command("exit");
    ASSERT_FALSE(HasFatalFailure());
    press_to_end();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(turn_screen_is(screen, 1, 2, "EXIT", PRESS_ANY_KEY_TO_CONTINUE));
    std::string text = file_text(transcript);
    std::remove(transcript.c_str());
    for (const char* shown :
         {IntroductionText.lines[0], HelpText.lines[0], PRESS_ANY_KEY_TO_CONTINUE})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << " in:\n" << text;
}

// The window's close request (wine takes the window manager's WM_DELETE_WINDOW as the close box),
// Alt+F4 (the system's own close request on Windows) and Ctrl+Break each end the game in order
// with exit code 0; the window stays until then.
TEST_F(WindowsPrograms, ACloseRequestAltF4OrCtrlBreakEndsTheGameWithExitCode0) {
    enum Way { CLOSE_REQUEST, ALT_F4, CTRL_BREAK };
    for (Way way : {CLOSE_REQUEST, ALT_F4, CTRL_BREAK}) {
        SCOPED_TRACE(way == CLOSE_REQUEST ? "close request"
                     : way == ALT_F4      ? "Alt+F4"
                                          : "Ctrl+Break");
        launch(setting("ES_GAME_EXE"));
        ASSERT_FALSE(HasFatalFailure());
        begin_play();
        ASSERT_FALSE(HasFatalFailure());
        if (way == CTRL_BREAK)
            ASSERT_TRUE(xtest_key(display, XK_Pause, XTEST_CONTROL));
        else if (way == ALT_F4)
            ASSERT_TRUE(xtest_key(display, XK_F4, XTEST_ALT));
        else
            xwin_send_close_request(display, window);
        expect_end(0);
        TearDown();
    }
}

// A runtime error's box, over the window, waits for its answer: Yes goes on with the program, No
// ends it with exit code 0, OK on a critical error's box ends it with exit code 1. A close request
// or Ctrl+Break on the window meanwhile ends the program as No would, or with exit code 1 under a
// critical error's box (the one a division by zero shows included).
TEST_F(WindowsPrograms, AnErrorBoxIsAnsweredOrGivesWayToTheEnd) {
    enum Answer { YES, NO, OK, CLOSE_REQUEST, CTRL_BREAK };
    struct Case {
        const char* raise;
        const char* caption;
        Answer answer;
        int exit_code; // -1: the program goes on
    } cases[] = {
        {"error 9", "Unhandled Error #9", YES, -1},
        {"error 9", "Unhandled Error #9", NO, 0},
        {"error 305", "Critical Error #305", OK, 1},
        {"error 9", "Unhandled Error #9", CLOSE_REQUEST, 0},
        {"error 9", "Unhandled Error #9", CTRL_BREAK, 0},
        {"divide", "Critical Error", CLOSE_REQUEST, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.raise) + ", answer " + std::to_string(int(c.answer)));
        std::vector<std::string> args = {"key"};
        std::string raise = c.raise;
        size_t blank = raise.find(' ');
        args.push_back(raise.substr(0, blank));
        if (blank != std::string::npos) args.push_back(raise.substr(blank + 1));
        launch(setting("ES_KEY_ECHO_EXE"), args);
        ASSERT_FALSE(HasFatalFailure());
        // The box appears at a key, over a window that has the keyboard.
        ASSERT_TRUE(wait_screen(
            [](const TextScreen& s) { return row_text(s, 1).rfind("PRESS A KEY", 0) == 0; },
            react_ms));
        ASSERT_TRUE(xtest_key(display, XK_space));
        Window box = xwin_find_by_title(display, c.caption, react_ms);
        ASSERT_NE(box, Window(None)) << "no box";
        EXPECT_FALSE(program_wait(program, 300)) << "the box did not wait for an answer";
        switch (c.answer) {
        case YES:
        case NO:
        case OK:
            xwin_give_focus(display, box);
            sleep_ms(settle_ms);
            // The buttons' keys: Y and N in a box that asks Yes/No, Enter for OK.
            ASSERT_TRUE(xtest_key(display, c.answer == YES  ? XK_y
                                           : c.answer == NO ? XK_n
                                                            : XK_Return));
            break;
        case CLOSE_REQUEST: xwin_send_close_request(display, window); break;
        case CTRL_BREAK:
            xwin_give_focus(display, window);
            sleep_ms(settle_ms);
            ASSERT_TRUE(xtest_key(display, XK_Pause, XTEST_CONTROL));
            break;
        }
        if (c.exit_code >= 0) {
            expect_end(c.exit_code);
        } else {
            // The program goes on and echoes keys again; the close request then ends it.
            EXPECT_TRUE(wait_until(
                [&] { return xwin_find_by_title(display, c.caption, 0) == None; }, react_ms))
                << "the box stays";
            EXPECT_FALSE(program_wait(program, 300)) << "the program ended at Yes";
            xwin_send_close_request(display, window);
            expect_end(0);
        }
        EXPECT_EQ(xwin_find_by_title(display, c.caption, 0), Window(None));
        TearDown();
    }
}

// The frame has no sizing border and one size: wine tells X so, the size hints at one size and
// the frame's functions without resizing.
TEST_F(WindowsPrograms, TheGamesFrameHasOneSizeAndNoSizingBorder) {
    launch(setting("ES_GAME_EXE"));
    ASSERT_FALSE(HasFatalFailure());
    WindowGeometry area;
    ASSERT_TRUE(xwin_geometry(display, client, area));
    EXPECT_EQ(area.width, 640);
    EXPECT_EQ(area.height, 400);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(display, window, &hints, &supplied));
    EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
    EXPECT_EQ(hints.min_width, hints.max_width);
    EXPECT_EQ(hints.min_height, hints.max_height);
    constexpr unsigned long MWM_FUNC_RESIZE = 2;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    ASSERT_EQ(XGetWindowProperty(display, window, motif, 0, 5, False, AnyPropertyType, &type,
                                 &format, &count, &after, &data),
              Success);
    ASSERT_TRUE(data != nullptr && format == 32 && count >= 2);
    unsigned long functions = reinterpret_cast<unsigned long*>(data)[1];
    XFree(data);
    EXPECT_EQ(functions & MWM_FUNC_RESIZE, 0u) << "the frame can be resized";
}

// ---- Keys ----------------------------------------------------------------------------------

// On Windows the toolkit's own key callbacks and the keys taken with Ctrl deliver what the
// keyboard's tables were written for, as the X11 layer does: every key of the table reaches both
// queues alike.
TEST_F(WindowsPrograms, EveryKeyReachesBothQueuesAsTheTablesSay) {

    launch(setting("ES_KEY_ECHO_EXE"));
    ASSERT_FALSE(HasFatalFailure());
    EchoPosition at;
    for (const KeyRow& row : KeyRows) {
        // On Windows Alt+F4 is the system's close request (the test of the close above).
        if (std::string(row.name) == "Alt+F4") continue;
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(xtest_key(display, row.keysym, row.modifiers));
        EXPECT_TRUE(
            logged(at, inkey_entries(row.inkeys), hits_with_modifiers(row.modifiers, row.hits)));
    }
}

// ---- Plain text ----------------------------------------------------------------------------

// --plain with the standard streams redirected to pipes, as a script plays it: the screens as
// lines, a line for each wait, the end of input as the orderly end, a transcript that holds what
// standard output got; a runtime error's box as lines. --terminal says it is not available and
// ends with exit code 2.
TEST_F(WindowsPrograms, PlainTextPlaysThroughPipes) {
    auto start = [&](PipedProgram& program, const std::string& exe,
                     const std::vector<std::string>& args) {
        std::vector<std::string> argv = {setting("ES_WINE_RUN"), setting("ES_WINE_PREFIX"),
                                         "--display", server.display, exe};
        argv.insert(argv.end(), args.begin(), args.end());
        return piped_launch(program, argv);
    };
    PipedProgram game{};
    const std::string transcript = temp_file_path("wine_plain_transcript", ".txt");
    ASSERT_TRUE(
        start(game, setting("ES_GAME_EXE"), {"--plain", "--transcript", "Z:" + transcript}));
    ASSERT_TRUE(piped_write(game, "\nlook\n\nquit\n"));
    EXPECT_TRUE(piped_read_until_text(game, "Press any key to continue\n", start_ms)) << game.out;
    for (const char* shown : {IntroductionText.lines[0], "Moves: 0", "Moves: 1",
                              world_exit_phrase(WORLD_START_LOCATION), "> QUIT"})
        EXPECT_NE(game.out.find(shown), std::string::npos) << shown << " in:\n" << game.out;
    piped_close_input(game);
    EXPECT_TRUE(piped_wait(game, react_ms)) << "the end of input ends the game";
    EXPECT_EQ(game.exit_code, 0);
    EXPECT_EQ(file_text(transcript), game.out);
    std::remove(transcript.c_str());
    piped_stop(game);

    PipedProgram echo{};
    ASSERT_TRUE(start(echo, setting("ES_KEY_ECHO_EXE"), {"--plain", "error", "9"}));
    EXPECT_TRUE(
        piped_read_until_text(echo, "Subscript out of range\nContinue?\n[Yes] [No]\n", start_ms))
        << echo.out;
    ASSERT_TRUE(piped_write(echo, "n\n"));
    EXPECT_TRUE(piped_wait(echo, react_ms)) << "No ends the program";
    EXPECT_EQ(echo.exit_code, 0);
    piped_stop(echo);

    PipedProgram terminal{};
    ASSERT_TRUE(start(terminal, setting("ES_GAME_EXE"), {"--terminal"}));
    EXPECT_TRUE(piped_wait(terminal, start_ms));
    EXPECT_EQ(terminal.exit_code, 2);
    piped_stop(terminal);
}

} // namespace
