// The flags that the four threads share. Each is an atomic used with plain loads and stores,
// written by one side and polled by the other; no thread ever waits on a lock for another.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<int32_t> event_pending;   // the program thread must call stmt_check
extern std::atomic<int32_t> pending_error;   // the ErrorCode waiting to be reported, 0 = none
extern std::atomic<int32_t> error_line;      // statement after which the error is reported
extern std::atomic<uint8_t> pause_active;    // PAUSE_BY_KEY: the Pause key holds the program
extern std::atomic<uint8_t> stop_requested;  // shutting down: the program thread must park
extern std::atomic<uint8_t> close_requested; // end the process now, in order
extern std::atomic<int32_t> exit_requests;   // EXIT_REQUEST_CLOSE: the close box was used
extern std::atomic<int32_t> sleep_wake;      // a key was pressed since rt_sleep began
extern std::atomic<int32_t> threads_started; // the program and event-timer threads run

// The bit of pause_active that the Pause key sets and the next key clears.
inline constexpr uint8_t PAUSE_BY_KEY = 1;
// The bit of exit_requests that a close request of the window (its close box) sets.
inline constexpr int32_t EXIT_REQUEST_CLOSE = 1;

// Changes whenever the program thread's timed waits must look again: on every key press (the
// Pause key included, and the key that ends a pause) and at the stop. rt_sleep and rt_limit sleep
// on it instead of polling, so that a waiting screen does not wake the program thread every few
// milliseconds. Writers call rt_wake_program, which changes it and wakes the sleeper.
extern std::atomic<uint32_t> program_wake;
void rt_wake_program();

// Which threads have finished: bit 0 the program thread has parked, bit 1 the event-timer thread
// has ended. Each bit has a byte of its own, because the two are set by different threads and a
// load-or-store of one shared word could lose the other's bit.
struct ThreadsDone {
    std::atomic<uint8_t> program_parked;
    std::atomic<uint8_t> timer_ended;
};
extern ThreadsDone threads_done;

// The two bits as one mask, and the mask once both threads are done.
inline constexpr int32_t THREADS_DONE_PROGRAM_PARKED = 1;
inline constexpr int32_t THREADS_DONE_TIMER_ENDED = 2;
inline constexpr int32_t THREADS_DONE_ALL = THREADS_DONE_PROGRAM_PARKED | THREADS_DONE_TIMER_ENDED;
int32_t threads_done_mask();
