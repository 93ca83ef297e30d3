#include "runtime/exits.h"

#include "platform/process.h"
#include "platform/threads.h"
#include "runtime/flags.h"

#include <atomic>

namespace {

std::atomic<ExitHandler> exit_handler{nullptr};

// A word nothing changes: the parked thread's sleep once the stop has come.
std::atomic<uint32_t> never_changes{0};

} // namespace

// The parked thread sleeps on program_wake until the stop changes it, then for good.
void rt_exit_thread() {
    threads_done.program_parked.store(1);
    rt_program_waits();
    for (;;) {
        uint32_t seen = program_wake.load();
        if (stop_requested.load() != 0) break;
        platform_wait_word(program_wake, seen, WAKE_SAFETY_LOOK_MS);
    }
    for (;;) platform_wait_word(never_changes, 0, PLATFORM_WAIT_FOREVER);
}

void rt_exit_process(int code) {
    if (ExitHandler handler = exit_handler.load()) handler();
    platform_exit(code);
}

void rt_exit_set_handler(ExitHandler handler) {
    exit_handler.store(handler);
}
