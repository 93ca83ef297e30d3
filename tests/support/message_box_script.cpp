/*
 * Puts scripted_box in the message box hook; each request is logged to standard error and answered
 * with scripted_answer as it stands when the box returns.
 */
#include "tests/support/message_box_script.h"

#include "platform/message_box.h"
#include "platform/threads.h"

#include <cstdio>
#include <string>

int scripted_answer;

namespace {
int scripted_box(const char* text, const char* caption, int buttons, bool) {
    std::string shown = text;
    for (char& c : shown)
        if (c == '\n') c = '/';
    fprintf(stderr, "box: %s | %s [%s]\n", caption, shown.c_str(),
            buttons == MESSAGE_BOX_YES_NO ? "Yes/No" : "OK");
    fflush(stderr);
    // Counts 1 ms sleeps, so it waits about 10 s at most, ending sooner when scripted_answer
    // changes or the boxes give up.
    for (int waited = 0; scripted_answer == MESSAGE_BOX_GIVEN_UP && waited < 10000; ++waited) {
        if (message_box_given_up()) break;
        platform_sleep_ms(1);
    }
    return scripted_answer;
}
} // namespace

void use_scripted_message_box(int answer) {
    scripted_answer = answer;
    message_box = scripted_box;
}
