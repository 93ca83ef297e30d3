// The game's page and the key_echo test page in Debian's headless Chromium, served on loopback by
// the project's own server, played with real key events through chromedriver, and read back from
// the canvas's pixels as the window tests read a window: the game from the introduction to the
// win, served with the isolation headers and without them (the page's service worker), the keys
// the browser would take, every row of the keyboard's tables, Pause and Ctrl+Break, a runtime
// error's box answered Yes and No, a division by zero, the end notice, a key held while the page
// loses the focus, the picture's box and scale on a desktop tab and on a phone upright and
// sideways, text typed on the on-screen keyboard under touch emulation (its Backspace on the empty
// field too), a second visit with the network gone, a load that bypasses the service worker, the
// app's manifest, the release zip unpacked onto a plain static host, and what assistive
// technology reads: the log of the game's lines (a fast player's turns and commands in it once
// each), the time left, the labelled command field and the command it holds (read back from the
// browser's accessibility tree), an input method's composition, and axe-core's check of the page.
// No test leaves a warning or an error on the page's console.
//
// The pages come from the environment (the web build's tests set it): ES_WEB_PAGE, the game's page
// folder; ES_KEY_ECHO_PAGE, key_echo's; ES_SERVE_WEB, tools/serve-web.py.
#include <gtest/gtest.h> // before Xlib, whose None and Bool macros it cannot stand

#include "display/wait_lines.h"
#include "game/texts.h"
#include "game/world.h"
#include "tests/browser/support/page.h"
#include "tests/browser/support/webdriver.h"
#include "tests/support/shortest_way.h"
#include "tests/window/support/game_screens.h"
#include "tests/window/support/key_echo_log.h"
#include "tests/window/support/screen_reader.h"
#include "tests/window/support/wait.h"

#include <X11/keysym.h>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int start_ms = 30000; // the browser, the page and its first picture
constexpr int react_ms = 10000; // a key's effect, the next turn, the end
constexpr int settle_ms = 300;

std::string environment(const char* name) {
    const char* value = getenv(name);
    return value ? value : "";
}

// The number in the page's exit notice, 0 when it names none, -1 when there is no notice.
int notice_exit_code(const std::string& notice) {
    if (notice.empty()) return -1;
    size_t at = notice.find("exit code ");
    return at == std::string::npos ? 0 : atoi(notice.c_str() + at + 10);
}

// The screen the browser emulates: its size in CSS pixels, its density (0: the browser's
// own), and a phone's viewport and touch.
struct Device {
    int width = 1400;
    int height = 900;
    double ratio = 0;
    bool phone = false;
};

class PageInBrowser : public ::testing::Test {
  protected:
    void SetUp() override {
        if (environment("ES_WEB_PAGE").empty() || environment("ES_SERVE_WEB").empty())
            GTEST_SKIP() << "no page: ES_WEB_PAGE and ES_SERVE_WEB name it (the web build's "
                            "tests set them)";
    }

    void TearDown() override {
        if (!browser.session.empty())
            for (const std::string& problem : browser_console_problems(browser))
                if (tolerated.empty() || problem.find(tolerated) == std::string::npos)
                    ADD_FAILURE() << "the page's console took " << problem;
        browser_stop(browser);
        page_stop(server);
    }

    // Serves `folder` and opens it at `query` in a new browser; the device's metrics are set
    // first when `device` has a ratio, and `first_script` runs first in every document. Check
    // HasFatalFailure() after it.
    void open(const std::string& folder, const std::string& query = "", bool headers = true,
              const Device& device = {}, const std::string& first_script = "") {
        ASSERT_TRUE(page_serve(server, environment("ES_SERVE_WEB"), folder, headers))
            << "the page's server did not start";
        ASSERT_TRUE(browser_start(browser, 1400, 900, browser_args)) << browser.error;
        if (device.ratio > 0) set_metrics(device.width, device.height, device.ratio, device.phone);
        if (device.phone) {
            ASSERT_TRUE(browser_cdp(browser, "Emulation.setTouchEmulationEnabled",
                                    "{\"enabled\":true,\"maxTouchPoints\":5}"))
                << browser.error;
        }
        if (!first_script.empty()) {
            ASSERT_TRUE(browser_cdp(browser, "Page.addScriptToEvaluateOnNewDocument",
                                    "{\"source\":" + json_quote(first_script) + "}"))
                << browser.error;
        }
        ASSERT_TRUE(browser_navigate(browser, server.address + query)) << browser.error;
    }

    void set_metrics(int width, int height, double ratio, bool mobile = false) {
        ASSERT_TRUE(browser_cdp(browser, "Emulation.setDeviceMetricsOverride",
                                "{\"width\":" + std::to_string(width) +
                                    ",\"height\":" + std::to_string(height) +
                                    ",\"deviceScaleFactor\":" + std::to_string(ratio) +
                                    ",\"mobile\":" + (mobile ? "true" : "false") + "}"))
            << browser.error;
    }

    // Arguments for the browser that open() starts, and a console message that a test may cause
    // itself (any that contains it is let pass).
    std::vector<std::string> browser_args;
    std::string tolerated;

    bool wait_screen(const std::function<bool(const TextScreen&)>& ready, int timeout_ms) {
        return page_screen_wait(browser, screen, ready, timeout_ms);
    }

    bool read_screen() {
        return wait_screen([](const TextScreen&) { return true; }, react_ms);
    }

    std::string script(const std::string& body) { return json_text(browser_script(browser, body)); }

    // Where the canvas stands, in CSS pixels, and its picture's size.
    struct PictureBox {
        double left = 0, top = 0, width = 0, height = 0;
        int pixels_width = 0, pixels_height = 0, scale = 0;
        double visible_width = 0, visible_height = 0, ratio = 1;
        std::string rendering, first, final;
        bool note_shown = false;
        double note_bottom = 0;
    };

    PictureBox picture_box() {
        PictureBox box;
        std::string text = script(
            "var c = document.getElementById('screen'), r = c.getBoundingClientRect();"
            "var n = document.getElementById('turn'), v = visualViewport;"
            "return [r.left, r.top, r.width, r.height, c.width, c.height, v.width, v.height,"
            "devicePixelRatio, n && !n.hidden ? 1 : 0, n ? n.getBoundingClientRect().bottom : 0,"
            "getComputedStyle(c).imageRendering, window.firstBox, r.width + 'x' + r.height]"
            ".join(' ');");
        std::istringstream in(text);
        int note = 0;
        in >> box.left >> box.top >> box.width >> box.height >> box.pixels_width >>
            box.pixels_height >> box.visible_width >> box.visible_height >> box.ratio >> note >>
            box.note_bottom >> box.rendering >> box.first >> box.final;
        box.note_shown = note != 0;
        box.scale = box.pixels_width / 640;
        if (box.pixels_width != box.scale * 640 || box.pixels_height != box.scale * 400)
            box.scale = 0;
        return box;
    }

    // Waits for the page's end notice; its exit code, or -1 when none came.
    int wait_for_end() {
        std::string notice;
        wait_until(
            [&] {
                notice = page_notice(browser);
                return !notice.empty();
            },
            react_ms, 50);
        return notice_exit_code(notice);
    }

