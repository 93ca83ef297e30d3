// The game window on a private X server: the key_echo program runs the real runtime, XTest types
// real keys, and the tests read what the window shows back as text and colours.
#include <gtest/gtest.h> // before Xlib, whose None and Bool macros it cannot stand

#include "tests/window/programs/churn_pattern.h"
#include "tests/window/programs/screen_pattern.h"
#include "tests/window/support/key_echo_log.h"
#include "tests/window/support/program_in_window.h"
#include "tests/window/support/screen_reader.h"
#include "tests/window/support/wait.h"
#include "tests/window/support/xclient.h"
#include "tests/window/support/xserver.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int start_ms = 10000; // a window and its first picture (slow under the sanitizers)
constexpr int churn_ms = 60000; // the churn's four seconds, on a loaded machine under sanitizers

class RuntimeWindow : public ProgramInWindow {
  protected:
    RuntimeWindow() { poll_ms = 20; }

    // A private server, with openbox when asked and `resources` loaded, and key_echo on it with
    // `args`, shown in its window with the focus. Check HasFatalFailure() after it.
    void start(bool window_manager, const std::vector<std::string>& args,
               const std::string& resources = "", const std::vector<std::string>& env = {}) {
        start_server(window_manager);
        ASSERT_FALSE(HasFatalFailure());
        if (!resources.empty()) xclient_set_resources(display, resources);
        start_program(KEY_ECHO_PATH, args, env);
        ASSERT_FALSE(HasFatalFailure());
        find_window(start_ms);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(wait_screen([](const TextScreen&) { return true; }, start_ms))
            << "no picture of a text screen in the client area";
        focus_window();
        // The server repeats a key held for 660 ms, which a loaded machine can stretch a press
        // and its release apart to: no repeats, but where a test holds a key on purpose.
        XAutoRepeatOff(display);
        XSync(display, False);
    }

    // key_echo with `args` in its window on a private server named with -display, while DISPLAY
    // names a display that does not answer. Check HasFatalFailure() after it.
    void start_on_named_display(std::vector<std::string> args) {
        start_server(false);
        ASSERT_FALSE(HasFatalFailure());
        args.insert(args.end(), {"-display", server.display});
        start_program(KEY_ECHO_PATH, args, {"DISPLAY=:9999"});
        ASSERT_FALSE(HasFatalFailure());
        find_window(start_ms);
    }

    // Runs another program on the server (wmctrl) and waits for it.
    void run(const std::string& path, const std::vector<std::string>& args) {
        TestProgram tool;
        ASSERT_TRUE(program_launch(tool, server, path, args));
        ASSERT_TRUE(program_wait(tool, react_ms));
        ASSERT_TRUE(tool.exited && tool.exit_code == 0) << path << " failed";
    }

    bool viewable() {
        WindowGeometry geometry;
        return xwin_geometry(display, window, geometry) && geometry.map_state == IsViewable;
    }
};

// What key_echo logged, from row 3 down: the key_inkey column or the key_hit column.
std::vector<std::string> echo_log(const TextScreen& screen, bool hits) {
    std::vector<std::string> log;
    for (int row = 3; row <= 24; ++row) {
        std::string text = hits ? row_text(screen, row, 41, 78) : row_text(screen, row, 1, 38);
        if (text.empty()) break;
        log.push_back(text);
    }
    return log;
}

// Where the cells of `screen` differ from `expected` (80 x 25, row by row), the first ten of
// them: "" when nowhere.
std::string cell_differences(const TextScreen& screen, const std::vector<ScreenCell>& expected) {
    std::string differences;
    int count = 0;
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            const ScreenCell& want = expected[size_t(row - 1) * 80 + size_t(col - 1)];
            const ScreenCell& got = screen_cell(screen, row, col);
            bool differs =
                got.character != want.character || got.fg != want.fg || got.bg != want.bg;
            if (differs && ++count <= 10)
                differences += "row " + std::to_string(row) + ", column " + std::to_string(col) +
                               ": " + std::to_string(got.character) + " in " +
                               std::to_string(got.fg) + " on " + std::to_string(got.bg) +
                               ", want " + std::to_string(want.character) + " in " +
                               std::to_string(want.fg) + " on " + std::to_string(want.bg) + "\n";
        }
    return differences;
}

// A cell as the screen reader gives it: one colour alone reads as a blank on that colour.
ScreenCell read_as(uint8_t character, int fg, int bg) {
    uint8_t c = screen_canonical(character);
    return c == 32 || fg == bg ? ScreenCell{32, -1, fg == bg ? fg : bg} : ScreenCell{c, fg, bg};
}

