#include "platform/text_stream.h"

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The wake-up: a pipe whose reading end the loop polls beside standard input. Both ends never
// block, so that a wake-up with the pipe full is simply dropped (one byte in it is enough).
int wake_pipe[2] = {-1, -1};

// The terminal's modes when the streams were opened, given back on every way out.
struct termios shell_modes;
bool shell_modes_taken = false;

// The signals caught and handed to the loop. Each has a counter of its own, written by the
// handler only (with a load and a store: two handlers at once on two threads may count one, which
// still changes it) and compared by the loop with the count it saw last.
struct CaughtSignal {
    int number;
    uint32_t event;
};
constexpr CaughtSignal CaughtSignals[] = {
    {SIGINT, TEXT_SIGNAL_END},        {SIGTERM, TEXT_SIGNAL_END},
    {SIGHUP, TEXT_SIGNAL_END},        {SIGTSTP, TEXT_SIGNAL_SUSPEND},
    {SIGCONT, TEXT_SIGNAL_CONTINUED}, {SIGWINCH, TEXT_SIGNAL_RESIZED},
};
constexpr size_t CAUGHT_SIGNALS = sizeof CaughtSignals / sizeof CaughtSignals[0];
std::atomic<uint32_t> signal_counts[CAUGHT_SIGNALS];
uint32_t signal_counts_seen[CAUGHT_SIGNALS]; // the loop's own

static_assert(std::atomic<uint32_t>::is_always_lock_free);

// What a crash writes before it goes on, and the actions it goes on with.
constexpr size_t CRASH_BYTES = 256;
char crash_bytes[CRASH_BYTES];
std::atomic<size_t> crash_byte_count{0};
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGABRT};
struct sigaction crash_previous[sizeof CrashSignals / sizeof CrashSignals[0]];

void write_all(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        size -= size_t(n);
    }
}

void on_signal(int number) {
    int saved_errno = errno;
    for (size_t i = 0; i < CAUGHT_SIGNALS; ++i)
        if (CaughtSignals[i].number == number) signal_counts[i].store(signal_counts[i].load() + 1);
    text_stream_wake();
    errno = saved_errno;
}

// Gives the terminal back, then lets the crash go on with the action it had before: the signal is
// raised again, to be delivered once this handler returns (a fault that returns faults again, with
// the same result).
void on_crash(int number) {
    text_stream_restore_now();
    for (size_t i = 0; i < sizeof CrashSignals / sizeof CrashSignals[0]; ++i)
        if (CrashSignals[i] == number) sigaction(number, &crash_previous[i], nullptr);
    raise(number);
}

// Waits until standard output takes more, for a stream that someone made non-blocking.
void wait_writable() {
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    poll(&out, 1, -1);
}

} // namespace

bool text_stream_open() {
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    if (!shell_modes_taken && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &shell_modes) == 0)
        shell_modes_taken = true;
    signal(SIGPIPE, SIG_IGN);
    return true;
}

bool text_stream_is_terminal() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

bool text_stream_utf8() {
    static const bool utf8 = [] {
        setlocale(LC_CTYPE, "");
        return strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    }();
    return utf8;
}

uint32_t text_stream_wait(bool input, int timeout_ms) {
    pollfd fds[2] = {{wake_pipe[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (poll(fds, input ? 2 : 1, timeout_ms) <= 0) return 0;
    uint32_t ready = 0;
    if (fds[0].revents & POLLIN) {
        // Read until a read takes less than it could: then the pipe is empty.
        char drained[64];
        while (read(wake_pipe[0], drained, sizeof drained) == ssize_t(sizeof drained)) {}
        ready |= TEXT_STREAM_WOKEN;
    }
    short ended = POLLHUP | POLLERR | POLLNVAL;
    if (input && (fds[1].revents & (POLLIN | ended))) ready |= TEXT_STREAM_INPUT;
    if (input && (fds[1].revents & ended) && !(fds[1].revents & POLLIN)) ready |= TEXT_STREAM_GONE;
    return ready;
}

void text_stream_wake() {
    int saved_errno = errno;
    char byte = 1;
    if (wake_pipe[1] >= 0 && write(wake_pipe[1], &byte, 1) < 0) {}
    errno = saved_errno;
}

long text_stream_read(char* buffer, size_t size) {
    ssize_t n = read(STDIN_FILENO, buffer, size);
    if (n >= 0) return long(n);
    return errno == EINTR || errno == EAGAIN ? -1 : 0;
}

bool text_stream_write(const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = write(STDOUT_FILENO, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            wait_writable();
            continue;
        }
        if (n <= 0) return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

void text_stream_catch_signals() {
    for (size_t i = 0; i < CAUGHT_SIGNALS; ++i) {
        signal_counts_seen[i] = signal_counts[i].load();
        struct sigaction action {};
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(CaughtSignals[i].number, &action, nullptr);
    }
}

uint32_t text_stream_take_signals() {
    uint32_t events = 0;
    for (size_t i = 0; i < CAUGHT_SIGNALS; ++i) {
        uint32_t count = signal_counts[i].load();
        if (count == signal_counts_seen[i]) continue;
        signal_counts_seen[i] = count;
        events |= CaughtSignals[i].event;
    }
    return events;
}

bool text_stream_terminal_size(int* columns, int* rows) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return false;
    *columns = size.ws_col;
    *rows = size.ws_row;
    return true;
}

// The stop of the suspend key's default action, sent as the terminal sends it: to the whole
// process group, so that the shell sees its job stopped even where the program is a part of it.
// The main thread, which calls it, takes the signal first; the handler comes back once the
// process is continued.
void text_stream_suspend() {
    struct sigaction stop {
    }, caught{};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &caught);
    sigset_t suspend_key;
    sigemptyset(&suspend_key);
    sigaddset(&suspend_key, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &suspend_key, nullptr);
    kill(0, SIGTSTP);
    sigaction(SIGTSTP, &caught, nullptr);
}

void text_stream_restore_on_crash(const char* bytes, size_t size) {
    size = size < CRASH_BYTES ? size : CRASH_BYTES;
    crash_byte_count.store(0);
    memcpy(crash_bytes, bytes, size);
    crash_byte_count.store(size);
    static bool installed = false; // a second call only changes the bytes
    if (installed) return;
    installed = true;
    for (size_t i = 0; i < sizeof CrashSignals / sizeof CrashSignals[0]; ++i) {
        struct sigaction action {};
        action.sa_handler = on_crash;
        sigemptyset(&action.sa_mask);
        sigaction(CrashSignals[i], &action, &crash_previous[i]);
    }
}

void text_stream_restore_now() {
    write_all(STDOUT_FILENO, crash_bytes, crash_byte_count.load());
    if (shell_modes_taken) tcsetattr(STDIN_FILENO, TCSANOW, &shell_modes);
}