    PageServer server;
    Browser browser;
    TextScreen screen{};
};

// ---- The game ------------------------------------------------------------------------------

class GameInBrowser : public PageInBrowser {
  protected:
    void start_game(const std::string& query = "", bool headers = true,
                    const std::string& folder = environment("ES_WEB_PAGE")) {
        open(folder, query, headers);
        ASSERT_FALSE(HasFatalFailure());
        wait_introduction();
    }

    void wait_introduction() {
        ASSERT_TRUE(wait_screen(
            [](const TextScreen& s) { return row_text(s, 3) == IntroductionText.lines[0]; },
            start_ms))
            << "no introduction: " << screen.error << " / " << row_text(screen, 3) << " / "
            << page_notice(browser);
    }

    // The first turn, one move east, and its turn screen.
    void play_a_move() {
        begin_play();
        ASSERT_FALSE(HasFatalFailure());
        command("e");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(turn_shows(1));
        EXPECT_TRUE(turn_screen_is(screen, 2, 1));
    }

    bool controlled() {
        return wait_until(
            [&] {
                return script("return String(!!navigator.serviceWorker.controller);") == "true";
            },
            start_ms, 50);
    }

    void begin_play() {
        ASSERT_TRUE(browser_key(browser, " "));
        ASSERT_TRUE(wait_screen(
            [](const TextScreen& s) { return countdown_shows(s) && moves_row(s) != 0; }, react_ms))
            << "no first turn";
        EXPECT_TRUE(turn_screen_is(screen, 1, 0));
    }

    // The countdown the picture shows, which must stand still for two seconds (`why` when it
    // does not). Check HasFatalFailure() after it.
    double countdown_standing_still(const char* why) {
        double shown = 0;
        [&] {
            ASSERT_TRUE(read_screen());
            shown = countdown_seconds(screen);
            sleep_ms(2000);
            ASSERT_TRUE(read_screen());
            EXPECT_EQ(countdown_seconds(screen), shown) << why;
        }();
        return shown;
    }

    void command(const std::string& text) {
        ASSERT_TRUE(wait_screen(countdown_shows, react_ms)) << "no prompt";
        ASSERT_TRUE(browser_type(browser, text + "\n")) << browser.error;
    }

    bool turn_shows(int moves) {
        std::string counter = "Moves: " + std::to_string(moves);
        return wait_screen(
            [&](const TextScreen& s) {
                int row = moves_row(s);
                return countdown_shows(s) && row != 0 && row_text(s, row) == counter;
            },
            react_ms);
    }
};

TEST_F(GameInBrowser, AWholeGameFromTheIntroductionToTheWinEndsWithTheEndNotice) {
    start_game();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> introduction = {"", ""};
    for (const std::string& line : lines_of(IntroductionText)) introduction.push_back(line);
    EXPECT_TRUE(rows_are(screen, 1, introduction));
    EXPECT_TRUE(green_on_black(screen, 25));
    EXPECT_EQ(script("return document.title;"), "Untitled");
    EXPECT_EQ(script("return String(crossOriginIsolated);"), "true");
    begin_play();
    ASSERT_FALSE(HasFatalFailure());

    int moves = 0;
    for (const WayMove& move : shortest_way_moves()) {
        command(move.command);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(turn_shows(++moves)) << "no turn " << moves;
        ASSERT_TRUE(turn_screen_is(screen, move.to, moves)) << "at " << move.to;
    }

    command("talk");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(wait_screen(
        [](const TextScreen& s) { return row_text(s, 1) == WinningText.lines[0]; }, react_ms));
    sleep_ms(settle_ms);
    ASSERT_TRUE(read_screen());
    EXPECT_TRUE(rows_are(screen, 1, printed_rows(WinningText)));
    ASSERT_TRUE(browser_key(browser, " "));
    ASSERT_TRUE(
        wait_screen([](const TextScreen& s) { return row_text(s, 6) == TEXT_THANKS; }, react_ms));
    ASSERT_TRUE(browser_key(browser, " "));
    ASSERT_TRUE(wait_screen(
        [](const TextScreen& s) { return row_text(s, 25) == PRESS_ANY_KEY_TO_CONTINUE; },
        react_ms));
    EXPECT_EQ(page_notice(browser), "") << "the notice came before the last key";
    sleep_ms(settle_ms);
    ASSERT_TRUE(browser_key(browser, " "));
    EXPECT_EQ(wait_for_end(), 0) << page_notice(browser);
    EXPECT_NE(page_notice(browser).find("The game has ended."), std::string::npos);
    EXPECT_EQ(script("return String(!document.getElementById('again').hidden);"), "true")
        << "no offer to play again";
    // The canvas keeps its last picture.
    ASSERT_TRUE(read_screen());
    EXPECT_EQ(row_text(screen, 6), TEXT_THANKS);
    EXPECT_EQ(row_text(screen, 25), PRESS_ANY_KEY_TO_CONTINUE);
}

// Served as a static host serves it, without the headers: the page's service worker adds them,
// the page loads again under it, once, and plays.
TEST_F(GameInBrowser, ServedWithoutTheHeadersThePageIsolatesItselfAndPlays) {
    start_game("", false);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(script("return String(crossOriginIsolated);"), "true");
    EXPECT_EQ(script("return String(!!navigator.serviceWorker.controller);"), "true");
    play_a_move();
}

// After a first visit the page plays with the network gone (the browser offline, the server
// stopped): the service worker serves the page's files from its cache, isolated.
TEST_F(GameInBrowser, ASecondVisitPlaysWithTheNetworkGone) {
    start_game();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(controlled()) << "no service worker took the page";
    std::string address = server.address;
    page_stop(server);
    ASSERT_TRUE(browser_cdp(browser, "Network.enable", "{}")) << browser.error;
    ASSERT_TRUE(browser_cdp(browser, "Network.emulateNetworkConditions",
                            "{\"offline\":true,\"latency\":0,\"downloadThroughput\":-1,"
                            "\"uploadThroughput\":-1}"))
        << browser.error;
    ASSERT_TRUE(browser_navigate(browser, address)) << browser.error;
    wait_introduction();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(script("return String(crossOriginIsolated);"), "true");
    play_a_move();
}

