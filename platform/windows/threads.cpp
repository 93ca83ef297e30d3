#include "platform/threads.h"

#include <windows.h>

void platform_sleep_ms(int ms) {
    // Sleep(0) gives the rest of the time slice to another thread that is ready to run, and
    // returns at once when there is none.
    Sleep(ms <= 0 ? 0 : DWORD(ms));
}

// WaitOnAddress on the word's own storage: a wait that a writer ends at once, and that returns
// at once when the word no longer holds `seen`.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

void platform_wait_word(const std::atomic<uint32_t>& word, uint32_t seen, int timeout_ms) {
    volatile void* address = const_cast<std::atomic<uint32_t>*>(&word);
    WaitOnAddress(address, &seen, sizeof seen, timeout_ms <= 0 ? 0 : DWORD(timeout_ms));
}

void platform_wake_word(const std::atomic<uint32_t>& word) {
    WakeByAddressAll(const_cast<std::atomic<uint32_t>*>(&word));
}
