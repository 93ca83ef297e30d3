#include "tests/support/watchdog.h"

#include "tests/support/child_process.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int WATCHDOG_EXIT = 124;

std::atomic<long long> deadline_ms{0}; // 0 while disarmed
std::atomic<int> armed_seconds{0};

// One thread for the process, started with the first arming, that looks at the deadline every
// 50 ms.
void watch() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        long long deadline = deadline_ms.load();
        if (deadline == 0 || monotonic_ms() < deadline) continue;
        fprintf(stderr, "watchdog: the test still ran after %d s\n", armed_seconds.load());
        fflush(nullptr);
        std::_Exit(WATCHDOG_EXIT);
    }
}

} // namespace

void watchdog_arm(int seconds) {
    static bool started = (std::thread(watch).detach(), true);
    (void)started;
    armed_seconds.store(seconds);
    deadline_ms.store(monotonic_ms() + seconds * 1000LL);
}

void watchdog_disarm() {
    deadline_ms.store(0);
}
