// The process: the executable's path and folder, the working directory, the x87 precision, the
// arithmetic fault and the immediate end.
#include "platform/process.h"
#include "tests/support/child_process.h"

#include <cfloat>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace fs = std::filesystem;

TEST(Executable, PathNamesThisProgramAndItsFolder) {
    std::string path = platform_executable_path();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
    EXPECT_EQ(fs::path(path).filename(), TEST_PROGRAM_NAME);
    std::string folder = platform_executable_folder();
    EXPECT_TRUE(fs::equivalent(folder, fs::path(path).parent_path())) << folder;
    EXPECT_EQ(path.substr(0, folder.size()), folder);
    EXPECT_NE(folder.back(), '/');
    EXPECT_NE(folder.back(), '\\');
}

TEST(WorkingDirectory, FollowsTheFolderGiven) {
    fs::path before = fs::current_path();
    fs::path temp = fs::canonical(fs::temp_directory_path()); // without a separator at its end
    ASSERT_TRUE(platform_set_working_directory(temp.string()));
    EXPECT_TRUE(fs::equivalent(fs::current_path(), temp));
    EXPECT_FALSE(platform_set_working_directory((temp / "no such folder here").string()));
    EXPECT_TRUE(fs::equivalent(fs::current_path(), temp));
    ASSERT_TRUE(platform_set_working_directory(before.string()));
}

// Long double sums keep the 64 bits of their mantissa; a thread starts with what the system gives
// it (on Windows 53 bits), so the precision is set on the thread that computes.
TEST(ExtendedPrecision, KeepsSixtyFourBitsOfMantissa) {
    static_assert(LDBL_MANT_DIG == 64);
    long double kept = 0;
    std::thread([&] {
        platform_set_extended_precision();
        volatile long double one = 1, tiny = 1.0L / (1ULL << 62);
        kept = (one + tiny) - one;
    }).join();
    EXPECT_EQ(kept, 1.0L / (1ULL << 62));
}

namespace {

void on_fault(int signal_number) {
    fprintf(stderr, "fault %d\n", signal_number);
    fflush(stderr);
    std::_Exit(7);
}

volatile int zero = 0;

// The division itself, not the undefined-behaviour checker of a sanitized build, must fault.
__attribute__((no_sanitize("undefined"), noinline)) int divide_by_zero() {
    volatile int numerator = 1;
    return numerator / zero;
}

} // namespace

// An integer division by zero reaches the installed handler, on whichever thread it happens,
// with the arithmetic-fault signal; installing again replaces the handler.
TEST(ArithmeticFault, ReachesTheHandlerOnTheFaultingThread) {
    for (bool own_thread : {false, true}) {
        SCOPED_TRACE(own_thread ? "another thread" : "the main thread");
        ChildResult r = run_child([own_thread] {
            platform_install_fault_handler(+[](int) { std::_Exit(8); });
            platform_install_fault_handler(on_fault);
            if (own_thread)
                std::thread([] { fprintf(stderr, "went on with %d\n", divide_by_zero()); }).join();
            else
                fprintf(stderr, "went on with %d\n", divide_by_zero());
        });
        EXPECT_TRUE(r.exited) << r.err;
        EXPECT_EQ(r.exit_code, 7) << r.err;
        EXPECT_NE(r.err.find("fault " + std::to_string(SIGFPE) + "\n"), std::string::npos) << r.err;
    }
}

namespace {
void report_atexit() {
    fprintf(stderr, "atexit ran\n");
}
} // namespace

// The end is immediate: exit handlers do not run, yet what was written is not lost.
TEST(ProcessEnd, EndsAtOnceWithTheCodeAfterFlushing) {
    ChildResult r = run_child([] {
        atexit(report_atexit);
        static char buffer[256];
        setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
        fprintf(stderr, "written before the end\n");
        platform_exit(42);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 42);
    EXPECT_EQ(r.err, "written before the end\n");
}
