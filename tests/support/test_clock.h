// A clock the test controls, put in the runtime's clock_source: its time moves only when the test
// sets it or when the runtime sleeps or waits on it, by exactly the time slept (a wait ends at
// its timeout, or at `wake_at` when another thread would wake it first). What the runtime does
// while time passes (a key pressed at 80 ms, a stop) is scripted through `at_sleep`, which is
// called after every sleep with the new time. One thread only: the runtime's own threads are not
// started.
#pragma once

#include "runtime/clock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

struct TestClock {
    int64_t now;
    std::vector<int> sleeps; // every sleep and wait the runtime asked for, in order
    std::function<void(int64_t now)> at_sleep;
    int64_t wake_at; // when another thread would cut a wait on a word short; -1: never
};

inline TestClock test_clock;

// Puts the test clock in place at `start` milliseconds, with no sleeps and no script.
inline void use_test_clock(int64_t start = 0) {
    test_clock = TestClock{start, {}, {}, -1};
    clock_source.now_ms = [] { return test_clock.now; };
    clock_source.sleep_ms = [](int ms) {
        test_clock.sleeps.push_back(ms);
        test_clock.now += ms > 0 ? ms : 0;
        if (test_clock.at_sleep) test_clock.at_sleep(test_clock.now);
    };
    // A wait on a word lasts its timeout, unless the wake-up comes first.
    clock_source.wait_ms = [](const std::atomic<uint32_t>&, uint32_t, int timeout_ms) {
        test_clock.sleeps.push_back(timeout_ms);
        int64_t end = test_clock.now + (timeout_ms > 0 ? timeout_ms : 0);
        if (test_clock.wake_at > test_clock.now && test_clock.wake_at <= end)
            end = test_clock.wake_at;
        test_clock.now = end;
        if (test_clock.at_sleep) test_clock.at_sleep(test_clock.now);
    };
}

// The time slept in all, in milliseconds.
inline int64_t test_clock_slept() {
    int64_t total = 0;
    for (int ms : test_clock.sleeps) total += ms;
    return total;
}
