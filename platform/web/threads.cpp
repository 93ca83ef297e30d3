// Threads in a browser page are Web Workers sharing the module's memory. A sleep and a timed wait
// on a word are waits on the memory's futex (Atomics.wait), which a worker may make; the page's
// own thread never sleeps nor waits, so none of these runs there.
#include "platform/threads.h"

#include <climits>
#include <cmath>
#include <emscripten/threading.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

void platform_sleep_ms(int ms) {
    if (ms <= 0) {
        sched_yield();
        return;
    }
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {}
}

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

void platform_wait_word(const std::atomic<uint32_t>& word, uint32_t seen, int timeout_ms) {
    double timeout = timeout_ms == PLATFORM_WAIT_FOREVER ? INFINITY : double(timeout_ms);
    emscripten_futex_wait(const_cast<std::atomic<uint32_t>*>(&word), seen, timeout);
}

void platform_wake_word(const std::atomic<uint32_t>& word) {
    emscripten_futex_wake(const_cast<std::atomic<uint32_t>*>(&word), INT_MAX);
}

void platform_name_thread(const char* name) {
    emscripten_set_thread_name(pthread_self(), name);
}