// A load that bypasses the service worker on a host without the isolation headers: a reload
// that ignores the cache (Ctrl+Shift+R) loads once more under the worker and plays; where the
// browser bypasses the worker for good, a notice tells what happened and what to do.
TEST_F(GameInBrowser, ALoadThatBypassesTheServiceWorkerRecoversOrSaysWhatToDo) {
    for (bool for_good : {false, true}) {
        SCOPED_TRACE(for_good ? "bypassed for good" : "reloaded ignoring the cache");
        start_game("", false);
        ASSERT_FALSE(HasFatalFailure());
        script("window.theFirstLoad = true; return '';");
        if (for_good) {
            ASSERT_TRUE(browser_cdp(browser, "Network.enable", "{}")) << browser.error;
            ASSERT_TRUE(browser_cdp(browser, "Network.setBypassServiceWorker", "{\"bypass\":true}"))
                << browser.error;
            ASSERT_TRUE(browser_navigate(browser, server.address)) << browser.error;
            std::string notice;
            EXPECT_TRUE(wait_until(
                [&] {
                    notice = page_notice(browser);
                    return !notice.empty();
                },
                start_ms, 50))
                << "a black page";
            EXPECT_NE(notice.find("cross-origin isolated, and it is not"), std::string::npos)
                << notice;
            EXPECT_NE(notice.find("Reload the page"), std::string::npos) << notice;
        } else {
            ASSERT_TRUE(browser_cdp(browser, "Page.reload", "{\"ignoreCache\":true}"))
                << browser.error;
            ASSERT_TRUE(wait_until(
                [&] {
                    return script("return String(!window.theFirstLoad && crossOriginIsolated);") ==
                           "true";
                },
                start_ms, 50))
                << page_notice(browser);
            wait_introduction();
            ASSERT_FALSE(HasFatalFailure());
            play_a_move();
        }
        TearDown();
    }
}

// The page installs as an app: its manifest reads without errors and names the game, its icons
// and its way of showing; the browser finds nothing that stops the install.
TEST_F(GameInBrowser, ThePageInstallsAsAnApp) {
    start_game();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(controlled());
    std::string manifest = browser_cdp_result(browser, "Page.getAppManifest", "{}");
    EXPECT_EQ(json_member(manifest, "errors"), "[]") << manifest;
    std::string data = json_text(json_member(manifest, "data"));
    for (const char* part : {"\"Empty Streets\"", "icon-192.png", "icon-512.png", "standalone"})
        EXPECT_NE(data.find(part), std::string::npos) << part << " in " << data;
    std::string errors;
    EXPECT_TRUE(wait_until(
        [&] {
            errors = json_member(browser_cdp_result(browser, "Page.getInstallabilityErrors", "{}"),
                                 "installabilityErrors");
            return errors == "[]";
        },
        react_ms, 200))
        << errors;
}

// The release zip, unpacked onto a static host that sends no isolation headers: index.html at its
// root, and the game plays.
TEST_F(GameInBrowser, TheReleaseZipPlaysUnpackedOntoAStaticHost) {
    std::string zip = environment("ES_WEB_ZIP");
    if (zip.empty()) GTEST_SKIP() << "no release zip: ES_WEB_ZIP names it";
    char folder[] = "/tmp/es-web-zip-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string unpack = "python3 -m zipfile -e '" + zip + "' " + folder;
    ASSERT_EQ(system(unpack.c_str()), 0) << unpack;
    start_game("", false, folder);
    if (!HasFatalFailure()) play_a_move();
    std::string remove = std::string("rm -rf ") + folder;
    EXPECT_EQ(system(remove.c_str()), 0);
}

// The keys a browser would take for itself reach the game: the page neither reloads (F5, Ctrl+R),
// nor moves the focus (Tab), nor goes back (Backspace), nor goes full screen (F11); the editor
// takes Backspace, letters and Enter as on the desktop, and a letter with Ctrl as the letter.
TEST_F(GameInBrowser, TheEditorKeysAndTheKeysTheBrowserWouldTakeReachTheGame) {
    start_game();
    ASSERT_FALSE(HasFatalFailure());
    begin_play();
    ASSERT_FALSE(HasFatalFailure());
    script("window.stillTheSamePage = true; return '';");
    ASSERT_TRUE(browser_type(browser, "lox"));
    ASSERT_TRUE(
        wait_screen([](const TextScreen& s) { return turn_screen_is(s, 1, 0, "LOX"); }, react_ms));
    ASSERT_TRUE(browser_key(browser, wd_key::Backspace));
    for (const std::string& key :
         {wd_function_key(5), std::string(wd_key::Tab), wd_function_key(11), wd_function_key(12)})
        ASSERT_TRUE(browser_key(browser, key)) << browser.error;
    ASSERT_TRUE(browser_key(browser, "r", {wd_key::Control}));
    ASSERT_TRUE(browser_key(browser, "l", {wd_key::Control}));
    ASSERT_TRUE(
        wait_screen([](const TextScreen& s) { return turn_screen_is(s, 1, 0, "LORL"); }, react_ms))
        << turn_screen_is(screen, 1, 0, "LORL").message();
    ASSERT_TRUE(browser_key(browser, wd_key::Backspace));
    ASSERT_TRUE(browser_key(browser, wd_key::Backspace));
    ASSERT_TRUE(browser_type(browser, "ok"));
    ASSERT_TRUE(
        wait_screen([](const TextScreen& s) { return turn_screen_is(s, 1, 0, "LOOK"); }, react_ms))
        << turn_screen_is(screen, 1, 0, "LOOK").message();
    EXPECT_EQ(script("return String(window.stillTheSamePage);"), "true") << "the page reloaded";
    EXPECT_EQ(script("return document.activeElement ? document.activeElement.id : '';"), "command");
    ASSERT_TRUE(browser_key(browser, wd_key::Return));
    EXPECT_TRUE(wait_screen(look_screen_shows, react_ms));
}

// Pause holds the game (the countdown stands still) until the next key, which is consumed;
// Ctrl+Break ends the game in order.
TEST_F(GameInBrowser, PauseHoldsTheGameUntilAKeyAndCtrlBreakEndsIt) {
    start_game();
    ASSERT_FALSE(HasFatalFailure());
    begin_play();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(browser_key(browser, wd_key::Pause));
    sleep_ms(500);
    double held = countdown_standing_still("the countdown ran during the pause");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(browser_key(browser, "x"));
    ASSERT_TRUE(wait_screen([&](const TextScreen& s) { return countdown_seconds(s) < held - 0.5; },
                            react_ms))
        << "the game did not go on";
    EXPECT_TRUE(turn_screen_is(screen, 1, 0)) << "the key that ended the pause was typed";
    ASSERT_TRUE(browser_key(browser, wd_key::Pause, {wd_key::Control}));
    EXPECT_EQ(wait_for_end(), 0);
}

// Presented with WebGL2 (?present=webgl) the page shows the game's pictures as the 2D canvas
// does, from the introduction to a screen of the game, with a clean console.
// The tests' browser has no GPU: it is given the software GL outright, as a browser with a GPU
// needs nothing; and reading the picture back (the tests' capture, never the page) makes the GL
// warn that the read stalls it.
TEST_F(GameInBrowser, WebGL2PresentsTheSamePictures) {
    browser_args = {"--enable-unsafe-swiftshader"};
    tolerated = "GPU stall due to ReadPixels";
    start_game("?present=webgl");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(script("return Module.presenter;"), "webgl");
    begin_play();
    ASSERT_FALSE(HasFatalFailure());
    command("help");
    EXPECT_TRUE(wait_screen([](const TextScreen& s) { return row_text(s, 1) == HelpText.lines[0]; },
                            react_ms))
        << "no help screen: " << row_text(screen, 1);
}