TEST_F(RuntimeWindow, ShowsThePageCellForCellInAnUntitled640x400Window) {
    start(false, {"pattern"});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(wait_screen(
        [](const TextScreen& s) { return screen_text(s, 22, 73, 80) == "RIGHTEND"; }, react_ms));
    EXPECT_EQ(xwin_title(display, window), "Untitled");
    // The class by which desktops match the window with the game's menu entry.
    XClassHint class_hint{};
    ASSERT_TRUE(XGetClassHint(display, window, &class_hint));
    EXPECT_STREQ(class_hint.res_name, "empty-streets");
    EXPECT_STREQ(class_hint.res_class, "EmptyStreets");
    XFree(class_hint.res_name);
    XFree(class_hint.res_class);

    std::vector<ScreenCell> expected(80 * 25, ScreenCell{32, -1, 0});
    for (const PatternText& p : screen_pattern())
        for (size_t i = 0; i < p.text.size(); ++i) {
            uint8_t c = screen_canonical(uint8_t(p.text[i]));
            bool blank = c == 32 || p.fg == p.bg; // one colour: no glyph to see
            expected[size_t(p.row - 1) * 80 + size_t(p.col - 1) + i] =
                blank ? ScreenCell{32, -1, p.fg == p.bg ? p.fg : p.bg} : ScreenCell{c, p.fg, p.bg};
        }
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            const ScreenCell& want = expected[size_t(row - 1) * 80 + size_t(col - 1)];
            const ScreenCell& got = screen_cell(screen, row, col);
            EXPECT_TRUE(got.character == want.character && got.fg == want.fg && got.bg == want.bg)
                << "row " << row << ", column " << col << ": " << int(got.character) << " in "
                << got.fg << " on " << got.bg << ", want " << int(want.character) << " in "
                << want.fg << " on " << want.bg;
        }
}

TEST_F(RuntimeWindow, TypedKeysReachBothQueues) {
    start(false, {});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(xtest_key(display, XK_a));
    ASSERT_TRUE(xtest_key(display, XK_a, XTEST_SHIFT));
    ASSERT_TRUE(xtest_key(display, XK_Up));
    ASSERT_TRUE(xtest_key(display, XK_F1, XTEST_SHIFT));
    ASSERT_TRUE(xtest_key(display, XK_Return));

    const std::vector<std::string> inkeys = {"I 97", "I 65", "I 0,72", "I 0,84", "I 13"};
    const std::vector<std::string> hits = {
        "H 97",     "H -97",    "H 100304", "H 65",     "H -65",     "H -100304", "H 18432",
        "H -18432", "H 100304", "H 15104",  "H -15104", "H -100304", "H 13",      "H -13",
    };
    wait_screen([&](const TextScreen& s) { return echo_log(s, true).size() >= hits.size(); },
                react_ms);
    EXPECT_EQ(echo_log(screen, false), inkeys);
    EXPECT_EQ(echo_log(screen, true), hits);
}

// ---- Every key as the keyboard's tables expect it ---------------------------------------------

TEST_F(RuntimeWindow, EveryKeyReachesBothQueuesAsTheTablesSay) {
    start(false, {});
    ASSERT_FALSE(HasFatalFailure());
    EchoPosition at;
    for (const KeyRow& row : KeyRows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(xtest_key(display, row.keysym, row.modifiers));
        EXPECT_TRUE(
            logged(at, inkey_entries(row.inkeys), hits_with_modifiers(row.modifiers, row.hits)));
    }
}

// Caps Lock makes letters capitals but is no Shift: Ctrl+A is still the letter a for key_hit.
TEST_F(RuntimeWindow, CapsLockMakesCapitalsButLeavesCtrlLettersAlone) {
    start(false, {});
    ASSERT_FALSE(HasFatalFailure());
    EchoPosition at;
    ASSERT_TRUE(xtest_key(display, XK_Caps_Lock));
    ASSERT_TRUE(logged(at, {}, {"H 100301"})) << "Caps Lock on";
    const KeyRow rows[] = {
        {"a", XK_a, 0, {"65"}, {65, -65}},
        {"Shift+a", XK_a, XTEST_SHIFT, {"97"}, {97, -97}},
        {"Ctrl+a", XK_a, XTEST_CONTROL, {"1"}, {97, -97}},
        {"1", XK_1, 0, {"49"}, {49, -49}},
    };
    for (const KeyRow& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(xtest_key(display, row.keysym, row.modifiers));
        EXPECT_TRUE(
            logged(at, inkey_entries(row.inkeys), hits_with_modifiers(row.modifiers, row.hits)));
    }
    ASSERT_TRUE(xtest_key(display, XK_Caps_Lock));
    EXPECT_TRUE(logged(at, {}, {"H -100301"})) << "Caps Lock off";
}

