#include "display/front_end.h"

#include "display/frame_ring.h"
#include "platform/message_box.h"
#include "platform/text_stream.h"
#include "platform/threads.h"
#include "runtime/exits.h"
#include "runtime/flags.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Set by front_end_prepare before the threads start, read by every thread afterwards.
struct FrontEndHooks {
    void (*wake)();
    void (*give_back)();
    void (*fallback_give_back)();
    std::thread::id loop_thread;
};
FrontEndHooks hooks = {nullptr, nullptr, nullptr, {}};

// Set by the composing side when it wakes the loop, cleared by the loop before it looks at the
// ring: frames published meanwhile need no wake-up of their own. Sequentially consistent, as the
// ring's publication is, so that a skipped wake-up always finds the loop yet to look.
std::atomic<uint8_t> frame_wake_sent{0};

// The box handed to the loop. The asking thread fills in the texts and then stores `asked`; the
// loop reads them once it has seen `asked`, and stores the answer before `answered`. Boxes asked
// for on two threads at once take their turns.
struct BoxHandOver {
    std::mutex turn;
    std::string caption;
    std::string text;
    int buttons;
    std::atomic<uint32_t> asked;
    std::atomic<uint32_t> answered;
    std::atomic<int32_t> answer;
};
BoxHandOver box = {{}, {}, {}, 0, {0}, {0}, {0}};

// An asking thread looks again this often whether the end has given its box up, should the
// wake-up of the end come before it waits.
constexpr int BOX_LOOK_MS = 1000;

// The end: asked by the ending thread, given by the loop.
std::atomic<uint8_t> end_asked{0};
std::atomic<uint32_t> end_given{0};
// How long the ending thread waits for the loop before the fallback gives the hold back: the loop
// answers at once unless a write to a standard output that takes no more holds it.
constexpr int END_WAIT_MS = 500;

void wake_loop() {
    if (hooks.wake != nullptr) hooks.wake();
}

void frame_published() {
    if (frame_wake_sent.load() != 0) return;
    frame_wake_sent.store(1);
    wake_loop();
}

// The message box of the front end: handed to the loop, answered there. The asking thread waits
// on program_wake, which the loop's answer and the end's give-up both change.
int box_on_loop(const char* text, const char* caption, int buttons, bool) {
    std::lock_guard<std::mutex> guard(box.turn);
    if (message_box_given_up()) return MESSAGE_BOX_GIVEN_UP;
    box.caption = caption;
    box.text = text;
    box.buttons = buttons;
    uint32_t number = box.asked.load() + 1;
    if (number == 0) number = 1;
    box.asked.store(number);
    wake_loop();
    for (;;) {
        uint32_t seen = program_wake.load();
        if (box.answered.load() == number) return box.answer.load();
        if (message_box_given_up()) return MESSAGE_BOX_GIVEN_UP;
        platform_wait_word(program_wake, seen, BOX_LOOK_MS);
    }
}

// On the thread that ends the process: the loop gives its hold back, or, when it does not answer
// in time (or the loop's own thread is the one ending), the hold is given back here.
void end_on_loop() {
    if (std::this_thread::get_id() == hooks.loop_thread) {
        if (end_given.load() == 0 && hooks.give_back != nullptr) hooks.give_back();
        return;
    }
    end_asked.store(1);
    text_stream_end_writes(); // a loop held in a write gives it up
    wake_loop();
    int64_t waited = 0;
    while (end_given.load() == 0 && waited < END_WAIT_MS) {
        platform_wait_word(end_given, 0, 50);
        waited += 50;
    }
    if (end_given.load() == 0 && hooks.fallback_give_back != nullptr) hooks.fallback_give_back();
}

} // namespace

void front_end_prepare(void (*wake)(), void (*give_back)(), void (*fallback_give_back)()) {
    hooks = {wake, give_back, fallback_give_back, std::this_thread::get_id()};
    ring_set_published_handler(frame_published);
    message_box = box_on_loop;
    rt_exit_set_handler(end_on_loop);
}

void front_end_frames_looked() {
    frame_wake_sent.store(0);
}

FrontEndBox front_end_box_asked() {
    uint32_t number = box.asked.load();
    if (number == 0 || box.answered.load() == number) return {0, {}, {}, 0};
    return {number, box.caption, box.text, box.buttons};
}

void front_end_box_answer(uint32_t number, int answer) {
    box.answer.store(answer);
    box.answered.store(number);
    rt_wake_program();
}

bool front_end_end_asked() {
    return end_asked.load() != 0;
}

void front_end_give_back() {
    if (hooks.give_back != nullptr) hooks.give_back();
    end_given.store(1);
    platform_wake_word(end_given);
    for (;;) platform_sleep_ms(1000);
}

void front_end_request_end() {
    exit_requests.store(exit_requests.load() | EXIT_REQUEST_CLOSE);
    rt_wake_display();
}