// While the tab is hidden (its window minimized) nothing is drawn and the game's clock runs on; as
// soon as it shows again the picture is the game's newest.
TEST_F(GameInBrowser, AHiddenTabDrawsNothingAndShowsTheNewestPictureWhenItReturns) {
    start_game();
    ASSERT_FALSE(HasFatalFailure());
    begin_play();
    ASSERT_FALSE(HasFatalFailure());
    browser_command(browser, "POST", "/window/minimize");
    ASSERT_TRUE(wait_until([&] { return script("return document.visibilityState;") == "hidden"; },
                           react_ms, 50))
        << "the minimized tab is " << script("return document.visibilityState;");
    sleep_ms(300);
    double hidden_at = countdown_standing_still("the hidden tab's picture changed");
    ASSERT_FALSE(HasFatalFailure());
    browser_command(browser, "POST", "/window/rect", "{\"width\":1400,\"height\":900}");
    browser_command(browser, "POST", "/window/maximize");
    ASSERT_TRUE(wait_until([&] { return script("return document.visibilityState;") == "visible"; },
                           react_ms, 50));
    ASSERT_TRUE(wait_screen(
        [&](const TextScreen& s) { return countdown_seconds(s) <= hidden_at - 2; }, react_ms))
        << "the picture did not catch up with the game's clock";
    EXPECT_TRUE(turn_screen_is(screen, 1, 0));
}

// The picture on each screen: the largest 16:10 box that fits the visible part of the page, at
// least nine tenths of it across or down. The canvas's picture is the frame at a whole-number
// scale, shown at one pixel a device pixel, on whole device pixels and unblurred, where it fits;
// else at the next scale above, shrunk smoothly to the box. Its box is set before the program
// runs. Upright, a note to turn the device stands above the picture, never over it. ?scale=N asks
// for N; a smaller viewport takes a smaller scale.
TEST_F(GameInBrowser, ThePictureFillsTheLargest16By10BoxOnEachScreen) {
    struct Screen {
        const char* name;
        Device device;
        const char* query;
        int scale;
    };
    const Screen screens[] = {
        {"desktop tab", {1280, 657, 1, false}, "", 2},
        {"phone upright", {390, 844, 3, true}, "", 2},
        {"phone sideways", {844, 390, 3, true}, "", 3},
        {"large window", {1400, 900, 1, false}, "", 2},
        {"large window, density 2", {1400, 900, 2, false}, "", 4},
        {"large window, density 2, ?scale=1", {1400, 900, 2, false}, "?scale=1", 1},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        open(environment("ES_WEB_PAGE"), s.query, true, s.device,
             "addEventListener('DOMContentLoaded', function() {"
             "var r = document.getElementById('screen').getBoundingClientRect();"
             "window.firstBox = r.width + 'x' + r.height; });");
        ASSERT_FALSE(HasFatalFailure());
        wait_introduction();
        ASSERT_FALSE(HasFatalFailure());
        PictureBox box = picture_box();
        double box_width = std::min(box.visible_width, box.visible_height * 1.6);
        double share = box.width / box_width;
        printf("%-36s scale %d, the picture %.1fx%.1f of %.0fx%.0f: %.1f %% of the box\n", s.name,
               box.scale, box.width, box.height, box.visible_width, box.visible_height,
               share * 100);
        if (std::string(s.query).find("scale") == std::string::npos) {
            EXPECT_GE(share, 0.9);
        }
        EXPECT_LE(share, 1.0001);
        EXPECT_NEAR(box.width * 10, box.height * 16, 1);
        EXPECT_EQ(box.scale, s.scale);
        EXPECT_EQ(box.first, box.final) << "the canvas changed its box after the first paint";
        bool fits = box.pixels_width <= box_width * box.ratio + 0.5;
        if (fits) {
            EXPECT_EQ(box.width * box.ratio, box.pixels_width) << "not one pixel a device pixel";
            EXPECT_EQ(box.left * box.ratio, std::floor(box.left * box.ratio));
            EXPECT_EQ(box.top * box.ratio, std::floor(box.top * box.ratio));
            EXPECT_EQ(box.rendering, "pixelated");
        } else {
            EXPECT_LT(box.width * box.ratio, box.pixels_width);
            EXPECT_EQ(box.rendering, "auto");
        }
        bool upright = s.device.phone && s.device.height > s.device.width;
        EXPECT_EQ(box.note_shown, upright);
        if (box.note_shown) {
            EXPECT_LE(box.note_bottom, box.top) << "the note covers the picture";
        }
        if (std::string(s.name) == "large window") {
            set_metrics(700, 500, 1);
            EXPECT_TRUE(wait_until([&] { return picture_box().pixels_width == 640; }, react_ms, 50))
                << "after the viewport shrank the canvas has " << picture_box().pixels_width;
        }
        TearDown();
    }
}

// On a touch device a tap on the canvas focuses the command field, so that the on-screen
// keyboard opens; what is typed into it, Enter included, reaches the game as keys.
TEST_F(GameInBrowser, TextTypedOnTheOnScreenKeyboardReachesTheGame) {
    start_game();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(browser_cdp(browser, "Emulation.setTouchEmulationEnabled",
                            "{\"enabled\":true,\"maxTouchPoints\":5}"))
        << browser.error;
    ASSERT_TRUE(browser_tap(browser, 700, 450, true)) << browser.error;
    EXPECT_EQ(script("return document.activeElement ? document.activeElement.id : '';"), "command");
    ASSERT_TRUE(browser_cdp(browser, "Input.insertText", "{\"text\":\" \"}"));
    ASSERT_TRUE(wait_screen(
        [](const TextScreen& s) { return countdown_shows(s) && moves_row(s) != 0; }, react_ms));
    ASSERT_TRUE(browser_cdp(browser, "Input.insertText", "{\"text\":\"lookx\"}"));
    ASSERT_TRUE(browser_cdp(browser, "Input.dispatchKeyEvent",
                            "{\"type\":\"rawKeyDown\",\"key\":\"Unidentified\","
                            "\"windowsVirtualKeyCode\":229}"));
    ASSERT_TRUE(browser_cdp(browser, "Input.insertText", "{\"text\":\"\\n\"}"));
    EXPECT_TRUE(wait_screen([](const TextScreen& s) { return turn_screen_is(s, 1, 1); }, react_ms))
        << "LOOKX is no command: the next turn comes";
}

// ---- What assistive technology reads ---------------------------------------------------------