// The lock keys are followed on the display the window opens on: the one named with -display,
// whatever DISPLAY says. The window has no focus, so the change can reach the game only through
// the lock state it reads from the server.
TEST_F(RuntimeWindow, LockKeysAreFollowedOnTheDisplayNamedOnTheCommandLine) {
    start_on_named_display({});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(wait_screen([](const TextScreen&) { return true; }, start_ms));
    XSetInputFocus(display, None, RevertToNone, CurrentTime);
    XSync(display, False);
    EchoPosition at;
    ASSERT_TRUE(xtest_key(display, XK_Caps_Lock));
    EXPECT_TRUE(logged(at, {}, {"H 100301"})) << "Caps Lock on";
    ASSERT_TRUE(xtest_key(display, XK_Caps_Lock));
    EXPECT_TRUE(logged(at, {}, {"H -100301"})) << "Caps Lock off";
}

// A runtime error's box opens on the display named with -display too, over the window.
TEST_F(RuntimeWindow, AnErrorBoxOpensOnTheDisplayNamedOnTheCommandLine) {
    start_on_named_display({"error", "9"});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NE(xwin_find_by_title(display, "Unhandled Error #9", start_ms), Window(None));
}

// The server repeats a key held down; each repeat is a press in both queues, and the key goes up
// once. A modifier held as long is one press.
TEST_F(RuntimeWindow, AHeldKeyRepeatsAsPressesAndIsReleasedOnce) {
    start(false, {});
    ASSERT_FALSE(HasFatalFailure());
    XAutoRepeatOn(display);
    XSync(display, False);
    ASSERT_TRUE(xtest_key_down(display, XK_Shift_L));
    sleep_ms(1000);
    ASSERT_TRUE(xtest_key_down(display, XK_x));
    sleep_ms(1200); // the server starts repeating after 660 ms, then every 40 ms
    ASSERT_TRUE(xtest_key_up(display, XK_x));
    ASSERT_TRUE(xtest_key_up(display, XK_Shift_L));
    ASSERT_TRUE(wait_screen(
        [](const TextScreen& s) {
            std::vector<std::string> hits = log_since(s, true, 0);
            return !hits.empty() && hits.back() == "H -100304";
        },
        react_ms))
        << joined(log_since(screen, true, 0));
    sleep_ms(100);
    ASSERT_TRUE(wait_screen([](const TextScreen&) { return true; }, react_ms));
    std::vector<std::string> inkeys = log_since(screen, false, 0);
    std::vector<std::string> hits = log_since(screen, true, 0);
    ASSERT_GE(inkeys.size(), 4u) << "no repeats: " << joined(hits);
    EXPECT_EQ(inkeys, std::vector<std::string>(inkeys.size(), "I 88"));
    std::vector<std::string> expected = {"H 100304"};
    expected.insert(expected.end(), inkeys.size(), "H 88");
    expected.insert(expected.end(), {"H -88", "H -100304"});
    EXPECT_EQ(hits, expected);
}

