#include "terminal/terminal.h"

#include "display/compose.h"
#include "display/frame_ring.h"
#include "display/front_end.h"
#include "display/key_typing.h"
#include "display/keyboard.h"
#include "platform/message_box.h"
#include "platform/text_stream.h"
#include "runtime/flags.h"
#include "terminal/keys.h"
#include "terminal/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The screen the game needs until the first frame tells its size: 80 by 25.
constexpr int SCREEN_WIDTH = 80;
constexpr int SCREEN_HEIGHT = 25;

// What the terminal shows besides a frame, in TerminalLoop::drawn (frames are numbered from 1).
constexpr int32_t DRAWN_NOTHING = 0;    // nothing yet, or the screen must be drawn anew
constexpr int32_t DRAWN_TOO_SMALL = -1; // the message that the terminal is too small

// The loop's state, main thread only.
struct TerminalLoop {
    bool taken = false; // the terminal is the front end's
    int columns = 0;    // the terminal's size
    int rows = 0;
    int width = SCREEN_WIDTH; // the size of the screen the game shows
    int height = SCREEN_HEIGHT;
    bool too_small = false;        // the program is held until the terminal is large enough
    int32_t drawn = DRAWN_NOTHING; // the slot of the frame last drawn, or what else was drawn
    FrontEndBox box = {0, {}, {}, 0};
    int focused = 0; // the box's focused button
    bool end_requested = false;
    bool input_gone = false; // the terminal hung up: nothing more to read
};
TerminalLoop loop;

// Gives the terminal back as it was found, on the loop's thread.
void give_back() {
    if (!loop.taken) return;
    loop.taken = false;
    terminal_screen_give_back();
}

void request_end() {
    if (loop.end_requested) return;
    loop.end_requested = true;
    front_end_request_end();
}

// The whole screen is drawn again at the next look at the frames.
void draw_again() {
    terminal_screen_invalidate();
    loop.drawn = DRAWN_NOTHING;
}

// The rows a terminal needs for the screen: one fewer than it has, as the drawing can leave out
// one row (terminal/screen.h).
int rows_needed() {
    return std::max(1, loop.height - 1);
}

// Follows the terminal's size: too small for the screen, the program is held (and keys do
// nothing) until it is large enough again.
void follow_size() {
    terminal_screen_follow_size(&loop.columns, &loop.rows);
    bool too_small = loop.columns < loop.width || loop.rows < rows_needed();
    if (too_small != loop.too_small) key_hold_program(too_small);
    loop.too_small = too_small;
    draw_again();
}

// The suspend key: the terminal is given back while the process is stopped, and taken again,
// the whole screen drawn anew, once it is continued.
void suspend() {
    give_back();
    text_stream_suspend();
    loop.taken = true;
    terminal_screen_take_again();
    follow_size();
}

// Continued after a stop that was not the front end's own: the terminal's modes may have been
// changed meanwhile.
void continued() {
    terminal_screen_take_again();
    follow_size();
}

// Answers the box with the answer of button `button`, or with its Esc answer for -1.
void answer_box(int button) {
    bool yes_no = loop.box.buttons == MESSAGE_BOX_YES_NO;
    int answer = MESSAGE_BOX_ANSWER_OK;
    if (yes_no) answer = button == 0 ? MESSAGE_BOX_YES : MESSAGE_BOX_NO;
    front_end_box_answer(loop.box.number, answer);
    loop.box = {0, {}, {}, 0};
    draw_again();
}

// The keys of the window's boxes: Return and space answer with the focused button, Esc answers
// No (OK in an OK box), Tab and the arrows move between the buttons.
void box_key(const WindowKey& key) {
    int buttons = loop.box.buttons == MESSAGE_BOX_YES_NO ? 2 : 1;
    bool character = key.kind == WINDOW_KEY_CHARACTER;
    if (character && (key.value == KEY_CODE_ENTER || key.value == ' ') && !key.ctrl)
        return answer_box(loop.focused);
    if (character && key.value == KEY_CODE_ESC) return answer_box(-1);
    bool back = key.kind == WINDOW_KEY_SPECIAL
                    ? key.value == SPECIAL_KEY_LEFT || key.value == SPECIAL_KEY_UP
                    : key.value == KEY_CODE_TAB && key.shift;
    bool forward = key.kind == WINDOW_KEY_SPECIAL
                       ? key.value == SPECIAL_KEY_RIGHT || key.value == SPECIAL_KEY_DOWN
                       : key.value == KEY_CODE_TAB && !key.shift;
    if (back || forward) {
        loop.focused = (loop.focused + (back ? buttons - 1 : 1)) % buttons;
        draw_again();
    }
}

