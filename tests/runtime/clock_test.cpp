// The clock and the timed waits. The logic runs on a clock the test controls, so that every
// result is exact; the real clocks are checked only for what they must be, with room for a busy
// machine.
#include "platform/clocks.h"
#include "platform/threads.h"
#include "runtime/clock.h"
#include "runtime/flags.h"
#include "tests/support/test_clock.h"

#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {

void reset_flags() {
    pending_error.store(0);
    sleep_wake.store(0);
    stop_requested.store(0);
    pause_active.store(0);
    threads_done.program_parked.store(0);
    rt_limit_reset();
}

constexpr double PERIOD_30 = 1000.0 / 30;

} // namespace

// The time of day is the time base plus the clock's progress since it, modulo a day, in unsigned
// 32-bit arithmetic: a clock that starts near the top of its range must not matter.
TEST(Clock, TimerGivesTheTimeOfDayInStepsOfItsAccuracy) {
    struct Case {
        int64_t base_clock;     // clock_ms when the base was taken
        uint32_t base_midnight; // ms since midnight then
        int64_t later;          // ms after the base
        int64_t expected_ms;    // ms since midnight read by rt_timer
    } cases[] = {
        {5000, 45296789, 1234, 45298023}, // 12:34:56.789 + 1.234 s
        {4294967290, 1000, 20, 1020},     // the low 32 bits of the clock wrap
        {7, 86400000 - 30, 60, 30},       // past midnight: from 0 again
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected_ms);
        reset_flags();
        use_test_clock(c.base_clock);
        time_base_clock = uint32_t(clock_ms());
        time_base_midnight_ms = c.base_midnight;
        test_clock.now += c.later;
        double t = rt_timer(0.001, 1);
        EXPECT_EQ(std::nearbyint(t * 1000), double(c.expected_ms)); // whole milliseconds
        EXPECT_DOUBLE_EQ(t, double(c.expected_ms) / 1000);
        // Without an accuracy: steps of 1/18.2 s, held in single precision.
        double coarse = rt_timer(0, 0);
        EXPECT_EQ(coarse,
                  double(float(std::nearbyint(double(c.expected_ms) / 1000 * 18.2) / 18.2)));
    }
}

// The time base comes from the real calendar clock: the time of day read right after it agrees
// with the calendar's, within what a busy machine may take between the two readings.
TEST(Clock, TimeBaseFollowsTheCalendarClock) {
    reset_flags();
    clock_time_base_init();
    double t = rt_timer(0.001, 1);
    double expected = platform_ms_since_local_midnight(platform_calendar_ms()) / 1000.0;
    if (expected < 5) GTEST_SKIP() << "midnight is passing";
    EXPECT_NEAR(t, expected, 2.0);
}

TEST(Clock, TimerRejectsAnAccuracyOfZeroOrLess) {
    for (double accuracy : {0.0, -1.0}) {
        reset_flags();
        EXPECT_EQ(rt_timer(accuracy, 1), 0.0);
        EXPECT_EQ(pending_error.load(), 5);
    }
}

// The real clock starts near 0 with the process and counts elapsed time, not processor time: a
// sleep advances it by at least its length.
TEST(Clock, RealClockStartsNearZeroAndCountsElapsedTime) {
    int64_t before = clock_ms();
    EXPECT_LT(before, 60000);
    platform_sleep_ms(50);
    int64_t elapsed = clock_ms() - before;
    EXPECT_GE(elapsed, 50);
    EXPECT_LT(elapsed, 10000);
}

// Without a duration the wait ends on the first key pressed after it began (a key pressed before
// does not count): the key wakes the wait at once.
TEST(Sleep, EndsOnAKeyPressedAfterItBegan) {
    reset_flags();
    use_test_clock();
    sleep_wake.store(1);
    test_clock.wake_at = 80; // the keyboard's press wakes the program
    test_clock.at_sleep = [](int64_t now) {
        if (now >= 80) sleep_wake.store(1);
    };
    rt_sleep(0, 0);
    EXPECT_EQ(test_clock.now, 80);
}

// A wait of one second ends exactly on time.
TEST(Sleep, WaitsItsDurationWithoutAKey) {
    reset_flags();
    use_test_clock(123456);
    rt_sleep(1, 1);
    EXPECT_EQ(test_clock.now, 123456 + 1000);
}

