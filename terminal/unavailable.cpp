// The terminal front end where the system has none: --terminal says so in one line.
#include "terminal/terminal.h"

#include "platform/threads.h"

const char* terminal_unavailable() {
    return "--terminal is not available on this system";
}

bool terminal_prepare() {
    return false;
}

void terminal_run() {
    for (;;) platform_sleep_ms(1000);
}
