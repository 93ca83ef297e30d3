#include "runtime/exits.h"

#include "platform/process.h"
#include "platform/threads.h"
#include "runtime/flags.h"

#include <atomic>

namespace {

std::atomic<ExitHandler> exit_handler{nullptr};

// The parked thread's sleep: long enough to cost nothing, short enough to see the stop.
constexpr int PARKED_POLL_MS = 16;

} // namespace

void rt_exit_thread() {
    threads_done.program_parked.store(1);
    while (stop_requested.load() == 0) platform_sleep_ms(PARKED_POLL_MS);
    for (;;) platform_sleep_ms(PARKED_POLL_MS);
}

void rt_exit_process(int code) {
    if (ExitHandler handler = exit_handler.load()) handler();
    platform_exit(code);
}

void rt_exit_set_handler(ExitHandler handler) {
    exit_handler.store(handler);
}
