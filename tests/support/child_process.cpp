// What the children of both systems share: the clock that parent and child compare, and the
// child's assertion. run_child itself is in linux/ (a fork) and windows/ (the test started again).
#include "tests/support/child_process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

long long monotonic_ms() {
    auto since_boot = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(since_boot).count();
}

void child_check(bool condition, const char* what) {
    if (condition) return;
    fprintf(stderr, "child check failed: %s\n", what);
    fflush(stderr);
    std::_Exit(3);
}
