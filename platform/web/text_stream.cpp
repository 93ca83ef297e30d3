// A page has no standard streams and no terminal: the text front ends cannot play there, and the
// host, which finds no terminal, plays the window. Opening the streams fails; the rest does
// nothing.
#include "platform/text_stream.h"

bool text_stream_open() {
    return false;
}

bool text_stream_is_terminal() {
    return false;
}

bool text_stream_utf8() {
    return true;
}

uint32_t text_stream_wait(bool, int) {
    return 0;
}

void text_stream_wake() {}

long text_stream_read(char*, size_t) {
    return 0;
}

bool text_stream_write(const char*, size_t) {
    return false;
}

void text_stream_end_writes() {}

void text_stream_catch_signals(uint32_t, void (*)()) {}

uint32_t text_stream_take_signals() {
    return 0;
}

bool text_stream_terminal_size(int*, int*) {
    return false;
}

void text_stream_suspend() {}

void text_stream_restore_on_crash(const char*, size_t) {}

void text_stream_restore_now() {}
