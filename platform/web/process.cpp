// The process in a browser page: the module's memory and the page's in-memory file system, the
// runtime's threads as Web Workers, the page's own thread for the window.
//
// The arithmetic fault: WebAssembly has no signal. An integer division by zero traps and would
// kill the worker that ran it, so the web build is compiled with the compiler's check of integer
// division (-fsanitize=integer-divide-by-zero with its minimal runtime), whose handler for a
// division by zero is the layer's own (below): it calls the fault handler on the thread that
// faulted, before the division runs. The handler ends the process.
//
// The end: the page's thread ends the module (every worker with it), and the page says that the
// game has ended, with the code where it is not 0.
#include "platform/process.h"

#include "platform/threads.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <emscripten.h>
#include <emscripten/threading.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<void (*)(int)> fault_handler{nullptr};

void force_exit_on_page_thread(int code) {
    emscripten_force_exit(code);
}

// A thread that has asked the page to end the module waits for it for good.
[[noreturn]] void wait_for_the_end() {
    std::atomic<uint32_t> never{0};
    for (;;) platform_wait_word(never, 0, 1000);
}

[[noreturn]] void on_division_by_zero() {
    if (void (*handler)(int) = fault_handler.load()) handler(SIGFPE);
    platform_exit(1);
}

} // namespace

// The compiler's checks call these before an integer division by zero (the second where the check
// may not go on).
extern "C" void __ubsan_handle_divrem_overflow_minimal() {
    on_division_by_zero();
}
extern "C" void __ubsan_handle_divrem_overflow_minimal_abort() {
    on_division_by_zero();
}

void platform_init() {}

// A page has no executable file: the program stays in the root of the in-memory file system.
std::string platform_executable_path() {
    return {};
}

std::string platform_executable_folder() {
    return {};
}

bool platform_set_working_directory(const std::string& path) {
    return chdir(path.c_str()) == 0;
}

bool platform_is_directory(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// WebAssembly's floating point has no precision control.
void platform_set_extended_precision() {}

void platform_install_fault_handler(void (*handler)(int)) {
    fault_handler.store(handler);
}

void platform_exit(int code) {
    fflush(nullptr);
    if (emscripten_is_main_browser_thread()) emscripten_force_exit(code);
    emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_VI, force_exit_on_page_thread, code);
    wait_for_the_end();
}