class GameForAssistiveTechnology : public GameInBrowser {
  protected:
    // The log's lines, one a paragraph.
    std::vector<std::string> log_lines() {
        std::string text = script("var log = document.querySelector('[role=log]');"
                                  "return log ? Array.from(log.children).map(function(p) {"
                                  "  return p.textContent; }).join('\\n') : '';");
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    size_t count_in_log(const std::string& line) {
        std::vector<std::string> lines = log_lines();
        return size_t(std::count(lines.begin(), lines.end(), line));
    }

    bool log_shows(const std::string& line) {
        return wait_until([&] { return count_in_log(line) > 0; }, react_ms, 50);
    }

    // The lines the transcript writes at a wait at the screen read last (display/wait_lines.h), as
    // the log takes them: blanks at the ends left off, and none that is empty or the prompt's ">"
    // alone. Row 2, where the countdown stands, is left out: the countdown goes to the status.
    std::vector<std::string> transcript_lines(WrittenLines& written, uint32_t clears) {
        std::vector<uint8_t> cells;
        for (size_t i = 0; i < screen.cells.size(); ++i) {
            const ScreenCell& cell = screen.cells[i];
            bool countdown_row = int(i) / screen.cols == 1;
            cells.push_back(countdown_row ? ' ' : cell.character);
            cells.push_back(uint8_t(cell.fg < 0 ? 0 : cell.fg | cell.bg << 4));
        }
        std::vector<uint8_t> marks(size_t(screen.rows), 0);
        ScreenCells cells_of_screen = {cells.data(), marks.data(), screen.cols, screen.rows};
        std::istringstream text(
            wait_lines_new(written, wait_lines_of_cells(cells_of_screen, true), clears));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) {
            line.erase(0, line.find_first_not_of(' '));
            line.erase(line.find_last_not_of(' ') + 1);
            if (!line.empty() && line != ">") lines.push_back(line);
        }
        return lines;
    }

    // The lines with a letter or a digit. A line of drawings alone may stand in the log where a
    // wait found it the newest on the screen, as the game drew it, which no test can time.
    static std::vector<std::string> with_words(std::vector<std::string> lines) {
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const std::string& line) {
                                       return line.find_first_of(
                                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrst"
                                                  "uvwxyz0123456789") == std::string::npos;
                                   }),
                    lines.end());
        return lines;
    }

    // The command field's text: its value, and its value as the browser's accessibility tree
    // gives it to assistive technology, when they differ.
    std::string field_text() {
        std::string value = script("return document.getElementById('command').value;");
        std::string document = browser_cdp_result(browser, "DOM.getDocument", "{\"depth\":0}");
        std::string nodes = browser_cdp_result(
            browser, "Accessibility.queryAXTree",
            "{\"nodeId\":" + json_member(json_member(document, "root"), "nodeId") +
                ",\"accessibleName\":\"Command\",\"role\":\"textbox\"}");
        size_t at = nodes.rfind("\"value\":{\"type\":\"string\"");
        std::string read =
            at == std::string::npos
                ? ""
                : json_text(json_member(json_member(nodes.substr(at), "value"), "value"));
        return read == value ? value : value + " (read as " + read + ")";
    }

    // Waits until the prompt's echo at the first place after `moves` moves shows `typed` and the
    // field holds it too.
    testing::AssertionResult field_holds_echo(const std::string& typed, int moves = 0) {
        if (!wait_screen([&](const TextScreen& s) { return turn_screen_is(s, 1, moves, typed); },
                         react_ms))
            return testing::AssertionFailure() << turn_screen_is(screen, 1, moves, typed).message();
        std::string held;
        if (!wait_until(
                [&] {
                    held = field_text();
                    return held == typed;
                },
                react_ms, 50))
            return testing::AssertionFailure() << "the field holds \"" << held << "\"";
        return testing::AssertionSuccess();
    }

    // The moves the counter shows, or -1 where no row holds it.
    static int moves_shown(const TextScreen& s) {
        int row = moves_row(s);
        return row == 0 ? -1 : atoi(row_text(s, row).c_str() + 6);
    }

    // The prompt's line: the last row above the bottom one that is not blank.
    static std::string prompt_line(const TextScreen& s) {
        for (int row = 24; row >= 3; --row)
            if (std::string text = row_text(s, row); !text.empty()) return text;
        return "";
    }

    // The moves played once every key typed so far has been taken or lost: an X typed at a
    // prompt shows in its echo only after the keys before it, and while a turn is still to come
    // its prompt loses the X, which is typed again at that one. -1 when no prompt echoes it.
    int moves_once_keys_are_done() {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!wait_screen(
                    [](const TextScreen& s) {
                        return countdown_shows(s) && moves_shown(s) >= 0 && prompt_line(s) == ">";
                    },
                    react_ms))
                return -1;
            int at = moves_shown(screen);
            if (!browser_type(browser, "x")) return -1;
            if (!wait_screen(
                    [&](const TextScreen& s) {
                        return countdown_shows(s) &&
                               (prompt_line(s) == "> X" || moves_shown(s) != at);
                    },
                    react_ms))
                return -1;
            if (prompt_line(screen) == "> X") return moves_shown(screen);
        }
        return -1;
    }

    // axe-core's serious and critical violations on the page as it stands, one a line.
    std::string serious_violations() {
        std::ifstream file(environment("ES_AXE"));
        std::stringstream axe;
        axe << file.rdbuf();
        if (axe.str().empty()) return "no axe-core at ES_AXE";
        script(axe.str() + "\nreturn '';");
        return script("return axe.run(document).then(function(r) {"
                      "  return r.violations.filter(function(v) {"
                      "    return v.impact == 'serious' || v.impact == 'critical'; })"
                      "  .map(function(v) { return v.id + ': ' + v.nodes.map(function(n) {"
                      "    return n.target.join(' '); }).join(', '); }).join('\\n'); });");
    }
};

// The canvas is hidden; the log (role log, read politely) has the lines the transcript writes at
// the introduction and the first turn, as they come, and the command HELP, typed key by key, once
// and never as it was typed; the time left stands in a quiet status, not in the log; the labelled
// field has the focus, a click on the page gives it back. axe-core finds nothing serious at the
// introduction, the first turn and the HELP screen.
TEST_F(GameForAssistiveTechnology, TheLogReadsTheGamesLinesAndTheFieldTakesTheCommands) {
    start_game();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(script("return document.documentElement.lang;"), "en");
    EXPECT_NE(script("var m = document.querySelector('meta[name=description]');"
                     "return m ? m.content : '';"),
              "");
    std::string viewport = script("return document.querySelector('meta[name=viewport]').content;");
    EXPECT_EQ(viewport.find("user-scalable"), std::string::npos) << viewport;
    EXPECT_EQ(viewport.find("maximum-scale"), std::string::npos) << viewport;
    EXPECT_EQ(script("return document.getElementById('screen').getAttribute('aria-hidden');"),
              "true");
    EXPECT_EQ(script("var l = document.querySelector('[role=log]');"
                     "return l.getAttribute('aria-live');"),
              "polite");
    EXPECT_EQ(script("var f = document.activeElement;"
                     "return f.tagName + ' ' + f.type + ' ' + (f.labels.length ? "
                     "f.labels[0].textContent : f.getAttribute('aria-label'));"),
              "TEXTAREA textarea Command");
    EXPECT_TRUE(log_shows(IntroductionText.lines[0])) << "the introduction's first line:\n"
                                                      << ::testing::PrintToString(log_lines());
    EXPECT_EQ(serious_violations(), "") << "at the introduction";
    ASSERT_TRUE(read_screen());
    WrittenLines written{};
    std::vector<std::string> expected = transcript_lines(written, 1);

    begin_play();
    ASSERT_FALSE(HasFatalFailure());
    for (const std::string& line : transcript_lines(written, 2)) expected.push_back(line);
    EXPECT_TRUE(
        wait_until([&] { return with_words(log_lines()) == with_words(expected); }, react_ms, 50))
        << ::testing::PrintToString(log_lines()) << "\nexpected "
        << ::testing::PrintToString(expected);
    for (const std::string& line : lines_of(text_description(WORLD_START_LOCATION)))
        EXPECT_TRUE(log_shows(line)) << line;
    std::string time_left;
    EXPECT_TRUE(wait_until(
        [&] {
            time_left = script("var s = document.querySelector('[role=status][aria-live=off]');"
                               "return s ? s.textContent : '';");
            return time_left.rfind("Time left 10:00", 0) == 0 ||
                   time_left.rfind("Time left 9:5", 0) == 0;
        },
        react_ms, 50))
        << time_left << " / " << ::testing::PrintToString(log_lines());
    EXPECT_EQ(serious_violations(), "") << "at the first turn";

    // A click on the page leaves the keys' field focused.
    ASSERT_TRUE(browser_tap(browser, 5, 5, false)) << browser.error;
    EXPECT_EQ(script("return document.activeElement.id;"), "command");
    for (const char* key : {"h", "e", "l", "p"}) {
        ASSERT_TRUE(browser_key(browser, key));
        sleep_ms(100);
    }
    ASSERT_TRUE(browser_key(browser, wd_key::Return));
    ASSERT_TRUE(log_shows("> HELP")) << ::testing::PrintToString(log_lines());
    ASSERT_TRUE(log_shows("PRESS ANY KEY..."));
    EXPECT_EQ(count_in_log("> HELP"), 1u);
    for (const char* typed : {"> H", "> HE", "> HEL"}) EXPECT_EQ(count_in_log(typed), 0u) << typed;
    EXPECT_EQ(serious_violations(), "") << "on the HELP screen";
    EXPECT_EQ(script("return document.activeElement.id;"), "command");
}