void take_keys() {
    TerminalKey key;
    while (terminal_next_key(&key)) {
        switch (key.kind) {
        case TERMINAL_KEY_BREAK:
            key_down(KEY_BREAK);
            key_up(KEY_BREAK);
            break;
        case TERMINAL_KEY_SUSPEND: suspend(); break;
        case TERMINAL_KEY_TYPED: // nothing while the terminal is too small to show the screen
            if (loop.too_small) break;
            if (loop.box.number != 0)
                box_key(key.key);
            else
                key_typing_type(key.key, key.alt);
            break;
        }
    }
}

void take_signals() {
    uint32_t signals = text_stream_take_signals();
    if (signals & (TEXT_SIGNAL_END | TEXT_SIGNAL_OTHER_END)) request_end();
    if (signals & TEXT_SIGNAL_SUSPEND) suspend();
    if (signals & TEXT_SIGNAL_CONTINUED) continued();
    if (signals & TEXT_SIGNAL_RESIZED) follow_size();
}

void take_box() {
    if (loop.box.number != 0) return;
    FrontEndBox box = front_end_box_asked();
    if (box.number == 0) return;
    loop.box = box;
    loop.focused = 0;
    draw_again();
}

// Draws the newest frame when it is new or the screen must be drawn again, and the box over it,
// and sends what changed to the terminal.
void draw() {
    front_end_frames_looked();
    int32_t newest = 0;
    DisplayFrame* frame = ring_take_newest(&newest);
    if (frame != nullptr && frame->cells == nullptr) frame = nullptr;
    if (frame != nullptr && (frame->width != loop.width || frame->height != loop.height)) {
        loop.width = frame->width;
        loop.height = frame->height;
        follow_size();
    }
    bool drawing = false;
    if (loop.too_small) {
        drawing = loop.drawn != DRAWN_TOO_SMALL;
        if (drawing) terminal_draw_too_small(loop.columns, loop.rows, loop.width, rows_needed());
        loop.drawn = DRAWN_TOO_SMALL;
    } else if (frame != nullptr && newest != loop.drawn) {
        drawing = true;
        terminal_draw_frame(*frame);
        if (loop.box.number != 0)
            terminal_draw_box(loop.box, loop.focused, loop.width, loop.height);
        loop.drawn = newest;
    }
    if (frame != nullptr) ring_frame_drawn(*frame);
    if (drawing) terminal_screen_show();
}

} // namespace

const char* terminal_unavailable() {
    return nullptr;
}

bool terminal_prepare() {
    if (!text_stream_is_terminal()) {
        fputs("empty-streets: --terminal needs a terminal on standard input and output\n", stderr);
        return false;
    }
    // The signals first: the terminal library catches only what nobody catches yet.
    if (!text_stream_open()) {
        fputs("empty-streets: the terminal cannot be used\n", stderr);
        return false;
    }
    text_stream_catch_signals(TEXT_SIGNAL_END | TEXT_SIGNAL_OTHER_END | TEXT_SIGNAL_SUSPEND |
                                  TEXT_SIGNAL_CONTINUED | TEXT_SIGNAL_RESIZED,
                              front_end_request_end);
    text_stream_utf8(); // takes the locale's character class before the library starts
    if (!terminal_screen_take()) {
        const char* name = getenv("TERM");
        fprintf(stderr, "empty-streets: the terminal \"%s\" is not known here\n",
                name != nullptr ? name : "");
        return false;
    }
    loop.taken = true;
    terminal_keys_start();
    std::string bytes = terminal_screen_restore_bytes();
    text_stream_restore_on_crash(bytes.data(), bytes.size());
    compose_set_frame_kind(DISPLAY_CELL_FRAMES);
    keyboard_follow_system_keys(false);
    front_end_prepare(text_stream_wake, give_back, text_stream_restore_now);
    return true;
}

// Each look takes what woke the loop: the keys only when the terminal sent some (the first look
// takes what came before it), so that a frame alone costs no read.
void terminal_run() {
    follow_size();
    for (uint32_t ready = TEXT_STREAM_INPUT;;) {
        if (front_end_end_asked()) front_end_give_back();
        take_signals();
        if (ready & TEXT_STREAM_INPUT) take_keys();
        take_box();
        draw();
        ready = text_stream_wait(!loop.input_gone, -1);
        // A terminal that hung up (its line dropped) sends no more keys: the game ends in order.
        if (ready & TEXT_STREAM_GONE) {
            loop.input_gone = true;
            request_end();
        }
    }
}
