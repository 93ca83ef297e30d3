// Threads and sleeps.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

// Sleeps for ms milliseconds; a zero-length sleep yields the processor.
void platform_sleep_ms(int ms);

// Waits until `word` no longer holds `seen`, at most timeout_ms milliseconds, or without a limit
// when timeout_ms is PLATFORM_WAIT_FOREVER (it may also return early). The writer that changes the
// word calls platform_wake_word after storing the new value.
inline constexpr int PLATFORM_WAIT_FOREVER = -1;
void platform_wait_word(const std::atomic<uint32_t>& word, uint32_t seen, int timeout_ms);
void platform_wake_word(const std::atomic<uint32_t>& word);

// Names the calling thread (at most 15 characters), so that a debugger, the system's process
// listing and the tests can tell the runtime's threads apart.
void platform_name_thread(const char* name);
