#include "platform/process.h"

#include "platform/threads.h"

#include <X11/Xlib.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fpu_control.h>
#include <malloc.h>
#include <mutex>
#include <poll.h>
#include <semaphore.h>
#include <stdio_ext.h>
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
// What the signal did before the handler was installed, for the ones sent from outside.
struct sigaction fault_previous;

// Waits for a fault and runs the handler, outside any signal handler.
void fault_thread() {
    platform_name_thread("fault");
    while (sem_wait(&fault_raised) != 0) {}
    if (void (*handler)(int) = fault_handler.load()) handler(fault_signal_number.load());
    platform_exit(1);
}

// The signal handler: lock-free atomics, sem_post and pause only, each safe in a signal handler.
// The signal sent by another process (or raised) is no fault of the program: it goes on with the
// action it had before, raised again (its default ends the process) or handed to its handler.
void on_fault_signal(int signal_number, siginfo_t* info, void*) {
    if (info != nullptr && info->si_code <= 0) {
        if (!(fault_previous.sa_flags & SA_SIGINFO) && fault_previous.sa_handler != SIG_DFL &&
            fault_previous.sa_handler != SIG_IGN) {
            fault_previous.sa_handler(signal_number);
            return;
        }
        if (fault_previous.sa_handler == SIG_IGN) return;
        signal(signal_number, SIG_DFL);
        raise(signal_number);
        return;
    }
    fault_signal_number.store(signal_number);
    sem_post(&fault_raised);
    for (;;) pause();
}

// How long the end waits for a standard stream to take what is left in its buffer.
constexpr int EXIT_FLUSH_MS = 100;

} // namespace

void platform_install_fault_handler(void (*handler)(int)) {
    fault_handler.store(handler);
    std::call_once(fault_thread_started, [] {
        sem_init(&fault_raised, 0, 0);
        std::thread(fault_thread).detach();
    });
    struct sigaction action {};
    action.sa_sigaction = on_fault_signal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    sigaction(SIGFPE, &action, &previous);
    if (previous.sa_sigaction != on_fault_signal) fault_previous = previous;
}

void platform_exit(int code) {
    // What is left in a standard stream's buffer is dropped when the stream takes no more (a
    // reader that stopped reading, a frozen link): the end does not wait for it.
    for (FILE* stream : {stdout, stderr}) {
        if (__fpending(stream) == 0) continue;
        pollfd out{fileno(stream), POLLOUT, 0};
        if (poll(&out, 1, EXIT_FLUSH_MS) <= 0 || !(out.revents & POLLOUT)) __fpurge(stream);
    }
    fflush(nullptr);
    _exit(code);
}
