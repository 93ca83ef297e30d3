#include "platform/clocks.h"

#include <windows.h>

namespace {

// FILETIME counts 100-nanosecond intervals since 1601-01-01; the epoch is 1970-01-01.
constexpr int64_t FILETIME_EPOCH = 116444736000000000LL;
constexpr int64_t FILETIME_PER_MS = 10000;

int64_t performance_frequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

} // namespace

// The performance counter in milliseconds, split so that the product cannot overflow.
int64_t platform_monotonic_ms() {
    static const int64_t frequency = performance_frequency();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    int64_t ticks = counter.QuadPart;
    return ticks / frequency * 1000 + ticks % frequency * 1000 / frequency;
}

int64_t platform_calendar_ms() {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    int64_t ticks = int64_t((uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    return (ticks - FILETIME_EPOCH) / FILETIME_PER_MS;
}

// The local time of day under the rules of the system's time zone for that date (daylight saving
// time included).
int64_t platform_ms_since_local_midnight(int64_t epoch_ms) {
    int64_t ticks = epoch_ms * FILETIME_PER_MS + FILETIME_EPOCH;
    if (ticks < 0) return -1;
    FILETIME utc_time{DWORD(uint64_t(ticks) & 0xFFFFFFFFu), DWORD(uint64_t(ticks) >> 32)};
    SYSTEMTIME utc, local;
    if (!FileTimeToSystemTime(&utc_time, &utc) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return -1;
    int64_t second_of_day = local.wHour * 3600 + local.wMinute * 60 + local.wSecond;
    return second_of_day * 1000 + local.wMilliseconds;
}