// Another layout, set while the program runs: the keys give that layout's characters (Latin-1
// bytes), AltGr is its level shift and no Ctrl or Alt, and a dead key gives nothing by itself.
// The keys are pressed by their key codes, found on the US layout before the change.
TEST_F(RuntimeWindow, AnotherLayoutGivesItsOwnCharacters) {
    start(false, {});
    ASSERT_FALSE(HasFatalFailure());
    auto code = [&](unsigned long keysym) { return unsigned(XKeysymToKeycode(display, keysym)); };
    const unsigned shift = code(XK_Shift_L), ctrl = code(XK_Control_L), altgr = code(XK_Alt_R);
    struct LayoutRow {
        const char* name;
        std::vector<unsigned> keys; // pressed in order, released in the reverse order
        std::vector<std::string> inkeys;
        std::vector<std::string> hits;
    };
    const std::vector<LayoutRow> rows = {
        {"z where US has y", {code(XK_y)}, {"I 122"}, {"H 122", "H -122"}},
        {"y where US has z", {code(XK_z)}, {"I 121"}, {"H 121", "H -121"}},
        {"o umlaut", {code(XK_semicolon)}, {"I 246"}, {"H 246", "H -246"}},
        {"capital a umlaut",
         {shift, code(XK_apostrophe)},
         {"I 196"},
         {"H 100304", "H 196", "H -196", "H -100304"}},
        {"sharp s", {code(XK_minus)}, {"I 223"}, {"H 223", "H -223"}},
        {"Shift+2 is a double quote",
         {shift, code(XK_2)},
         {"I 34"},
         {"H 100304", "H 34", "H -34", "H -100304"}},
        {"Shift+3 is a section sign",
         {shift, code(XK_3)},
         {"I 167"},
         {"H 100304", "H 167", "H -167", "H -100304"}},
        {"AltGr+q is an at sign", {altgr, code(XK_q)}, {"I 64"}, {"H 64", "H -64"}},
        {"Ctrl+z where US has y",
         {ctrl, code(XK_y)},
         {"I 26"},
         {"H 100306", "H 122", "H -122", "H -100306"}},
        {"a dead key gives nothing", {code(XK_equal)}, {}, {}},
        {"e after it is e", {code(XK_e)}, {"I 101"}, {"H 101", "H -101"}},
    };
    run("setxkbmap", {"de"});
    ASSERT_FALSE(HasFatalFailure());
    EchoPosition at;
    for (const LayoutRow& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(xtest_chord(display, row.keys));
        EXPECT_TRUE(logged(at, row.inkeys, row.hits));
    }
}

// The pixels of the window's client area.
std::vector<uint32_t> picture(Display* display, Window window) {
    WindowCapture capture;
    xwin_capture(display, window, capture);
    return capture.pixels;
}

// While paused the program stands still, and the window keeps its picture although the display
// side goes on composing frames for the blinking cursor. The next key ends the pause.
TEST_F(RuntimeWindow, PauseFreezesThePictureUntilTheNextKey) {
    start(false, {});
    ASSERT_FALSE(HasFatalFailure());
    std::string count = screen_text(screen, 1, 60, 71);
    ASSERT_TRUE(wait_screen([&](const TextScreen& s) { return screen_text(s, 1, 60, 71) != count; },
                            react_ms))
        << "the counter runs";
    int cursor_bg = screen_cell(screen, 1, 80).bg;
    ASSERT_TRUE(wait_screen(
        [&](const TextScreen& s) { return screen_cell(s, 1, 80).bg != cursor_bg; }, react_ms))
        << "the cursor blinks";

    ASSERT_TRUE(xtest_key(display, XK_Pause));
    sleep_ms(100);
    std::vector<uint32_t> frozen = picture(display, window);
    ASSERT_FALSE(frozen.empty());
    for (int look = 0; look < 8; ++look) { // three blink phases of the cursor, seven counts
        sleep_ms(100);
        ASSERT_EQ(picture(display, window), frozen) << "the picture changed after " << look;
    }

    ASSERT_TRUE(xtest_key(display, XK_x));
    count = screen_text(screen, 1, 60, 71);
    EXPECT_TRUE(wait_screen([&](const TextScreen& s) { return screen_text(s, 1, 60, 71) != count; },
                            react_ms))
        << "the next key ends the pause";
    // Neither the Pause press nor the press that ended the pause is queued; their releases are.
    // (Waited for until two codes show: any code queued before them would show among them.)
    wait_screen([](const TextScreen& s) { return echo_log(s, true).size() >= 2; }, react_ms);
    EXPECT_EQ(echo_log(screen, false), std::vector<std::string>{});
    EXPECT_EQ(echo_log(screen, true), (std::vector<std::string>{"H -100019", "H -120"}));
}

TEST_F(RuntimeWindow, CtrlBreakEndsTheProcessWithExitCode0) {
    start(false, {});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(xtest_key(display, XK_Pause, XTEST_CONTROL));
    ASSERT_TRUE(program_wait(program, react_ms)) << "still running";
    EXPECT_TRUE(program.exited);
    EXPECT_EQ(program.exit_code, 0);
}

