// A read of the key buffer that waits, watched through /proc (Linux only): the key that ends the
// wait is not lost.
#include "tests/display/key_queues.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Whether thread `tid` of this process is blocked in a futex wait, as /proc tells.
bool waits_in_futex(pid_t tid) {
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    file >> number;
    return number == SYS_futex;
}

} // namespace

// A read that finds nothing after a read that found nothing waits; a key ends the wait, but the
// read still returns nothing and the key stays queued for the next read, in both queues.
TEST(KeyInkey, AKeyThatEndsAWaitStaysForTheNextRead) {
    fresh_keyboard();
    EXPECT_EQ(inkey(), "");
    const pid_t reader = pid_t(syscall(SYS_gettid));
    bool pressed = false;
    std::thread presser([&] {
        for (int waited = 0; waited < 5000 && !waits_in_futex(reader); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pressed = waits_in_futex(reader);
        key_down('k');
    });
    std::string during_wait = inkey();
    presser.join();
    ASSERT_TRUE(pressed) << "the second empty read did not wait";
    EXPECT_EQ(during_wait, "");
    EXPECT_EQ(inkey(), "k");
    EXPECT_EQ(hits(), std::vector<int32_t>{'k'});
}