// A fast player's turns each stand in the log once, and so does each command given: the screen
// that a typed-ahead key ends is written as the program takes the key, though no wait came. The
// first ten moves of the shortest way, typed the moment each prompt is drawn; then typed 90 ms
// apart without waiting for the prompts, where a prompt loses the keys typed before it appeared
// (the game's rule), and the turns played are those the picture's counter shows.
TEST_F(GameForAssistiveTechnology, AFastPlayersTurnsAndCommandsStandInTheLogOnceEach) {
    std::vector<WayMove> way = shortest_way_moves();
    way.resize(10);
    struct Pace {
        const char* name;
        int apart_ms; // 0: each move at its prompt
    };
    const Pace paces[] = {{"each move at its prompt", 0}, {"moves 90 ms apart", 90}};
    for (const Pace& pace : paces) {
        SCOPED_TRACE(pace.name);
        start_game();
        ASSERT_FALSE(HasFatalFailure());
        begin_play();
        ASSERT_FALSE(HasFatalFailure());
        if (pace.apart_ms == 0) {
            int moves = 0;
            for (const WayMove& move : way) {
                ASSERT_TRUE(turn_shows(moves)) << "no prompt at move " << moves;
                ASSERT_TRUE(browser_type(browser, std::string(move.command) + "\n"))
                    << browser.error;
                ++moves;
            }
        } else {
            auto next = std::chrono::steady_clock::now();
            for (const WayMove& move : way) {
                std::this_thread::sleep_until(next);
                next += std::chrono::milliseconds(pace.apart_ms);
                ASSERT_TRUE(browser_type(browser, std::string(move.command) + "\n"))
                    << browser.error;
            }
        }
        int played = moves_once_keys_are_done();
        ASSERT_GE(played, 0) << "no prompt took a key after the moves";
        printf("%s: %d of %zu moves played\n", pace.name, played, way.size());
        if (pace.apart_ms == 0) {
            EXPECT_EQ(played, int(way.size()));
        }
        std::string last_counter = "Moves: " + std::to_string(played);
        EXPECT_TRUE(log_shows(last_counter)) << ::testing::PrintToString(log_lines());
        std::vector<std::string> log = log_lines();

        // The counters as the log has them, in order, and after each the command lines up to the
        // next: the command given at that turn.
        std::vector<std::string> counters, expected_counters;
        std::vector<std::vector<std::string>> given;
        for (const std::string& line : log) {
            if (line.rfind("Moves: ", 0) == 0) {
                counters.push_back(line);
                given.emplace_back();
            } else if (line.rfind("> ", 0) == 0) {
                if (given.empty()) given.emplace_back();
                given.back().push_back(line);
            }
        }
        for (int k = 0; k <= played; ++k)
            expected_counters.push_back("Moves: " + std::to_string(k));
        EXPECT_EQ(counters, expected_counters) << "the log:\n" << ::testing::PrintToString(log);

        // Each turn's command once, at every prompt the move typed there; where a prompt lost a
        // move's letter and took its Enter, the empty command stands as no line. The commands of
        // the log, walked on the map, lead where the picture stands.
        int location = WORLD_START_LOCATION;
        for (size_t turn = 0; turn < given.size(); ++turn) {
            const std::vector<std::string>& lines = given[turn];
            EXPECT_LE(lines.size(), 1u)
                << "after " << (turn < counters.size() ? counters[turn] : "") << ": "
                << ::testing::PrintToString(lines);
            if (pace.apart_ms == 0 && turn < way.size()) {
                std::string typed = std::string("> ") + char(toupper(*way[turn].command));
                EXPECT_EQ(lines, std::vector<std::string>{typed}) << "after Moves: " << turn;
            }
            for (const std::string& line : lines) {
                Direction direction = line == "> E" ? Direction::east : Direction::north;
                EXPECT_TRUE(line == "> E" || line == "> N") << line;
                if (int next = world_exit(location, direction)) location = next;
            }
        }
        EXPECT_TRUE(turn_screen_is(screen, location, played, "X"))
            << "the log's commands lead to " << location;
        TearDown();
    }
}

// The command field holds what the prompt's echo shows, and assistive technology reads it back
// so: the desktop's keys and the on-screen keyboard's text and Backspace alike, in capitals,
// without what the editor leaves out. Enter empties it, and so does the next prompt, though a key
// went to the screen between.
TEST_F(GameForAssistiveTechnology, TheCommandFieldHoldsWhatTheEchoShows) {
    start_game();
    ASSERT_FALSE(HasFatalFailure());
    begin_play();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(field_holds_echo("")) << "the key that began the game stands in the field";
    // An on-screen keyboard deletes through the browser's editing, as execCommand('delete') does,
    // where the protocol's Backspace would be a key that the page takes from its keydown.
    auto deletions = [&](int n) {
        return script("for (var i = 0; i < " + std::to_string(n) +
                      "; ++i) document.execCommand('delete'); return 'done';") == "done";
    };
    struct Step {
        const char* what;
        std::function<bool()> act;
        const char* echo;
    };
    const Step steps[] = {
        {"letters", [&] { return browser_type(browser, "lox"); }, "LOX"},
        {"Backspace", [&] { return browser_key(browser, wd_key::Backspace); }, "LO"},
        {"a digit and a comma, which the editor leaves out",
         [&] { return browser_type(browser, "o1,"); }, "LOO"},
        {"a letter with Ctrl", [&] { return browser_key(browser, "k", {wd_key::Control}); },
         "LOOK"},
        {"the on-screen keyboard's text",
         [&] { return browser_cdp(browser, "Input.insertText", "{\"text\":\" at\"}"); }, "LOOK AT"},
        {"the on-screen keyboard's Backspace", [&] { return deletions(3); }, "LOOK"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.act()) << browser.error;
        ASSERT_TRUE(field_holds_echo(step.echo));
    }
    ASSERT_TRUE(browser_key(browser, wd_key::Return));
    EXPECT_TRUE(wait_until([&] { return field_text().empty(); }, react_ms, 50))
        << "after Enter the field holds " << field_text();
    ASSERT_TRUE(wait_screen(look_screen_shows, react_ms));
    ASSERT_TRUE(browser_key(browser, "x"));
    EXPECT_TRUE(field_holds_echo("", 1)) << "at the next prompt";
}