// The close request keeps the window: it stays on the screen while a long statement delays the
// orderly end, which then ends the process with exit code 0. Without a window manager the test
// sends the request itself; under openbox wmctrl asks the window manager to close the window.
TEST_F(RuntimeWindow, CloseRequestEndsTheProcessWithExitCode0AndKeepsTheWindowUntilThen) {
    for (bool window_manager : {false, true}) {
        SCOPED_TRACE(window_manager ? "under openbox" : "without a window manager");
        start(window_manager, {});
        ASSERT_FALSE(HasFatalFailure());
        auto held_from = std::chrono::steady_clock::now();
        ASSERT_TRUE(xtest_key(display, XK_s, XTEST_SHIFT)); // holds the program for 1.5 s
        ASSERT_TRUE(wait_screen([](const TextScreen& s) { return echo_log(s, false).size() == 1; },
                                react_ms));
        if (window_manager)
            run("wmctrl", {"-c", "Untitled"});
        else
            xwin_send_close_request(display, window);
        long long mapped_samples = 0;
        bool ended = wait_until(
            [&] {
                if (program_wait(program, 0)) return true;
                if (!viewable()) {
                    // The process may have ended just after the look above: the server then
                    // takes the window away with its connection.
                    EXPECT_TRUE(program_wait(program, 500))
                        << "the window went before the process ended";
                    return true;
                }
                ++mapped_samples;
                return false;
            },
            react_ms, 20);
        ASSERT_TRUE(ended) << "still running";
        double held_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - held_from)
                .count();
        EXPECT_GE(held_ms, 1500) << "the process ended before the long statement did";
        EXPECT_GT(mapped_samples, 0) << "the window went at the request";
        EXPECT_TRUE(program.exited);
        EXPECT_EQ(program.exit_code, 0);
        restart();
    }
}

// A runtime error's box over the window does not hold back the end: the window's close request or
// Ctrl+Break on the window closes the box and ends the process, as No would for a box that asks
// Yes/No (exit code 0) and with exit code 1 for a critical error's box, the one a division by
// zero shows included.
TEST_F(RuntimeWindow, AnErrorBoxGivesWayToACloseRequestOrCtrlBreakOnTheWindow) {
    struct Case {
        const char* raise;
        const char* caption;
        int exit_code;
    } cases[] = {
        {"error 9", "Unhandled Error #9", 0},
        {"error 305", "Critical Error #305", 1},
        {"divide", "Critical Error", 1},
    };
    for (const Case& c : cases)
        for (bool ctrl_break : {false, true}) {
            SCOPED_TRACE(std::string(c.raise) + (ctrl_break ? ", Ctrl+Break" : ", close request"));
            std::string raise = c.raise;
            std::vector<std::string> args;
            for (size_t at = 0; at != std::string::npos;) {
                size_t blank = raise.find(' ', at);
                args.push_back(raise.substr(at, blank == std::string::npos ? blank : blank - at));
                at = blank == std::string::npos ? blank : blank + 1;
            }
            start(false, args);
            ASSERT_FALSE(HasFatalFailure());
            Window box = xwin_find_by_title(display, c.caption, start_ms);
            ASSERT_NE(box, Window(None)) << "no box";
            WindowGeometry shown;
            ASSERT_TRUE(wait_until(
                [&] { return xwin_geometry(display, box, shown) && shown.map_state == IsViewable; },
                react_ms))
                << "the box is not on the screen";
            EXPECT_FALSE(program_wait(program, 300)) << "the box did not wait for an answer";

            auto requested = std::chrono::steady_clock::now();
            if (ctrl_break) {
                XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
                XSync(display, False);
                requested = std::chrono::steady_clock::now();
                ASSERT_TRUE(xtest_key(display, XK_Pause, XTEST_CONTROL));
            } else {
                xwin_send_close_request(display, window);
            }
            ASSERT_TRUE(program_wait(program, react_ms)) << "the box held the end back";
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                  requested)
                            .count();
            printf("%s: ended %.0f ms after the request\n", c.raise, ms);
            EXPECT_TRUE(program.exited) << "signal " << program.signal;
            EXPECT_EQ(program.exit_code, c.exit_code);
            EXPECT_EQ(xwin_find_by_title(display, c.caption, 0), Window(None));
            restart();
        }
}

TEST_F(RuntimeWindow, MaximisingUnderTheWindowManagerKeeps640x400) {
    start(true, {"pattern"});
    ASSERT_FALSE(HasFatalFailure());
    run("wmctrl", {"-r", "Untitled", "-b", "add,maximized_vert,maximized_horz"});
    sleep_ms(500);
    WindowGeometry geometry;
    ASSERT_TRUE(xwin_geometry(display, window, geometry));
    EXPECT_EQ(geometry.width, 640);
    EXPECT_EQ(geometry.height, 400);
    EXPECT_TRUE(wait_screen(
        [](const TextScreen& s) { return screen_text(s, 1, 1, 7) == "PATTERN"; }, react_ms))
        << screen.error << " / " << screen_text(screen, 1, 1, 7);
}

} // namespace

