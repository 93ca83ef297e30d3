// The monotonic clock and the calendar clock with local time.
#include "platform/clocks.h"
#include "platform/threads.h"

#include <chrono>
#include <gtest/gtest.h>

TEST(MonotonicClock, NeverGoesBackAndCountsSleeps) {
    int64_t previous = platform_monotonic_ms();
    for (int i = 0; i < 100000; ++i) {
        int64_t now = platform_monotonic_ms();
        ASSERT_GE(now, previous);
        previous = now;
    }
    int64_t start = platform_monotonic_ms();
    platform_sleep_ms(50);
    EXPECT_GE(platform_monotonic_ms() - start, 49);
}

TEST(CalendarClock, ReadsTheSystemsTimeInMilliseconds) {
    using namespace std::chrono;
    int64_t expected = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    EXPECT_NEAR(double(platform_calendar_ms()), double(expected), 1000);
}

// Whatever the machine's time zone, local midnight differs from UTC's by whole quarters of an
// hour: the milliseconds, seconds and minutes within the quarter pass through unchanged, and the
// result is a time of day.
TEST(CalendarClock, LocalTimeOfDayKeepsTheQuarterHoursPhase) {
    constexpr int64_t DAY_MS = 86400000;
    constexpr int64_t QUARTER_HOUR_MS = 900000;
    const int64_t instants[] = {
        0,             // the epoch
        86399999,      // its last millisecond of the day, UTC
        951782400500,  // 2000-02-29 00:00:00.500 UTC
        1700000000123, // 2023-11-14 22:13:20.123 UTC
        1719792000000, // 2024-07-01 00:00:00.000 UTC, summer time in the north
        4102444799999, // 2099-12-31 23:59:59.999 UTC
        platform_calendar_ms(),
    };
    for (int64_t instant : instants) {
        int64_t time_of_day = platform_ms_since_local_midnight(instant);
        EXPECT_GE(time_of_day, 0) << instant;
        EXPECT_LT(time_of_day, DAY_MS) << instant;
        EXPECT_EQ(time_of_day % QUARTER_HOUR_MS, instant % QUARTER_HOUR_MS) << instant;
    }
}
