#include "display/display_thread.h"

#include "display/compose.h"
#include "display/frame_ring.h"
#include "display/keyboard.h"
#include "platform/clocks.h"
#include "platform/threads.h"
#include "runtime/exits.h"
#include "runtime/flags.h"

#include <algorithm>

std::atomic<int32_t> auto_display{DISPLAY_AUTOMATIC};
DisplayWaitSource display_wait_source = {platform_monotonic_ms, platform_wait_word};

namespace {

// The grid of passes, which times the blink.
constexpr int DISPLAY_PASS_MS = 32;
// The passes from one blink phase to the next: bit 3 of frame_counter.
constexpr uint32_t BLINK_PASSES = 8;
// While nothing on the screen blinks, the passes an idle display thread sleeps through at most:
// about a second, the runtime's safety look (a change whose wake-up went astray is still shown).
constexpr uint32_t QUIET_PASSES = WAKE_SAFETY_LOOK_MS / DISPLAY_PASS_MS;

DisplayStopHandler stop_handler = nullptr;
std::atomic<void (*)()> looked_handler{nullptr};

// display_wake as the thread read it before its last finished look: every ask whose ticket is not
// beyond it has been answered.
std::atomic<uint32_t> looked_through{0};
// The ticket of the newest ask for a look.
std::atomic<uint32_t> look_asked{0};

// The display thread's own state.
struct DisplayLoop {
    int64_t next_pass; // when the next pass of the grid is due
    bool idle;         // the last pass found nothing new: sleep through passes
    bool woken;        // the last sleep ended because display_wake changed
};

// Whether ticket `a` comes after ticket `b`, the tickets counting round.
bool after(uint32_t a, uint32_t b) {
    return int32_t(a - b) > 0;
}

// A look at the page, `seen` being display_wake as read before it began: a switch to manual
// presentation that was asked before it is completed by its composition; the hold is granted and
// a frame composed unless presentation is manual; the lock keys are brought in step. True when a
// frame was published.
bool display_look(uint32_t seen) {
    int32_t mode = auto_display.load();
    bool published = false;
    if (mode != DISPLAY_MANUAL) {
        int32_t before = frame_ring.newest.load();
        compose_frame();
        published = frame_ring.newest.load() != before;
        if (mode == DISPLAY_SWITCHING && auto_display.load() == DISPLAY_SWITCHING)
            auto_display.store(DISPLAY_MANUAL);
    }
    sync_lock_keys();
    uint32_t answered = looked_through.load();
    looked_through.store(seen);
    uint32_t asked = look_asked.load();
    if (after(asked, answered) && !after(asked, seen))
        if (void (*handler)() = looked_handler.load()) handler();
    return published;
}

// The passes from the one due next until the blink phase changes, which is the first pass that
// may have something new to show while nothing else changes.
uint32_t passes_to_blink() {
    return (BLINK_PASSES - (frame_counter.load() & (BLINK_PASSES - 1))) & (BLINK_PASSES - 1);
}

// The passes an idle display thread sleeps through from the one due next: to the next change of
// the blink phase where the blink shows, else QUIET_PASSES. In manual presentation the program
// composes with the phase the thread counts, which must then stay right, and the composer's state
// is not the thread's to read.
uint32_t passes_to_sleep() {
    bool blink_shows = auto_display.load() == DISPLAY_MANUAL || compose_blink_shows();
    return blink_shows ? passes_to_blink() : QUIET_PASSES;
}

// A pass of the grid is due at `now`: the passes slept through are counted as if they had come,
// and the next is due one pass later.
void begin_pass(DisplayLoop& loop, int64_t now) {
    int64_t missed = (now - loop.next_pass) / DISPLAY_PASS_MS;
    frame_counter.store(frame_counter.load() + uint32_t(missed));
    loop.next_pass += (missed + 1) * DISPLAY_PASS_MS;
}

} // namespace

void display_now() {
    if (auto_display.load() != DISPLAY_MANUAL) {
        auto_display.store(DISPLAY_SWITCHING);
        rt_wake_display();
        while (auto_display.load() != DISPLAY_MANUAL) {
            // A display thread that is shutting down composes no more: park instead of waiting.
            if (stop_requested.load() != 0) rt_exit_thread();
            platform_sleep_ms(1);
        }
    } else {
        compose_frame();
    }
    key_screen_presented();
}

void display_auto() {
    auto_display.store(DISPLAY_AUTOMATIC);
    rt_wake_display();
}

bool display_composes_alone() {
    return auto_display.load() != DISPLAY_MANUAL;
}

void display_program_waits() {
    if (auto_display.load() != DISPLAY_MANUAL) rt_wake_display();
}

uint32_t display_ask_look() {
    uint32_t ticket = rt_wake_display();
    look_asked.store(ticket);
    return ticket;
}

bool display_look_answered(uint32_t ticket) {
    return !after(ticket, looked_through.load());
}

void display_set_looked_handler(void (*handler)()) {
    looked_handler.store(handler);
}

void display_set_stop_handler(DisplayStopHandler handler) {
    stop_handler = handler;
}

// Every cycle follows the protocol in the header: the wake-up word first, then the requests, a
// look on a pass or a wake-up, and a sleep on the word as first read, until the next pass, or
// while idle until the pass where the blink phase changes.
void display_thread() {
    platform_name_thread("display");
    // The thread looks as it starts: requests may have come before it.
    DisplayLoop loop = {display_wait_source.now_ms() + DISPLAY_PASS_MS, false, true};
    for (;;) {
        uint32_t seen = display_wake.load();
        int64_t now = display_wait_source.now_ms();
        if (exit_requests.load() != 0 || close_requested.load() != 0) break;
        bool pass = now >= loop.next_pass;
        if (pass) begin_pass(loop, now);
        if (pass || loop.woken) {
            bool published = display_look(seen);
            if (pass) frame_counter.store(frame_counter.load() + 1);
            // Something new that came with a wake-up takes the thread back to the grid; a pass
            // that finds nothing new sends it to sleep through passes. A frame of the blink alone
            // does not take it back.
            if (loop.woken && published)
                loop.idle = false;
            else if (pass && !loop.idle)
                loop.idle = !published;
        }
        now = display_wait_source.now_ms();
        int64_t until = loop.next_pass;
        if (loop.idle) until += int64_t(passes_to_sleep()) * DISPLAY_PASS_MS;
        display_wait_source.wait_word(display_wake, seen, int(std::max<int64_t>(until - now, 0)));
        loop.woken = display_wake.load() != seen;
    }
    if (stop_handler != nullptr) stop_handler();
    for (;;) platform_sleep_ms(1000); // the handler ends the process
}