// An input method's composition is typed once, at its end: while it composes the game takes
// nothing of it and the field keeps it as the input method has it; its end types the text it
// committed after what was typed before it. The composition is the browser's own, begun and
// updated by its protocol's Input.imeSetComposition and committed by Input.insertText, as an input
// method drives it: the events, their order and isComposing are the browser's.
TEST_F(GameForAssistiveTechnology, AnInputMethodsCompositionIsTypedOnceAtItsEnd) {
    start_game();
    ASSERT_FALSE(HasFatalFailure());
    begin_play();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(browser_type(browser, "lo"));
    ASSERT_TRUE(field_holds_echo("LO"));
    for (const char* composed : {"o", "oc"}) {
        std::string at = std::to_string(strlen(composed));
        ASSERT_TRUE(browser_cdp(browser, "Input.imeSetComposition",
                                std::string("{\"text\":\"") + composed + "\",\"selectionStart\":" +
                                    at + ",\"selectionEnd\":" + at + "}"))
            << browser.error;
    }
    sleep_ms(settle_ms);
    ASSERT_TRUE(read_screen());
    EXPECT_TRUE(turn_screen_is(screen, 1, 0, "LO")) << "the composition was typed before its end";
    EXPECT_EQ(field_text(), "LOoc") << "the field was rewritten under the composition";
    ASSERT_TRUE(browser_cdp(browser, "Input.insertText", "{\"text\":\"ok\"}")) << browser.error;
    EXPECT_TRUE(field_holds_echo("LOOK"));
    sleep_ms(settle_ms);
    EXPECT_TRUE(field_holds_echo("LOOK")) << "typed more than once";
    ASSERT_TRUE(browser_key(browser, wd_key::Return));
    EXPECT_TRUE(wait_screen(look_screen_shows, react_ms));
}

// ---- key_echo --------------------------------------------------------------------------------

class KeyEchoInBrowser : public PageInBrowser {
  protected:
    void SetUp() override {
        PageInBrowser::SetUp();
        if (!IsSkipped() && environment("ES_KEY_ECHO_PAGE").empty())
            GTEST_SKIP() << "no key_echo page: ES_KEY_ECHO_PAGE names it";
    }

    // key_echo with `args`, shown once its counter runs.
    void start_echo(const std::vector<std::string>& args = {}) {
        std::string query;
        for (const std::string& a : args) query += (query.empty() ? "?arg=" : "&arg=") + a;
        open(environment("ES_KEY_ECHO_PAGE"), query);
        ASSERT_FALSE(HasFatalFailure());
    }

    template <typename Ready> bool wait_echo(Ready ready, int timeout_ms) {
        return wait_screen(ready, timeout_ms);
    }

    // The message box's caption and text as the page shows them; "" while there is none.
    std::string box() {
        return script("var d = document.getElementById('message-box');"
                      "return d ? d.querySelector('.caption').textContent + '|' +"
                      "d.querySelector('.text').textContent : '';");
    }

    std::string wait_box() {
        std::string shown;
        wait_until(
            [&] {
                shown = box();
                return !shown.empty();
            },
            react_ms, 50);
        return shown;
    }

    EchoPosition at;
};

// The WebDriver key of a key that the window tests press by its X keysym.
std::string webdriver_key(unsigned long keysym) {
    struct Named {
        unsigned long keysym;
        const char* key;
    };
    static const Named named[] = {
        {XK_Return, wd_key::Return},
        {XK_KP_Enter, wd_key::KeypadEnter},
        {XK_BackSpace, wd_key::Backspace},
        {XK_Tab, wd_key::Tab},
        {XK_Escape, wd_key::Escape},
        {XK_Delete, wd_key::Delete},
        {XK_Up, wd_key::Up},
        {XK_Down, wd_key::Down},
        {XK_Left, wd_key::Left},
        {XK_Right, wd_key::Right},
        {XK_Home, wd_key::Home},
        {XK_End, wd_key::End},
        {XK_Prior, wd_key::PageUp},
        {XK_Next, wd_key::PageDown},
        {XK_Insert, wd_key::Insert},
        {XK_KP_Home, wd_key::KeypadHome},
    };
    for (const Named& n : named)
        if (n.keysym == keysym) return n.key;
    if (keysym >= XK_F1 && keysym <= XK_F12) return wd_function_key(int(keysym - XK_F1) + 1);
    return std::string(1, char(keysym)); // Latin-1 keysyms are their characters
}

// Every row of the keyboard's tables, pressed with its modifiers: the page reports the keys as
// the X11 layer does, so key_inkey's strings and key_hit's codes are the desktop's.
TEST_F(KeyEchoInBrowser, EveryKeyOfTheTablesGivesWhatItGivesOnTheDesktop) {
    start_echo();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(wait_echo([](const TextScreen& s) { return row_text(s, 1) != ""; }, start_ms));
    for (const KeyRow& row : KeyRows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> modifiers;
        if (row.modifiers & XTEST_CONTROL) modifiers.push_back(wd_key::Control);
        if (row.modifiers & XTEST_SHIFT) modifiers.push_back(wd_key::Shift);
        if (row.modifiers & XTEST_ALT) modifiers.push_back(wd_key::Alt);
        ASSERT_TRUE(browser_key(browser, webdriver_key(row.keysym), modifiers)) << browser.error;
        EXPECT_TRUE(echo_logged([&](const std::function<bool(const TextScreen&)>& ready,
                                    int timeout_ms) { return wait_echo(ready, timeout_ms); },
                                screen, at, inkey_entries(row.inkeys),
                                hits_with_modifiers(row.modifiers, row.hits), react_ms));
    }
}