TEST(Sleep, ReturnsAtOnceWhileAnErrorIsPending) {
    reset_flags();
    use_test_clock();
    pending_error.store(9);
    rt_sleep(5, 1);
    EXPECT_EQ(test_clock.now, 0);
    EXPECT_EQ(pending_error.load(), 9);
}

// A stop parks the program thread inside the wait; it never returns. On the real clock and a real
// thread, as the runtime does it.
TEST(Sleep, ParksTheProgramThreadAtOnceOnAStop) {
    reset_flags();
    std::atomic<bool> returned{false};
    std::thread([&] {
        rt_sleep(0, 0);
        returned.store(true);
    }).detach();
    platform_sleep_ms(30);
    stop_requested.store(1); // as the shutdown does
    rt_wake_program();
    for (int waited = 0; waited < 10000 && !threads_done.program_parked.load(); ++waited)
        platform_sleep_ms(1);
    EXPECT_EQ(threads_done.program_parked.load(), 1);
    EXPECT_FALSE(returned.load());
}

// Thirty passes in a tight loop take one second: pass k is granted at the k-th point of the
// 33.3 ms grid, on the first whole millisecond there, after one sleep.
TEST(Limit, HoldsALoopToThirtyPassesASecond) {
    reset_flags();
    use_test_clock(5000);
    rt_limit(30);
    EXPECT_EQ(limit_last, 5000.0);
    double grid = 5000;
    for (int pass = 1; pass <= 30; ++pass) {
        size_t sleeps = test_clock.sleeps.size();
        rt_limit(30);
        grid += PERIOD_30;
        EXPECT_EQ(limit_last, grid) << pass;
        EXPECT_EQ(test_clock.now, int64_t(std::floor(grid))) << pass;
        EXPECT_EQ(test_clock.sleeps.size(), sleeps + 1) << pass;
    }
    EXPECT_NEAR(double(test_clock.now), 6000.0, 1.0);
}

// A pass less than 16 ms late keeps the grid and is granted at once; one later than that starts a
// new grid from its own time.
TEST(Limit, KeepsTheGridAfterASlightlyLatePassAndRestartsItAfterALongOne) {
    reset_flags();
    use_test_clock();
    rt_limit(30);
    rt_limit(30);
    EXPECT_EQ(limit_last, PERIOD_30);
    test_clock.now += 40; // the caller worked 40 ms: due since 7 ms
    size_t sleeps = test_clock.sleeps.size();
    rt_limit(30);
    EXPECT_EQ(test_clock.sleeps.size(), sleeps); // no wait
    EXPECT_EQ(limit_last, PERIOD_30 + PERIOD_30);

    test_clock.now += 100; // far too late
    rt_limit(30);
    EXPECT_EQ(test_clock.sleeps.size(), sleeps);
    double restart = double(test_clock.now);
    EXPECT_EQ(limit_last, restart);
    rt_limit(30); // the next pass follows the new grid
    EXPECT_EQ(limit_last, restart + PERIOD_30);
    EXPECT_EQ(test_clock.now, int64_t(std::floor(restart + PERIOD_30)));
}

TEST(Limit, RejectsRatesOfZeroOrLessAndBelowOnePassAMinute) {
    for (double rate : {0.0, -5.0, 1.0 / 61}) {
        reset_flags();
        rt_limit(rate);
        EXPECT_EQ(pending_error.load(), 5) << rate;
    }
    reset_flags();
    rt_limit(1.0 / 59);
    EXPECT_EQ(pending_error.load(), 0);
}

// The wait for the next pass sleeps whole, but a stop (or a pause) wakes it: the program thread
// parks at once rather than when the pass is due. On the real clock and a real thread.
TEST(Limit, ParksTheProgramThreadAtOnceOnAStopDuringItsWait) {
    reset_flags();
    std::atomic<bool> returned{false};
    std::thread([&] {
        rt_limit(0.5); // a pass every two seconds
        rt_limit(0.5);
        returned.store(true);
    }).detach();
    // Whether the stop comes before the wait begins or during it, the thread parks at once.
    platform_sleep_ms(30);
    stop_requested.store(1); // as the shutdown does
    rt_wake_program();
    for (int waited = 0; waited < 1000 && !threads_done.program_parked.load(); ++waited)
        platform_sleep_ms(1);
    EXPECT_EQ(threads_done.program_parked.load(), 1);
    EXPECT_FALSE(returned.load());
}
