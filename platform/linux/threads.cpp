/*
 * Sleeping, yielding, and waiting on a 32-bit atomic word through the kernel's futex, plus waking
 * its waiters and naming the calling thread.
 */
#include "platform/threads.h"

#include <climits>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

void platform_sleep_ms(int ms) {
    if (ms <= 0) {
        sched_yield();
        return;
    }
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    // On interruption nanosleep stores the time left in ts, so each retry sleeps only the
    // remainder; 1500 ms starts as {1, 500000000}.
    while (nanosleep(&ts, &ts) != 0) {}
}

// The futex of the kernel, on the word's own storage: a wait that a writer ends at once.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

void platform_wait_word(const std::atomic<uint32_t>& word, uint32_t seen, int timeout_ms) {
    timespec ts{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    // Returns at once if the word no longer holds seen; a timeout or spurious wake also returns,
    // so callers recheck the word.
    syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen,
            timeout_ms == PLATFORM_WAIT_FOREVER ? nullptr : &ts, nullptr, 0);
}

void platform_wake_word(const std::atomic<uint32_t>& word) {
    // INT_MAX wakes every thread waiting on the word, within this process only.
    syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX,
            nullptr, nullptr, 0);
}

void platform_name_thread(const char* name) {
    pthread_setname_np(pthread_self(), name);
}