// The on-screen keyboard's characters are typed as a desktop keyboard types them: a capital with
// Shift held around it, a small letter alone, Enter as its key. Its Backspace on the empty field,
// which leaves the field as it was, reaches the program too, whether the browser names the key or
// not (229, as the keyboards of phones send it); an unnamed key that brings text is that text.
TEST_F(KeyEchoInBrowser, TheOnScreenKeyboardTypesAsTheDesktopKeyboard) {
    start_echo();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(wait_echo([](const TextScreen& s) { return row_text(s, 1) != ""; }, start_ms));
    ASSERT_TRUE(browser_cdp(browser, "Emulation.setTouchEmulationEnabled",
                            "{\"enabled\":true,\"maxTouchPoints\":5}"))
        << browser.error;
    ASSERT_TRUE(browser_tap(browser, 700, 450, true)) << browser.error;
    ASSERT_EQ(script("return document.activeElement ? document.activeElement.id : '';"), "command");
    // The browser's protocol: a command and its parameters.
    using Event = std::pair<const char*, std::string>;
    auto key = [](const char* type, const char* name, int code) {
        return Event{"Input.dispatchKeyEvent",
                     std::string("{\"type\":\"") + type + "\",\"key\":\"" + name +
                         "\",\"windowsVirtualKeyCode\":" + std::to_string(code) + "}"};
    };
    auto text = [](const char* typed) {
        return Event{"Input.insertText", std::string("{\"text\":\"") + typed + "\"}"};
    };
    const Event unnamed_down = key("rawKeyDown", "Unidentified", 229);
    const Event unnamed_up = key("keyUp", "Unidentified", 229);
    struct Typed {
        const char* what;
        std::vector<Event> events;
        unsigned modifiers; // as the desktop's row of the same key
        std::vector<std::string> inkeys;
        std::vector<int> hits;
    };
    const Typed typed[] = {
        {"Backspace on the empty field, unnamed", {unnamed_down, unnamed_up}, 0, {"8"}, {8, -8}},
        {"Backspace on the empty field, named",
         {key("rawKeyDown", "Backspace", 8), key("keyUp", "Backspace", 8)},
         0,
         {"8"},
         {8, -8}},
        {"an unnamed key that brings text",
         {unnamed_down, text("a"), unnamed_up},
         0,
         {"97"},
         {97, -97}},
        {"A", {text("A")}, XTEST_SHIFT, {"65"}, {65, -65}},
        {"a", {text("a")}, 0, {"97"}, {97, -97}},
        {"Enter", {text("\\n")}, 0, {"13"}, {13, -13}},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.what);
        for (const Event& event : t.events)
            ASSERT_TRUE(browser_cdp(browser, event.first, event.second)) << browser.error;
        EXPECT_TRUE(echo_logged([&](const std::function<bool(const TextScreen&)>& ready,
                                    int timeout_ms) { return wait_echo(ready, timeout_ms); },
                                screen, at, inkey_entries(t.inkeys),
                                hits_with_modifiers(t.modifiers, t.hits), react_ms));
    }
}

// A key held down while the page loses the focus is released: the browser never reports a
// release that happened elsewhere.
TEST_F(KeyEchoInBrowser, LosingTheFocusReleasesTheKeysHeld) {
    start_echo();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(wait_echo([](const TextScreen& s) { return row_text(s, 1) != ""; }, start_ms));
    std::string body = "{\"actions\":[{\"type\":\"key\",\"id\":\"keyboard\",\"actions\":["
                       "{\"type\":\"keyDown\",\"value\":\"a\"}]}]}";
    ASSERT_NE(browser_command(browser, "POST", "/actions", body), "") << browser.error;
    ASSERT_TRUE(echo_logged([&](const std::function<bool(const TextScreen&)>& ready,
                                int timeout_ms) { return wait_echo(ready, timeout_ms); },
                            screen, at, {"I 97"}, {"H 97"}, react_ms));
    // Another tab takes the focus.
    std::string handle = json_text(json_member(
        browser_command(browser, "POST", "/window/new", "{\"type\":\"tab\"}"), "handle"));
    std::string first = json_text(browser_command(browser, "GET", "/window"));
    ASSERT_FALSE(handle.empty()) << browser.error;
    ASSERT_NE(
        browser_command(browser, "POST", "/window", "{\"handle\":" + json_quote(handle) + "}"), "");
    ASSERT_NE(browser_command(browser, "POST", "/window", "{\"handle\":" + json_quote(first) + "}"),
              "");
    EXPECT_TRUE(echo_logged([&](const std::function<bool(const TextScreen&)>& ready,
                                int timeout_ms) { return wait_echo(ready, timeout_ms); },
                            screen, at, {}, {"H -97"}, react_ms));
}

// A runtime error's box, answered by key: Yes goes on with the program, whose keys reach it
// again; answered No by a click, the program ends in order, with exit code 0. Assistive
// technology reads the box once: the dialog is named by its caption and described by its text,
// and the page's log does not have them.
TEST_F(KeyEchoInBrowser, ARuntimeErrorsBoxAnsweredYesGoesOnAndAnsweredNoEndsTheProgram) {
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        start_echo({"key", "error", "9"});
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(wait_echo(
            [](const TextScreen& s) {
                return screen_text(s, 1).find("PRESS A KEY") != std::string::npos;
            },
            start_ms))
            << row_text(screen, 1);
        ASSERT_TRUE(browser_key(browser, "k"));
        std::string shown = wait_box();
        EXPECT_EQ(shown.substr(0, shown.find('|')), "Unhandled Error #9");
        EXPECT_NE(shown.find("Subscript out of range\nContinue?"), std::string::npos) << shown;
        EXPECT_EQ(script("var d = document.getElementById('message-box');"
                         "function text(a) {"
                         "  return document.getElementById(d.getAttribute(a)).textContent; }"
                         "return text('aria-labelledby') + '|' + text('aria-describedby');"),
                  shown);
        EXPECT_EQ(script("var log = document.querySelector('[role=log]');"
                         "return log ? log.textContent : '';")
                      .find("Subscript"),
                  std::string::npos)
            << "the box's lines in the log";
        if (yes) {
            ASSERT_TRUE(browser_key(browser, wd_key::Return));
            ASSERT_TRUE(wait_until([&] { return box().empty(); }, react_ms, 50));
            ASSERT_TRUE(browser_key(browser, "q"));
            EXPECT_TRUE(wait_echo(
                [](const TextScreen& s) {
                    for (int row = 3; row <= 24; ++row)
                        if (screen_text(s, row, 41, 78).rfind("H 113", 0) == 0) return true;
                    return false;
                },
                react_ms))
                << "the program took no key after Yes";
            EXPECT_EQ(page_notice(browser), "");
        } else {
            ASSERT_NE(script("var b = document.querySelectorAll('#message-box button');"
                             "b[1].click(); return b[1].textContent;"),
                      "");
            EXPECT_EQ(wait_for_end(), 0) << page_notice(browser);
        }
        TearDown();
    }
}

// An integer division by zero: the fault's box, then the end with exit code 1, never a dead page.
TEST_F(KeyEchoInBrowser, ADivisionByZeroShowsTheFaultsBoxAndEndsWithExitCode1) {
    start_echo({"key", "divide"});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(wait_echo(
        [](const TextScreen& s) {
            return screen_text(s, 1).find("PRESS A KEY") != std::string::npos;
        },
        start_ms));
    ASSERT_TRUE(browser_key(browser, "k"));
    EXPECT_EQ(wait_box(), "Critical Error|Division by zero");
    ASSERT_TRUE(browser_key(browser, wd_key::Escape));
    EXPECT_EQ(wait_for_end(), 1) << page_notice(browser);
}

} // namespace