// The window copies only what changed to the screen: after 120 passes of changing cells, colours,
// rubbed-out stretches and a moving cursor, each presented at once, the window shows the page the
// churn left, cell for cell, with no cell left from an earlier picture; at scale 2 as well, and
// the same when every frame is drawn whole.
TEST_F(RuntimeWindow, AfterManyPartialPresentsTheWindowShowsThePageCellForCell) {
    std::vector<ScreenCell> expected;
    for (const ChurnCell& cell : churn_final_page())
        expected.push_back(read_as(uint8_t(cell.character), cell.fg, cell.bg));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> env;
        int scale;
    };
    const Case cases[] = {
        {"changes copied", {"churn"}, {}, 1},
        {"changes copied at scale 2", {"--scale", "2", "churn"}, {}, 2},
        {"whole frames", {"churn"}, {"EMPTY_STREETS_WHOLE_FRAMES=1"}, 1},
        {"the GL's picture, changes copied", {"churn"}, {"EMPTY_STREETS_GL_PICTURE=1"}, 1},
        {"the GL's picture at scale 2",
         {"--scale", "2", "churn"},
         {"EMPTY_STREETS_GL_PICTURE=1"},
         2},
        {"the GL's picture, whole frames",
         {"churn"},
         {"EMPTY_STREETS_GL_PICTURE=1", "EMPTY_STREETS_WHOLE_FRAMES=1"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(false, c.args, "", c.env);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(wait_screen(
            [](const TextScreen& s) { return screen_text(s, 1, 1, 10) == CHURN_DONE; }, churn_ms))
            << screen.error << " / " << screen_text(screen, 1, 1, 80);
        sleep_ms(100); // the last frames reach the window
        ASSERT_TRUE(wait_screen([](const TextScreen&) { return true; }, react_ms));
        EXPECT_EQ(cell_differences(screen, expected), "");
        WindowCapture capture;
        ASSERT_TRUE(xwin_capture(display, window, capture));
        EXPECT_EQ(capture_frame_scale(capture), c.scale);
        restart();
    }
}

// The scale: from the desktop's Xft.dpi (dpi / 96 rounded down), unless the program was asked for
// one, and either way reduced while the window would not fit the 1280x1024 screen. At scale 2 the
// window is 1280x800 and every pixel of the 1x picture is a 2x2 block of one colour.
TEST_F(RuntimeWindow, ScalesByTheDesktopDensityInWholePixelBlocks) {
    struct Case {
        const char* resources;
        std::vector<std::string> args;
        int scale;
    };
    const Case cases[] = {
        {"", {"pattern"}, 1},
        {"Xft.dpi: 96\n", {"pattern"}, 1},
        {"Xft.dpi: 192\n", {"pattern"}, 2},
        {"Xft.dpi: 288\n", {"pattern"}, 2},                 // 3 would not fit 1024 rows
        {"Xft.dpi: 192\n", {"--scale", "1", "pattern"}, 1}, // asked for: the resource yields
        {"Xft.dpi: 150\n", {"pattern"}, 1},                 // rounded down
        {"", {"--scale", "3", "pattern"}, 2},               // asked for, reduced to fit
    };
    std::vector<uint32_t> unscaled_picture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resources);
        start(false, c.args, c.resources);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(wait_screen(
            [](const TextScreen& s) { return screen_text(s, 22, 73, 80) == "RIGHTEND"; },
            react_ms));
        sleep_ms(100);
        WindowCapture capture;
        ASSERT_TRUE(xwin_capture(display, window, capture));
        EXPECT_EQ(capture.width, 640 * c.scale);
        EXPECT_EQ(capture.height, 400 * c.scale);
        ASSERT_EQ(capture_frame_scale(capture), c.scale);
        EXPECT_TRUE(capture_blocks_whole(capture, c.scale));
        WindowCapture unscaled = capture_unscaled(capture, c.scale);
        if (unscaled_picture.empty())
            unscaled_picture = unscaled.pixels;
        else
            EXPECT_TRUE(unscaled.pixels == unscaled_picture) << "differs from the 1x picture";
        restart();
    }
}
