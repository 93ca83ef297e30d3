// The display thread: the switch between automatic and manual presentation, its sleeps through
// passes while nothing changes, and its protocol of sleeping and waking, tried with every kind of
// request placed in every gap of its cycle.
#include "tests/display/display_fixture.h"

#include "display/display_thread.h"
#include "display/front_end.h"
#include "display/keyboard.h"
#include "platform/clocks.h"
#include "platform/threads.h"
#include "runtime/flags.h"
#include "screen/images.h"
#include "tests/support/child_process.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

class DisplayThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        make_start_up_screen();
        keyboard_follow_system_keys(false);
    }
};

long long monotonic_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Waits up to `ms` milliseconds of real time for `done`.
bool within(int ms, const std::function<bool()>& done) {
    long long deadline = monotonic_ms() + ms;
    while (!done()) {
        if (monotonic_ms() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The real display thread composes while presentation is automatic; the first display_now waits
// for one more of its frames and switches to manual, after which display_now composes at once.
TEST_F(DisplayThreadTest, DisplayNowSwitchesToManual) {
    ChildResult child = run_child([] {
        std::thread(display_thread).detach();
        put_text(1, 1, "BEFORE", 0x07);
        long long start = monotonic_ms();
        display_now();
        long long waited = monotonic_ms() - start;
        child_check(auto_display.load() == 0, "manual after the first display_now");
        child_check(waited < 5000, "the switch waits for one look, not for ever");
        child_check(cell_difference(newest_frame(), 0, 0, 'B', 7, 0).empty(), "frame shows page");

        // Manual: composed on this thread before display_now returns.
        put_text(1, 1, "AFTER", 0x07);
        int32_t before = frame_ring.newest.load();
        display_now();
        child_check(frame_ring.newest.load() == ring_next_slot(before), "a frame at once");
        child_check(cell_difference(newest_frame(), 0, 0, 'A', 7, 0).empty(), "shows the change");
        for (int pass = 0; pass < 10; ++pass) { // the display thread composes no more
            put_cell(2, 1 + pass, 'x', 0x07);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        child_check(frame_ring.newest.load() == ring_next_slot(before), "no frame in manual");

        display_auto();
        child_check(
            within(1000, [&] { return frame_ring.newest.load() != ring_next_slot(before); }),
            "a frame once automatic");
        child_check(cell_difference(newest_frame(), 9, 1, 'x', 7, 0).empty(), "automatic again");
    });
    EXPECT_TRUE(child.exited) << child.err;
    EXPECT_EQ(child.exit_code, 0) << child.err;
}

// A switch to manual is served at once, between the display thread's passes, and the passes,
// which count the blink's phases, keep their grid however often the program switches.
TEST_F(DisplayThreadTest, SwitchesToManualLeaveThePassGridAlone) {
    ChildResult child = run_child([] {
        std::thread(display_thread).detach();
        constexpr int SWITCHES = 40;
        long long start = monotonic_ms();
        uint32_t counted = frame_counter.load();
        long long slowest = 0;
        for (int i = 0; i < SWITCHES; ++i) {
            put_cell(1, 1 + i, 'x', 0x07);
            long long asked = monotonic_ms();
            display_now();
            slowest = std::max(slowest, monotonic_ms() - asked);
            child_check(auto_display.load() == 0, "manual after each switch");
            child_check(cell_difference(newest_frame(), i, 0, 'x', 7, 0).empty(), "its frame");
            display_auto();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        long long elapsed = monotonic_ms() - start;
        long long passes = static_cast<long long>(frame_counter.load() - counted);
        fprintf(stderr, "%d switches in %lld ms, %lld passes, slowest %lld ms\n", SWITCHES, elapsed,
                passes, slowest);
        child_check(passes <= elapsed / 32 + 1, "no more passes than the grid has");
    });
    EXPECT_TRUE(child.exited) << child.err;
    EXPECT_EQ(child.exit_code, 0) << child.err;
}

// The display thread's cycles, counted through its wait: each cycle ends in one wait.
std::atomic<uint32_t> cycles{0};
void counted_wait(const std::atomic<uint32_t>& word, uint32_t seen, int timeout_ms) {
    cycles.store(cycles.load() + 1);
    platform_wait_word(word, seen, timeout_ms);
}

// While nothing changes the display thread sleeps through its passes: it wakes only where the
// blink phase changes while a cursor shows (else about once a second), yet counts every pass of
// the grid, so that a cursor shown goes on blinking in step. What the program writes before it
// goes to sleep is composed when it does.
TEST_F(DisplayThreadTest, TheDisplayThreadSleepsThroughPassesWhileNothingChanges) {
    ChildResult child = run_child([] {
        display_wait_source.wait_word = counted_wait;
        rt_set_program_waits_handler(display_program_waits);
        std::thread(display_thread).detach();
        put_text(1, 1, "STILL", 0x07);
        rt_program_waits();
        child_check(within(1000, [] { return frame_ring.newest.load() != 0; }), "a first frame");

        struct Case {
            const char* what;
            bool cursor;
            uint32_t most_frames; // in one second: none, or one a blink phase
            uint32_t most_cycles; // in one second: the safety look, or one a blink phase
            uint32_t owed_passes; // slept through and not yet counted: up to a sleep's worth
        };
        for (const Case& c :
             {Case{"no cursor", false, 0, 2, 32}, Case{"cursor shown", true, 5, 6, 8}}) {
            place_cursor(3, 1, c.cursor);
            rt_program_waits();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            long long start = monotonic_ms();
            uint32_t woke = cycles.load(), passes = frame_counter.load();
            int32_t newest = frame_ring.newest.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            long long grid = (monotonic_ms() - start) / 32;
            uint32_t cycled = cycles.load() - woke;
            uint32_t counted = frame_counter.load() - passes;
            uint32_t frames = uint32_t(frame_ring.newest.load() - newest + 64) % 64;
            fprintf(stderr, "%s: %u wake-ups, %u passes counted, %u frames in %lld passes\n",
                    c.what, cycled, counted, frames, grid);
            child_check(cycled <= c.most_cycles, "a wake-up where the blink phase changes");
            // The passes slept through are counted when the thread next wakes.
            child_check(counted + c.owed_passes + 2 >= grid && counted <= grid + 2,
                        "every pass counted");
            child_check(frames <= c.most_frames, "frames only for the blink");
            child_check(!c.cursor || frames >= 3, "the cursor blinks");
        }

        place_cursor(3, 1, false);
        int32_t before = frame_ring.newest.load();
        put_text(2, 1, "MOVED", 0x07);
        long long asked = monotonic_ms();
        rt_program_waits();
        child_check(within(1000, [&] { return frame_ring.newest.load() != before; }), "composed");
        fprintf(stderr, "a write before the program's sleep composed in %lld ms\n",
                monotonic_ms() - asked);
        child_check(cell_difference(newest_frame(), 0, 1, 'M', 7, 0).empty(), "the change shown");
    });
    EXPECT_TRUE(child.exited) << child.err;
    EXPECT_EQ(child.exit_code, 0) << child.err;
}

TEST_F(DisplayThreadTest, DisplayNowParksWhenTheProcessIsStopping) {
    // No display thread answers: a stopping process parks the program thread instead.
    ChildResult child = run_child(
        [] {
            stop_requested.store(1);
            std::thread([] {
                while (threads_done.program_parked.load() == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                _exit(0);
            }).detach();
            display_now();
            _exit(4);
        },
        3000);
    EXPECT_TRUE(child.exited) << child.err;
    EXPECT_EQ(child.exit_code, 0) << child.err;
}

// ---- Requests in every gap of the cycle -----------------------------------------------------

// A clock and a wait for the display thread that the test drives. Time stands still, so the
// thread never comes to a pass: whatever it serves, a wake-up made it look. The test can hold the
// thread in a gap of its cycle: after it read display_wake (its first reading of the time in a
// cycle), after its look (the second), or asleep on the word.
enum Gap { GAP_NONE, GAP_AFTER_WORD, GAP_BEFORE_SLEEP, GAP_ASLEEP };
const char* const GAP_NAMES[] = {"", "after reading the word", "after the look", "asleep"};

struct HeldThread {
    std::atomic<int> hold{GAP_NONE};    // the gap where the thread is to be held next
    std::atomic<int> held_at{GAP_NONE}; // where it is held now
    std::atomic<uint8_t> asleep{0};     // in the wait with the word unchanged
    int next_reading = GAP_NONE;        // the display thread's: which gap its next reading opens
};
HeldThread held;

// On the display thread: stays in `gap` while the test holds it there.
void stay_if_held(int gap) {
    if (gap == GAP_NONE || held.hold.load() != gap) return;
    held.hold.store(GAP_NONE);
    held.held_at.store(gap);
    while (held.held_at.load() == gap) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

int64_t held_now_ms() {
    int gap = held.next_reading; // none at the thread's first reading, before its first cycle
    held.next_reading = gap == GAP_AFTER_WORD ? GAP_BEFORE_SLEEP : GAP_AFTER_WORD;
    stay_if_held(gap);
    return 0;
}

void held_wait(const std::atomic<uint32_t>& word, uint32_t seen, int) {
    held.next_reading = GAP_AFTER_WORD;
    while (word.load() == seen) {
        held.asleep.store(1);
        stay_if_held(GAP_ASLEEP);
        platform_wait_word(word, seen, 5);
    }
    held.asleep.store(0);
}

// The test's side: holds the thread in `gap` (a bare wake-up starts the cycle that reaches it),
// makes the request, then lets the thread go on.
void place_in_gap(Gap gap, const std::function<void()>& request) {
    if (gap == GAP_ASLEEP) {
        child_check(within(2000, [] { return held.asleep.load() != 0; }), "the thread sleeps");
        held.hold.store(GAP_ASLEEP);
        child_check(within(2000, [] { return held.held_at.load() == GAP_ASLEEP; }), "held");
    } else {
        held.hold.store(gap);
        rt_wake_display();
        child_check(within(2000, [gap] { return held.held_at.load() == gap; }), "held");
    }
    request();
    held.held_at.store(GAP_NONE);
}

std::atomic<uint8_t> stopped{0};
void note_stop() {
    stopped.store(1);
}

// The display thread, started on the held clock with one frame composed and idle: its look
// found nothing new, and it sleeps on display_wake.
void start_held_thread() {
    display_wait_source = {held_now_ms, held_wait};
    display_set_stop_handler(note_stop);
    rt_set_program_waits_handler(display_program_waits);
    threads_started.store(1);
    img_set_display_composes_alone_handler(display_composes_alone);
    std::thread(display_thread).detach();
    put_text(1, 1, "FIRST", 0x07);
    rt_program_waits();
    child_check(within(2000, [] { return frame_ring.newest.load() != 0; }), "a first frame");
}

// Whether a look that began after the newest wake-up so far has ended.
bool looked_since_last_wake() {
    return display_look_answered(display_wake.load());
}

std::atomic<uint32_t> held_ticket{0};
std::atomic<uint8_t> held_granted{0};
std::atomic<uint8_t> held_switched{0};

void type_key(int32_t code) {
    key_down(code);
    key_up(code);
}

// Each request that does not end the thread, and what serving it shows. The thread must serve it
// with time standing still: only its wake-up can make the thread look.
struct Request {
    const char* what;
    std::function<void()> make;
    std::function<bool()> served;
};

std::vector<Request> lasting_requests() {
    static int written = 0;
    return {
        {"a key", [] { type_key('a'); }, looked_since_last_wake},
        {"a write followed by the program's sleep",
         [] {
             put_text(3, 1, "WRITTEN " + std::to_string(++written), 0x07);
             rt_program_waits();
         },
         [] {
             return cell_difference(newest_frame(), 8, 2, uint8_t('0' + written % 10), 7, 0)
                 .empty();
         }},
        {"a look asked by a front end", [] { held_ticket.store(display_ask_look()); },
         [] { return display_look_answered(held_ticket.load()); }},
        {"a hold",
         [] {
             std::thread([] {
                 img_hold_display();
                 held_granted.store(1);
             }).detach();
         },
         [] {
             if (held_granted.load() == 0) return false;
             held_granted.store(0);
             img_release_display();
             return true;
         }},
        {"a switch to manual presentation",
         [] {
             std::thread([] {
                 display_now();
                 held_switched.store(1);
             }).detach();
         },
         [] { return held_switched.exchange(0) != 0 && auto_display.load() == DISPLAY_MANUAL; }},
        {"a switch back to automatic presentation with a write",
         [] {
             put_text(4, 1, "AUTO", 0x07);
             display_auto();
         },
         [] { return cell_difference(newest_frame(), 0, 3, 'A', 7, 0).empty(); }},
    };
}

// Every request that does not end the thread, placed in every gap of the cycle, is served by the
// thread's next look, with time standing still: a lost wake-up leaves it unserved.
TEST_F(DisplayThreadTest, EveryRequestIsSeenByTheNextLookInEveryGap) {
    for (Gap gap : {GAP_AFTER_WORD, GAP_BEFORE_SLEEP, GAP_ASLEEP}) {
        SCOPED_TRACE(GAP_NAMES[gap]);
        ChildResult child = run_child([gap] {
            start_held_thread();
            for (int round = 0; round < 3; ++round)
                for (const Request& request : lasting_requests()) {
                    place_in_gap(gap, request.make);
                    if (!within(2000, request.served)) {
                        fprintf(stderr, "not served %s: %s\n", GAP_NAMES[gap], request.what);
                        _exit(3);
                    }
                }
        });
        EXPECT_TRUE(child.exited) << child.err;
        EXPECT_EQ(child.exit_code, 0) << child.err;
    }
}

// The requests that end the game leave the loop for the stop at once, wherever they come.
TEST_F(DisplayThreadTest, EveryEndIsServedAtOnceInEveryGap) {
    const std::pair<const char*, void (*)()> ends[] = {
        {"the close box or a front end's end", front_end_request_end},
        {"the Break key", [] { type_key(KEY_BREAK); }},
        {"the program's end",
         [] {
             close_requested.store(1);
             rt_wake_display();
         }},
    };
    for (Gap gap : {GAP_AFTER_WORD, GAP_BEFORE_SLEEP, GAP_ASLEEP})
        for (const auto& [what, end] : ends) {
            SCOPED_TRACE(std::string(GAP_NAMES[gap]) + ": " + what);
            ChildResult child = run_child([gap, end] {
                start_held_thread();
                place_in_gap(gap, end);
                child_check(within(2000, [] { return stopped.load() != 0; }), "stopped");
            });
            EXPECT_TRUE(child.exited) << child.err;
            EXPECT_EQ(child.exit_code, 0) << child.err;
        }
}

} // namespace
