#include "plain/plain.h"

#include "display/compose.h"
#include "display/display_thread.h"
#include "display/frame_ring.h"
#include "display/front_end.h"
#include "display/key_typing.h"
#include "display/keyboard.h"
#include "display/transcript.h"
#include "display/wait_lines.h"
#include "plain/input_lines.h"
#include "platform/message_box.h"
#include "platform/text_stream.h"
#include "runtime/flags.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The last wait for the player that the program thread told, packed into one word so that the
// loop reads it whole: the presses it had seen, a number that tells one wait from the next, and
// its kind.
std::atomic<uint64_t> told_wait{0};
uint32_t waits_told = 0; // program thread only

constexpr uint32_t WAIT_NUMBER_MASK = 0x3FFFFFFF;

void on_player_wait(int32_t wait, uint32_t presses_seen) {
    waits_told = (waits_told + 1) & WAIT_NUMBER_MASK;
    told_wait.store(uint64_t(presses_seen) << 32 | uint64_t(waits_told) << 2 | uint64_t(wait));
    text_stream_wake();
}

// While the screen of a wait settles, the loop looks this often whether the display thread has
// answered its ask for a look, should the wake-up of the answer go astray.
constexpr int SETTLE_LOOK_MS = 100;

enum Awaited { AWAITS_NOTHING, AWAITS_KEY, AWAITS_PROMPT, AWAITS_BOX };

// The loop's state, main thread only.
struct PlainLoop {
    bool utf8 = false;
    // What the game waits for, and whether its screen has been written (it has settled).
    Awaited awaited = AWAITS_NOTHING;
    uint32_t wait_number = 0;           // of the last wait taken from told_wait
    FrontEndBox box = {0, {}, {}, 0};   // when AWAITS_BOX
    Awaited under_box = AWAITS_NOTHING; // the wait a box came in, awaited again after it
    bool settled = false;
    uint32_t look_ticket = 0; // the ask for the look that composes the wait's screen
    // The input: the line being read, the bytes read after it, and whether the input has ended.
    PlainLine line = {{}, false};
    std::string ahead;
    bool input_ended = false;
    bool end_requested = false;
    // The screen written last.
    WrittenLines written = {{}, 0, false};
};
PlainLoop loop;

void request_end() {
    if (loop.end_requested) return;
    loop.end_requested = true;
    front_end_request_end();
}

// Writes to standard output, and the same to the transcript.
void write_text(const std::string& text) {
    transcript_write(text);
    if (!text.empty() && !text_stream_write(text.data(), text.size())) request_end();
}

// The newest frame, taken and marked drawn, so that the ring never fills. Null before the first
// frame.
const DisplayFrame* newest_frame() {
    front_end_frames_looked();
    DisplayFrame* frame = ring_take_newest(nullptr);
    if (frame == nullptr) return nullptr;
    ring_frame_drawn(*frame);
    return frame->cells != nullptr ? frame : nullptr;
}

// Writes what is new on the screen as composed now.
void write_screen() {
    const DisplayFrame* frame = newest_frame();
    if (frame == nullptr) return;
    std::vector<size_t> tails;
    std::vector<std::string> lines = wait_lines_of_frame(*frame, loop.utf8, &tails);
    write_text(wait_lines_new(loop.written, lines, frame->clears, tails));
}

void write_box(const FrontEndBox& box) {
    write_text(wait_lines_of_box(box.caption, box.text, box.buttons));
}

void await(Awaited awaited) {
    loop.awaited = awaited;
    loop.settled = false;
    // What the program wrote before it told the wait is composed by the display thread's first
    // look after this ask, or, in manual presentation, was composed by the program itself.
    loop.look_ticket = display_ask_look();
}

// Takes what the program thread told: a new box first, else a new wait for the player. A wait
// told with fewer presses than the keyboard has taken ends with keys already given.
void take_what_is_awaited() {
    FrontEndBox box = front_end_box_asked();
    if (box.number != 0 && box.number != loop.box.number) {
        loop.box = box;
        if (loop.awaited != AWAITS_BOX) loop.under_box = loop.awaited;
        await(AWAITS_BOX);
        return;
    }
    if (loop.awaited == AWAITS_BOX) return;
    uint64_t told = told_wait.load();
    uint32_t number = uint32_t(told >> 2) & WAIT_NUMBER_MASK;
    if (number == loop.wait_number) return;
    loop.wait_number = number;
    if (uint32_t(told >> 32) != key_presses.load()) return;
    await((told & 3) == uint64_t(PLAYER_WAIT_PROMPT) ? AWAITS_PROMPT : AWAITS_KEY);
}

