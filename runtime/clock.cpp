#include "runtime/clock.h"

#include "platform/clocks.h"
#include "platform/threads.h"
#include "runtime/errors.h"
#include "runtime/flags.h"
#include "runtime/statements.h"

#include <cmath>

namespace {
// The monotonic clock's reading at program load; clock_ms counts from here. The clock may start
// anywhere (under an accelerated test clock it starts from a large value).
const int64_t process_start_ms = platform_monotonic_ms();
constexpr uint32_t MS_PER_DAY = 86400000;
// Whether rt_limit has granted a pass. limit_last itself cannot tell: in the first millisecond of
// the process the clock reads 0.
bool limit_started = false;

int64_t monotonic_since_start_ms() {
    return platform_monotonic_ms() - process_start_ms;
}

} // namespace

ClockSource clock_source = {monotonic_since_start_ms, platform_sleep_ms, platform_wait_word};
uint32_t time_base_clock;
uint32_t time_base_midnight_ms;
double limit_last;

int64_t clock_ms() {
    return clock_source.now_ms();
}

// The calendar clock has millisecond resolution here, so no wait for a second boundary is needed:
// the base is taken at one instant from both clocks.
void clock_time_base_init() {
    int64_t calendar = platform_calendar_ms();
    time_base_clock = uint32_t(clock_ms());
    int64_t since_midnight = platform_ms_since_local_midnight(calendar >= 0 ? calendar : 0);
    time_base_midnight_ms = since_midnight >= 0 ? uint32_t(since_midnight) : 0;
}

double rt_timer(double accuracy, int32_t accuracy_given) {
    if (pending_error.load() != 0) return 0;
    uint64_t since_base = uint32_t(uint32_t(clock_ms()) - time_base_clock);
    uint32_t m = uint32_t((since_base + time_base_midnight_ms) % MS_PER_DAY);
    double t = m / 1000.0;
    double step = 18.2;
    if (accuracy_given) {
        if (accuracy <= 0) {
            rt_error(ERROR_ILLEGAL_FUNCTION_CALL);
            return 0;
        }
        step = 1 / accuracy;
    }
    t = std::nearbyint(t * step) / step;
    return accuracy_given ? t : double(float(t));
}

// Both waits sleep on program_wake, which every key press, a pause and the stop change, so that
// a waiting screen wakes the program thread only when something happened. The untimed wait
// sleeps until the word changes; a timed wait until its end or the change, and finishes with one
// exact short sleep. Either looks again every second all the same, in case a change came
// without its wake-up.
void rt_sleep(int32_t seconds, int32_t seconds_given) {
    if (pending_error.load() != 0) return;
    sleep_wake.store(0);
    int64_t start = seconds_given ? clock_ms() : 0;
    double wait = seconds_given ? seconds * 1000.0 : 0;
    // Without a positive duration only a key ends the wait: the program waits for the player.
    if (wait <= 0) rt_player_waits(PLAYER_WAIT_KEY, key_presses.load());
    for (;;) {
        uint32_t seen = program_wake.load();
        stmt_check(0);
        if (sleep_wake.load() != 0 || stop_requested.load() != 0) return;
        int timeout = WAKE_SAFETY_LOOK_MS;
        if (wait > 0) {
            int64_t now = clock_ms();
            if (start > now) return;
            double elapsed = double(now - start);
            if (elapsed >= wait) return;
            int remaining = int(wait - elapsed);
            if (remaining < 1) remaining = 1;
            if (remaining < 10) {
                clock_source.sleep_ms(remaining);
                return;
            }
            timeout = remaining;
        }
        rt_program_waits();
        clock_source.wait_ms(program_wake, seen, timeout);
    }
}

void rt_limit_reset() {
    limit_started = false;
    limit_last = 0;
}

void rt_limit(double rate) {
    if (pending_error.load() != 0) return;
    if (rate <= 0) {
        rt_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    double period = 1000 / rate;
    if (period > 60000) {
        rt_error(ERROR_ILLEGAL_FUNCTION_CALL);
        return;
    }
    for (;;) {
        uint32_t seen = program_wake.load();
        double now = double(clock_ms());
        // The last pass may lie up to a millisecond ahead of the clock, which counts whole
        // milliseconds; only a clock that went back by more than a period starts a new grid.
        if (!limit_started || limit_last > now + period) {
            limit_started = true;
            limit_last = now;
            return;
        }
        double elapsed = now - limit_last;
        if (period <= elapsed) {
            // Late: keep the grid when only slightly late, otherwise start a new one from now.
            limit_last = elapsed <= period + 16 ? limit_last + period : now;
            return;
        }
        int remaining = int(period - elapsed);
        if (remaining < 1) remaining = 1;
        // One sleep until the pass is due, exact to the millisecond, unless a pause or the stop
        // changes program_wake first (keys do too, and only cost another look): one wake-up a
        // pass. A stop or a pause that came before `seen` was read changes the word no more.
        if (stop_requested.load() != 0 || pause_active.load() != 0) stmt_check(0);
        rt_program_waits();
        clock_source.wait_ms(program_wake, seen, remaining);
        if (program_wake.load() == seen && double(clock_ms()) >= std::floor(limit_last + period)) {
            limit_last += period;
            return;
        }
        stmt_check(0);
    }
}
