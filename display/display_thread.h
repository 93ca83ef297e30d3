// The display thread and the presentation's modes. While presentation is automatic the display
// thread composes the frames (display/compose.h); while it is manual the program composes them
// itself (display_now). The thread also keeps the lock keys in step and, when the end is asked,
// leaves its loop for the process's orderly end.
//
// Passes and looks. The thread keeps a grid of passes every 32 ms, which gives about 30 frames a
// second; frame_counter counts every pass of the grid, those the thread slept through included,
// so that the blink keeps its phase (bit 3: about a quarter of a second on, then off). Each pass
// and each wake-up is a look: it grants a hold that screen re-creation asked for, completes a
// switch to manual presentation, composes a frame if presentation is not manual and something
// changed, and keeps the lock keys in step. While its looks find something new the thread keeps
// the grid; once a pass finds nothing it sleeps through the passes until the blink phase changes
// where the blink shows, else for about a second (WAKE_SAFETY_LOOK_MS).
//
// Sleeping and waking: one protocol for every request the thread serves.
// - A request is a store followed by a wake: the requester stores what it asks (exit_requests for
//   the close box or a front end's end, close_requested for Break or the program's end, a key in
//   the queues, auto_display for a switch of presentation, display_hold for a hold, the page for a
//   write followed by the program's sleep) and then calls rt_wake_display, which adds 1 to
//   display_wake with one atomic read-modify-write and wakes the thread's sleep on it. The
//   program's sleep wakes through display_program_waits, a front end's "look now" through
//   display_ask_look.
// - The thread reads display_wake first, then the requests, then looks, and then sleeps only while
//   display_wake still holds what it read first. A request stored before that read is seen by the
//   reads after it; a request made after it changes the word, so that the sleep does not begin or
//   ends at once.
// - A woken thread looks at once, between its passes, and the grid stays as it was.
// So every request is seen by the thread's next look after it, whatever the thread was doing when
// it came: the end leaves the loop at once, a switch's frame or a hold is granted at once, and
// what the program wrote before it went to sleep is composed at once.
#pragma once

#include <atomic>
#include <cstdint>

// Presentation: automatic (the display thread composes about 30 frames a second), manual (frames
// are composed when the program asks, display_now), or switching to manual.
inline constexpr int32_t DISPLAY_AUTOMATIC = 1;
inline constexpr int32_t DISPLAY_MANUAL = 0;
inline constexpr int32_t DISPLAY_SWITCHING = -1;
extern std::atomic<int32_t> auto_display;

// Presents the display page now (program thread). The first call while presentation is
// automatic switches it to manual: it wakes the display thread, whose look composes one more
// frame, and waits for it. Later calls compose on the calling thread. Either way the screen is
// then presented, and a wait for the player that key_hit found is told (key_screen_presented).
void display_now();

// Presentation becomes automatic again; the display thread composes at once.
void display_auto();

// Whether the display thread composes frames on its own just now: presentation is automatic or
// switching to manual. Screen re-creation then waits for the display side's answer to its hold.
bool display_composes_alone();

// The program thread goes to sleep (the handler of rt_set_program_waits_handler): unless
// presentation is manual, the display thread looks at once, so that what the program wrote
// before the sleep is shown.
void display_program_waits();

// A front end asks the display thread for a look now (any thread). Returns the ticket of the ask:
// display_look_answered(ticket) holds once a look that began after the ask has ended, so that
// everything written to the page before the ask has been composed (or presentation was manual
// and the program composes). The looked handler is then called on the display thread.
uint32_t display_ask_look();
bool display_look_answered(uint32_t ticket);
void display_set_looked_handler(void (*handler)());

// What the display thread reads the time with and sleeps on: the monotonic clock and the wait on
// a word (platform_wait_word). A test puts its own here before the thread starts, to hold the
// thread in a gap of its cycle: now_ms is called after the thread read display_wake and before it
// reads the requests, and again after its look, before it sleeps.
struct DisplayWaitSource {
    int64_t (*now_ms)();
    void (*wait_word)(const std::atomic<uint32_t>& word, uint32_t seen, int timeout_ms);
};
extern DisplayWaitSource display_wait_source;

// The display thread. It leaves its loop when an end was asked from outside the program
// (exit_requests: the window's close box, or a front end's front_end_request_end) or the program
// ended in order (close_requested), and then calls the stop handler.
void display_thread();

// What the display thread calls when it leaves its loop: the orderly end of the process, which
// the host sets before it starts the thread. It does not return.
using DisplayStopHandler = void (*)();
void display_set_stop_handler(DisplayStopHandler handler);
