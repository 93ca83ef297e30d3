/*
 * Defines the shared flags and wake-up words that runtime/flags.h declares, and the setters and
 * callers of its three handlers. Each wake function first adds 1 to its word and only then wakes
 * the sleepers, so a sleeper that compares the word with the value it last saw finds it changed.
 * Each handler is kept in an atomic pointer and called only when one has been set.
 */
#include "runtime/flags.h"

#include "platform/threads.h"

std::atomic<int32_t> event_pending{0};
std::atomic<int32_t> pending_error{0};
std::atomic<int32_t> error_line{0};
std::atomic<uint8_t> pause_active{0};
std::atomic<uint8_t> stop_requested{0};
std::atomic<uint8_t> close_requested{0};
std::atomic<int32_t> exit_requests{0};
std::atomic<int32_t> sleep_wake{0};
std::atomic<int32_t> threads_started{0};
ThreadsDone threads_done{};
std::atomic<uint32_t> program_wake{0};
std::atomic<uint32_t> key_presses{0};
std::atomic<uint32_t> display_wake{0};

namespace {
std::atomic<PlayerWaitHandler> player_wait_handler{nullptr};
std::atomic<ProgramWaitsHandler> program_waits_handler{nullptr};
std::atomic<KeyTakenHandler> key_taken_handler{nullptr};
} // namespace

void rt_wake_program() {
    program_wake.fetch_add(1);
    platform_wake_word(program_wake);
}

// fetch_add returns the value from before the add, so adding 1 gives the new value: a word at 41
// returns 42.
uint32_t rt_wake_display() {
    uint32_t woken = display_wake.fetch_add(1) + 1;
    platform_wake_word(display_wake);
    return woken;
}

void rt_set_program_waits_handler(ProgramWaitsHandler handler) {
    program_waits_handler.store(handler);
}

// The handler is loaded once into a local, so a concurrent setter cannot change it between the
// null test and the call.
void rt_program_waits() {
    if (ProgramWaitsHandler handler = program_waits_handler.load()) handler();
}

// Only the program parked gives 1; both threads done give 3, which equals THREADS_DONE_ALL.
int32_t threads_done_mask() {
    return (threads_done.program_parked.load() ? THREADS_DONE_PROGRAM_PARKED : 0) |
           (threads_done.timer_ended.load() ? THREADS_DONE_TIMER_ENDED : 0);
}

void rt_set_player_wait_handler(PlayerWaitHandler handler) {
    player_wait_handler.store(handler);
}

void rt_player_waits(int32_t wait, uint32_t presses_seen) {
    if (PlayerWaitHandler handler = player_wait_handler.load()) handler(wait, presses_seen);
}

void rt_set_key_taken_handler(KeyTakenHandler handler) {
    key_taken_handler.store(handler);
}

void rt_key_taken(int32_t wait) {
    if (KeyTakenHandler handler = key_taken_handler.load()) handler(wait);
}
