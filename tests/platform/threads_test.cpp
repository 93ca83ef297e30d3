// Sleeps and the timed wait on a word, on the real clock of this machine. Only lower bounds and
// generous upper bounds are checked: the machine may be loaded.
#include "platform/clocks.h"
#include "platform/threads.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

TEST(Sleep, LastsAtLeastItsLength) {
    for (int ms : {1, 9, 30}) {
        int64_t start = platform_monotonic_ms();
        platform_sleep_ms(ms);
        EXPECT_GE(platform_monotonic_ms() - start, ms - 1) << ms;
    }
    int64_t start = platform_monotonic_ms();
    for (int i = 0; i < 100; ++i) platform_sleep_ms(0); // a yield each, not a tick of the timer
    EXPECT_LT(platform_monotonic_ms() - start, 1000);
}

// A wait ends at once when the word no longer holds what the waiter saw, and when a writer wakes
// it after a store; an unchanged word keeps it waiting.
TEST(WordWait, EndsWhenTheWordChanges) {
    std::atomic<uint32_t> word{5};
    int64_t start = platform_monotonic_ms();
    platform_wait_word(word, 4, 10000);
    EXPECT_LT(platform_monotonic_ms() - start, 5000) << "a stale value waits";

    std::atomic<bool> waiting{false}, returned{false};
    std::thread waiter([&] {
        waiting.store(true);
        while (word.load() == 5) platform_wait_word(word, 5, 10000);
        returned.store(true);
    });
    while (!waiting.load()) platform_sleep_ms(1);
    platform_sleep_ms(50);
    EXPECT_FALSE(returned.load()) << "an unchanged word ends the wait";
    start = platform_monotonic_ms();
    word.store(6);
    platform_wake_word(word);
    waiter.join();
    EXPECT_LT(platform_monotonic_ms() - start, 5000) << "the wake is lost";
}

TEST(WordWait, ReturnsByItsTimeout) {
    std::atomic<uint32_t> word{1};
    int64_t start = platform_monotonic_ms();
    for (int i = 0; i < 3; ++i) platform_wait_word(word, 1, 20);
    EXPECT_LT(platform_monotonic_ms() - start, 5000);
}
