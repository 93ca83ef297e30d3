// The flags that the four threads share. Each is an atomic used with plain loads and stores,
// written by one side and polled by the other; no thread ever waits on a lock for another. The
// two wake-up words alone change with a read-modify-write.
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
// The bit of pause_active that a front end sets while it cannot show the screen (a terminal too
// small for it), and clears once it can again: no key ends this hold.
inline constexpr uint8_t PAUSE_BY_FRONT_END = 2;
// The bit of exit_requests that a close request of the window (its close box) sets.
inline constexpr int32_t EXIT_REQUEST_CLOSE = 1;

// Changes whenever the program thread's timed waits must look again: on every key press (the
// Pause key included, and the key that ends a pause) and at the stop. rt_sleep and rt_limit sleep
// on it instead of polling, so that a waiting screen does not wake the program thread every few
// milliseconds. Writers store what they ask first and then call rt_wake_program, which adds 1 to
// the word with one atomic read-modify-write (two threads may wake at once, and neither change
// may be lost) and wakes the sleeper.
extern std::atomic<uint32_t> program_wake;
void rt_wake_program();

// How often a thread asleep on one of these words looks again although the word did not change:
// a flag stored without its wake-up is still seen within this time. Every writer of the runtime
// wakes the sleeper, so this costs one wake-up a second at most.
inline constexpr int WAKE_SAFETY_LOOK_MS = 1000;

// The word the display thread sleeps on: every request it serves (a close or exit request, the
// Break key, a key, a switch of presentation, a hold, the program going to sleep after it wrote
// to the screen, a front end's look) is stored first and then woken with rt_wake_display, which
// adds 1 to the word with one atomic read-modify-write, wakes the thread, and returns the word's
// new value. display/display_thread.h states the protocol.
extern std::atomic<uint32_t> display_wake;
uint32_t rt_wake_display();

// The program thread is about to sleep (a wait for a key, a timed wait, a pause, a runtime
// error's box). The display sets the handler before the threads start: unless presentation is
// manual it wakes the display thread, whose next look shows what the program wrote before the
// wait. It runs on the program thread and must not wait.
using ProgramWaitsHandler = void (*)();
void rt_set_program_waits_handler(ProgramWaitsHandler handler);
void rt_program_waits();

// Counts the key presses the keyboard has taken (written by the keyboard under its lock). A wait
// for the player reads it before it looks at its queue, so that whoever answers the wait can tell
// whether the program had seen every key it was given.
extern std::atomic<uint32_t> key_presses;

// The program thread tells whoever needs to know that it waits for the player: a key ends the
// wait (PLAYER_WAIT_KEY: rt_sleep without a duration, key_inkey about to wait), or the command
// editor reads keys one by one and has found none (PLAYER_WAIT_PROMPT).
// display/keyboard.h says when the keyboard tells it. `presses_seen` is key_presses as read
// before the queue was found empty: a wait told with fewer presses than were given ends with the
// keys still on their way. A front end that reads the player's input only when it is awaited
// (plain text) sets the handler before the threads start; it runs on the program thread, once a
// wait, and must not wait itself.
inline constexpr int32_t PLAYER_WAIT_KEY = 1;
inline constexpr int32_t PLAYER_WAIT_PROMPT = 2;
using PlayerWaitHandler = void (*)(int32_t wait, uint32_t presses_seen);
void rt_set_player_wait_handler(PlayerWaitHandler handler);
void rt_player_waits(int32_t wait, uint32_t presses_seen);

// The program thread took a key at a screen: a wait for a key ended (`wait` PLAYER_WAIT_KEY), or
// the command editor took a key code (PLAYER_WAIT_PROMPT), whether or not the key had come before
// the wait was told. Whoever follows the screens the player was shown (the transcript) sets the
// handler before the threads start; it runs on the program thread and must not wait.
using KeyTakenHandler = void (*)(int32_t wait);
void rt_set_key_taken_handler(KeyTakenHandler handler);
void rt_key_taken(int32_t wait);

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
