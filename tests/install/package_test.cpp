// The Debian package, built by CPack and unpacked into a folder of the test's own
// (ES_PACKAGE_ROOT) as dpkg would install it: its dependencies, and the game started from where
// the package puts it, up to the first picture of its introduction on a private X server.
// lintian runs beside these tests, as a test of its own.
#include <gtest/gtest.h> // before Xlib, whose None and Bool macros it cannot stand

#include "tests/install/install_support.h"
#include "tests/window/support/program_in_window.h"

#include <string>

namespace {

constexpr int start_ms = 10000; // a window and its first picture on a loaded machine

class PackagedGame : public ProgramInWindow {
  protected:
    // The package is made from the plain build only: one made from the sanitizer build would
    // depend on the sanitizer's runtime libraries, and lintian's view of it would say nothing of
    // the package players install. The sanitizer build runs the game in the window tests.
    void SetUp() override {
        if (!ES_PACKAGE_BUILT) GTEST_SKIP() << "no package in the sanitizer build";
    }
};

} // namespace

// dpkg-shlibdeps found the libraries the program links: the C and C++ runtimes, FreeGLUT, Xlib.
TEST_F(PackagedGame, DependsOnThePackagesOfTheLibrariesTheGameLinks) {
    std::string depends = command_output("dpkg-deb --field '" ES_PACKAGE_FILE "' Depends");
    for (const char* package : {"libc6", "libstdc++6", "libglut", "libx11-6", "libncursesw6"})
        EXPECT_NE(depends.find(package), std::string::npos) << package << " in " << depends;
}

TEST_F(PackagedGame, TheGameInstalledFromThePackageShowsItsIntroduction) {
    start_server();
    ASSERT_FALSE(HasFatalFailure());
    start_program(ES_PACKAGE_ROOT "/usr/games/empty-streets", {});
    ASSERT_FALSE(HasFatalFailure());
    find_window(start_ms);
    ASSERT_FALSE(HasFatalFailure());
    await_introduction(start_ms);
}
