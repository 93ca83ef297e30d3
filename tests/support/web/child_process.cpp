// In a browser's runtime there is neither fork nor a second start of the program: no child runs.
// The tests that need one skip themselves (child_processes_available).
#include "tests/support/child_process.h"

#include <cstdio>

ChildResult run_child(const std::function<void()>&, int) {
    return {false, -1, false, "no child process in a browser's runtime", monotonic_ms()};
}

bool child_processes_available() {
    return false;
}

int exit_code_seen(int code) {
    return code & 0xFF;
}
