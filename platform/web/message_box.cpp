// The message box in a browser page: a modal dialog in the page over the canvas (message_box.js),
// with the caption as its title, the text in lines and OK or Yes/No buttons. It answers the keys
// the desktop's box takes (Tab and the arrow keys move the focus between the buttons, Return or
// space answer with the focused button, Escape answers No, or OK in an OK box) and clicks; while
// it is open the game's keys go to it, not to the game.
//
// The box is opened on the page's thread, which never waits; the thread that asked for it (the
// program thread, or a thread that faulted) waits for the answer on a word that the dialog sets.
// A box cannot be asked for on the page's thread itself: it answers MESSAGE_BOX_FAILED there.
#include "platform/message_box.h"

#include "platform/threads.h"

#include <atomic>
#include <cstdint>
#include <emscripten.h>
#include <emscripten/threading.h>

MessageBoxFunction message_box = platform_message_box;

extern "C" {
// message_box.js: opens the dialog and closes it, on the page's thread (asked for from any thread).
void web_message_box_open(const char* text, const char* caption, int yes_no);
void web_message_box_close();
}

namespace {

constexpr uint32_t NO_ANSWER = 0;
// How long a wait for the answer lasts before it looks at the give-up again.
constexpr int ANSWER_WAIT_MS = 250;

std::atomic<uint32_t> answer{NO_ANSWER};
std::atomic<uint8_t> given_up{0};

} // namespace

// The dialog's answer, from the page's thread.
extern "C" EMSCRIPTEN_KEEPALIVE void web_message_box_answered(int value) {
    answer.store(uint32_t(value));
    platform_wake_word(answer);
}

int platform_message_box(const char* text, const char* caption, int buttons, bool) {
    if (given_up.load() != 0) return MESSAGE_BOX_GIVEN_UP;
    if (emscripten_is_main_browser_thread()) return MESSAGE_BOX_FAILED;
    answer.store(NO_ANSWER);
    web_message_box_open(text ? text : "", caption ? caption : "",
                         buttons == MESSAGE_BOX_YES_NO ? 1 : 0);
    uint32_t value = NO_ANSWER;
    while ((value = answer.load()) == NO_ANSWER && given_up.load() == 0)
        platform_wait_word(answer, NO_ANSWER, ANSWER_WAIT_MS);
    if (given_up.load() != 0) return MESSAGE_BOX_GIVEN_UP;
    return int(value);
}

void message_box_give_up() {
    given_up.store(1);
    platform_wake_word(answer);
    web_message_box_close();
}

bool message_box_given_up() {
    return given_up.load() != 0;
}

// The dialog stands over the canvas, which is the only window.
void message_box_set_owner_window(unsigned long) {}

// The dialog is laid out by the page, at the page's own size.
void message_box_set_scale(int) {}