void settle() {
    if (loop.awaited == AWAITS_NOTHING || loop.settled) return;
    if (!display_look_answered(loop.look_ticket)) return;
    loop.settled = true;
    write_screen();
    if (loop.awaited == AWAITS_BOX) write_box(loop.box);
}

// Reads once from standard input into the line, keeping what follows the line for later.
void read_input() {
    char bytes[4096];
    long n = text_stream_read(bytes, sizeof bytes);
    if (n == 0) loop.input_ended = true;
    if (n > 0) loop.ahead.append(bytes, size_t(n));
}

// Moves bytes read ahead into the line until it is complete. At the end of input a line without
// its new line counts as complete.
void gather_line() {
    size_t taken = plain_take_bytes(loop.line, loop.ahead.data(), loop.ahead.size());
    loop.ahead.erase(0, taken);
    if (loop.input_ended && loop.ahead.empty() && !loop.line.bytes.empty())
        loop.line.complete = true;
}

void type_enter() {
    key_typing_type({WINDOW_KEY_CHARACTER, 13, false, false}, false);
}

// Answers the box; the wait it came in is awaited again, the game being still in it unless the
// answer ends it.
void answer_box(int answer) {
    front_end_box_answer(loop.box.number, answer);
    Awaited under_box = loop.under_box;
    loop.under_box = AWAITS_NOTHING;
    loop.awaited = AWAITS_NOTHING;
    if (under_box != AWAITS_NOTHING) await(under_box);
}

// Gives the game the line it waits for, or, at the end of input, the end.
void answer() {
    if (loop.awaited == AWAITS_NOTHING || !loop.settled) return;
    if (!loop.line.complete) {
        if (!loop.input_ended) return;
        if (loop.awaited == AWAITS_BOX) {
            bool yes_no = loop.box.buttons == MESSAGE_BOX_YES_NO;
            answer_box(yes_no ? MESSAGE_BOX_NO : MESSAGE_BOX_ANSWER_OK);
            return;
        }
        request_end();
        loop.awaited = AWAITS_NOTHING;
        return;
    }
    const std::string line = loop.line.bytes;
    loop.line = {{}, false};
    switch (loop.awaited) {
    case AWAITS_BOX: {
        bool yes = !line.empty() && (line[0] == 'y' || line[0] == 'Y');
        answer_box(loop.box.buttons != MESSAGE_BOX_YES_NO ? MESSAGE_BOX_ANSWER_OK
                   : yes                                  ? MESSAGE_BOX_YES
                                                          : MESSAGE_BOX_NO);
        return;
    }
    case AWAITS_PROMPT:
        for (const WindowKey& key : plain_line_keys(line, loop.utf8, PLAIN_LINE_KEYS))
            key_typing_type(key, false);
        type_enter();
        break;
    case AWAITS_KEY: type_enter(); break;
    case AWAITS_NOTHING: break;
    }
    loop.awaited = AWAITS_NOTHING;
}

void give_back() {}

} // namespace

bool plain_prepare() {
    if (!text_stream_open()) {
        fputs("empty-streets: the standard streams cannot be used\n", stderr);
        return false;
    }
    // The requests to end only: the suspend key stops the process as it would any other, the
    // shell taking the terminal back, since the stream needs nothing given back meanwhile.
    text_stream_catch_signals(TEXT_SIGNAL_END, front_end_request_end);
    loop.utf8 = text_stream_utf8();
    compose_set_frame_kind(DISPLAY_CELL_FRAMES);
    keyboard_follow_system_keys(false);
    rt_set_player_wait_handler(on_player_wait);
    front_end_prepare(text_stream_wake, give_back, nullptr);
    display_set_looked_handler(text_stream_wake);
    return true;
}

void plain_run() {
    for (;;) {
        bool reading = loop.awaited != AWAITS_NOTHING && loop.settled && !loop.line.complete &&
                       !loop.input_ended;
        bool settling = loop.awaited != AWAITS_NOTHING && !loop.settled;
        uint32_t ready =
            text_stream_wait(reading && loop.ahead.empty(), settling ? SETTLE_LOOK_MS : -1);
        if (front_end_end_asked()) front_end_give_back();
        if (text_stream_take_signals() & TEXT_SIGNAL_END) request_end();
        newest_frame();
        take_what_is_awaited();
        settle();
        if (ready & TEXT_STREAM_INPUT) read_input();
        if (loop.awaited != AWAITS_NOTHING && loop.settled) gather_line();
        answer();
    }
}
