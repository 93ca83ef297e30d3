#include "platform/process.h"

#include "platform/threads.h"

#include <X11/Xlib.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fpu_control.h>
#include <malloc.h>
#include <mutex>
#include <semaphore.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Blocks of a quarter megabyte or more come straight from the system and go back to it when
// freed. The display's frames (a megabyte each) are made and freed many times a second on two
// threads; left to its own rule, the allocator keeps them in its per-thread arenas after the first
// free, which then hold several megabytes more than the frames in use and grow in steps of a
// megabyte whenever the drawing falls behind.
constexpr int LARGE_BLOCK_BYTES = 256 * 1024;

void platform_init() {
    XInitThreads();
    mallopt(M_MMAP_THRESHOLD, LARGE_BLOCK_BYTES);
}

std::string platform_executable_path() {
    std::vector<char> buffer(65536);
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return {};
    return std::string(buffer.data(), size_t(n));
}

std::string platform_executable_folder() {
    std::string path = platform_executable_path();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool platform_set_working_directory(const std::string& path) {
    return chdir(path.c_str()) == 0;
}

bool platform_is_directory(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

void platform_set_extended_precision() {
#if defined(__x86_64__) || defined(__i386__)
    fpu_control_t cw;
    _FPU_GETCW(cw);
    cw = fpu_control_t((cw & ~_FPU_EXTENDED) | _FPU_EXTENDED);
    _FPU_SETCW(cw);
#endif
}

namespace {

// The fault's hand-over from the signal handler to the fault thread.
std::atomic<void (*)(int)> fault_handler{nullptr};
std::atomic<int> fault_signal_number{0};
sem_t fault_raised;
std::once_flag fault_thread_started;

// Waits for a fault and runs the handler, outside any signal handler.
void fault_thread() {
    platform_name_thread("fault");
    while (sem_wait(&fault_raised) != 0) {}
    if (void (*handler)(int) = fault_handler.load()) handler(fault_signal_number.load());
    platform_exit(1);
}

// The signal handler: lock-free atomics, sem_post and pause only, each safe in a signal handler.
void on_fault_signal(int signal_number) {
    fault_signal_number.store(signal_number);
    sem_post(&fault_raised);
    for (;;) pause();
}

} // namespace

void platform_install_fault_handler(void (*handler)(int)) {
    fault_handler.store(handler);
    std::call_once(fault_thread_started, [] {
        sem_init(&fault_raised, 0, 0);
        std::thread(fault_thread).detach();
    });
    struct sigaction action {};
    action.sa_handler = on_fault_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
}

void platform_exit(int code) {
    fflush(nullptr);
    _exit(code);
}
