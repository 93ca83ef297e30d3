// The Debian package, built by CPack and unpacked into a folder of the test's own
// (ES_PACKAGE_ROOT) as dpkg would install it: its dependencies, and the game started from where
// the package puts it, up to the first picture of its introduction on a private X server.
// lintian runs beside these tests, as a test of its own.
#include <gtest/gtest.h> // before Xlib, whose None and Bool macros it cannot stand

#include "game/texts.h"
#include "tests/install/install_support.h"
#include "tests/window/support/screen_reader.h"
#include "tests/window/support/xclient.h"
#include "tests/window/support/xserver.h"

#include <string>

namespace {

constexpr int start_ms = 10000; // a window and its first picture on a loaded machine

class PackagedGame : public ::testing::Test {
  protected:
    void TearDown() override {
        program_stop(program);
        if (display) XCloseDisplay(display);
        xserver_stop(server);
    }

    // The package is made from the plain build only: one made from the sanitizer build would
    // depend on the sanitizer's runtime libraries, and lintian's view of it would say nothing of
    // the package players install. The sanitizer build runs the game in the window tests.
    void SetUp() override {
        if (!ES_PACKAGE_BUILT) GTEST_SKIP() << "no package in the sanitizer build";
    }

    XServer server{};
    Display* display = nullptr;
    TestProgram program{};
};

// One row as text, trailing blanks removed.
std::string row_text(const TextScreen& screen, int row) {
    std::string text = screen_text(screen, row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

} // namespace

// dpkg-shlibdeps found the libraries the program links: the C and C++ runtimes, FreeGLUT, Xlib.
TEST_F(PackagedGame, DependsOnThePackagesOfTheLibrariesTheGameLinks) {
    std::string depends = command_output("dpkg-deb --field '" ES_PACKAGE_FILE "' Depends");
    for (const char* package : {"libc6", "libstdc++6", "libglut", "libx11-6", "libncursesw6"})
        EXPECT_NE(depends.find(package), std::string::npos) << package << " in " << depends;
}

TEST_F(PackagedGame, TheGameInstalledFromThePackageShowsItsIntroduction) {
    ASSERT_TRUE(xserver_start(server));
    display = xclient_open(server);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(program_launch(program, server, ES_PACKAGE_ROOT "/usr/games/empty-streets", {}));
    Window window = xwin_find_by_title(display, "Untitled", start_ms);
    ASSERT_NE(window, Window(None)) << "no window";
    TextScreen screen{};
    EXPECT_TRUE(screen_wait(
        display, window, screen,
        [](const TextScreen& s) { return row_text(s, 3) == IntroductionText.lines[0]; }, start_ms))
        << "no introduction: " << screen.error << " / " << row_text(screen, 3);
}
