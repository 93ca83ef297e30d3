#include "platform/text_stream.h"

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The wake-up: a pipe whose reading end the loop polls beside standard input. Both ends never
// block, so that a wake-up with the pipe full is simply dropped (one byte in it is enough).
int wake_pipe[2] = {-1, -1};

// The terminal's modes when the streams were opened, given back on every way out.
struct termios shell_modes;
bool shell_modes_taken = false;

// Every signal this file takes, in one table: the events a front end may take (each wakes the
// loop and is handed to it; a signal to end also asks for the end at once, in the handler), and,
// with event 0, the signals that end the process as they would after the terminal is given back
// (text_stream_restore_on_crash). The signals to end are caught without restarting what they
// interrupt, so that a write held by a full standard output returns to look at the end.
struct CaughtSignal {
    int number;
    uint32_t event;
};
constexpr CaughtSignal CaughtSignals[] = {
    {SIGINT, TEXT_SIGNAL_END},
    {SIGTERM, TEXT_SIGNAL_END},
    {SIGHUP, TEXT_SIGNAL_END},
    {SIGQUIT, TEXT_SIGNAL_OTHER_END},
    {SIGUSR1, TEXT_SIGNAL_OTHER_END},
    {SIGUSR2, TEXT_SIGNAL_OTHER_END},
    {SIGALRM, TEXT_SIGNAL_OTHER_END},
    {SIGPWR, TEXT_SIGNAL_OTHER_END},
    {SIGIO, TEXT_SIGNAL_OTHER_END},
    {SIGTSTP, TEXT_SIGNAL_SUSPEND},
    {SIGCONT, TEXT_SIGNAL_CONTINUED},
    {SIGWINCH, TEXT_SIGNAL_RESIZED},
    {SIGSEGV, 0},
    {SIGBUS, 0},
    {SIGILL, 0},
    {SIGABRT, 0},
    {SIGFPE, 0}, // the runtime's fault handler takes it later, and hands on the ones sent to it
    {SIGTRAP, 0},
    {SIGSYS, 0},
    {SIGXCPU, 0},
    {SIGXFSZ, 0},
    {SIGVTALRM, 0},
    {SIGPROF, 0},
    {SIGSTKFLT, 0},
};
constexpr size_t CAUGHT_SIGNALS = sizeof CaughtSignals / sizeof CaughtSignals[0];
constexpr uint32_t ENDING_EVENTS = TEXT_SIGNAL_END | TEXT_SIGNAL_OTHER_END;

// Each caught signal's counter, written by the handler only (with a load and a store: two
// handlers at once on two threads may count one, which still changes it) and compared by the loop
// with the count it saw last.
std::atomic<uint32_t> signal_counts[CAUGHT_SIGNALS];
uint32_t signal_counts_seen[CAUGHT_SIGNALS]; // the loop's own
uint32_t events_taken = 0;                   // the front end's, set before the threads start
std::atomic<void (*)()> end_hook{nullptr};

static_assert(std::atomic<uint32_t>::is_always_lock_free);

// What a crash writes before it goes on, and the actions the signals that end as they would go on
// with.
constexpr size_t CRASH_BYTES = 256;
char crash_bytes[CRASH_BYTES];
std::atomic<size_t> crash_byte_count{0};
struct sigaction crash_previous[CAUGHT_SIGNALS];
// The real-time signals end the process by default too; the C library decides their numbers when
// the process starts, so they stand beside the table, as its last rows.
constexpr int REAL_TIME_SIGNALS = 33;
struct sigaction real_time_previous[REAL_TIME_SIGNALS];

// Standard output as text_stream_write writes it: opened once more as a description of its own
// that never blocks (a pipe or a terminal), else standard output itself, whose writes are kept to
// what a pipe takes at once when it reports room.
int output = STDOUT_FILENO;
bool output_own = false;
constexpr size_t SHARED_OUTPUT_CHUNK = PIPE_BUF;

// Once the end is under way, how long a write waits for standard output to take more, and whether
// a write has given up (the loop's own).
constexpr int ENDING_WRITE_MS = 100;
std::atomic<uint8_t> writes_ending{0};
bool output_given_up = false;
bool woken_while_writing = false; // a wake-up came while a write waited: the next wait reports it

// How long the bytes of a crash may wait for standard output to take them.
constexpr int CRASH_WRITE_MS = 200;

// Writes what standard output takes within timeout_ms, without blocking: the description is made
// non-blocking for the moment, then given its mode back. Safe in a signal handler.
void write_bounded(int fd, const char* bytes, size_t size, int timeout_ms) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return;
    if (!(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n > 0) {
            bytes += n;
            size -= size_t(n);
            continue;
        }
        if (n < 0 && errno != EINTR && errno != EAGAIN) break;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        long waited = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (waited >= timeout_ms) break;
        pollfd out{fd, POLLOUT, 0};
        poll(&out, 1, int(timeout_ms - waited));
    }
    if (!(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags);
}

void on_signal(int number) {
    int saved_errno = errno;
    for (size_t i = 0; i < CAUGHT_SIGNALS; ++i) {
        if (CaughtSignals[i].number != number) continue;
        signal_counts[i].store(signal_counts[i].load() + 1);
        if (CaughtSignals[i].event & ENDING_EVENTS) {
            text_stream_end_writes();
            if (void (*end)() = end_hook.load()) end();
        }
    }
    text_stream_wake();
    errno = saved_errno;
}

// Gives the terminal back, then lets the signal go on with the action it had before: it is raised
// again, to be delivered once this handler returns (a fault that returns faults again, with the
// same result).
void on_crash(int number) {
    text_stream_restore_now();
    for (size_t i = 0; i < CAUGHT_SIGNALS; ++i)
        if (CaughtSignals[i].number == number) sigaction(number, &crash_previous[i], nullptr);
    if (number >= SIGRTMIN && number <= SIGRTMAX && number - SIGRTMIN < REAL_TIME_SIGNALS)
        sigaction(number, &real_time_previous[number - SIGRTMIN], nullptr);
    raise(number);
}

// Opens standard output once more for the writes, where it is a pipe or a terminal: a description
// of its own can be made non-blocking without changing the one the shell shares. A file never
// holds a write; a socket cannot be opened again.
void open_own_output() {
    struct stat status;
    if (fstat(STDOUT_FILENO, &status) != 0) return;
    if (!S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode)) return;
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", STDOUT_FILENO);
    int fd = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    struct stat opened;
    if (fstat(fd, &opened) != 0 || opened.st_ino != status.st_ino ||
        opened.st_dev != status.st_dev) {
        close(fd);
        return;
    }
    output = fd;
    output_own = true;
}

// Empties the wake-up: read until a read takes less than it could.
void drain_wake() {
    char drained[64];
    while (read(wake_pipe[0], drained, sizeof drained) == ssize_t(sizeof drained)) {}
}

// Waits until standard output reports room, or the loop is woken (kept for its next wait, so
// that a write does not spin on a wake-up it cannot take). True when there is room.
bool wait_writable() {
    pollfd fds[2] = {{output, POLLOUT, 0}, {wake_pipe[0], POLLIN, 0}};
    int ready = poll(fds, 2, -1);
    if (ready > 0 && (fds[1].revents & POLLIN)) {
        drain_wake();
        woken_while_writing = true;
    }
    return ready > 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL));
}

} // namespace

bool text_stream_open() {
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
    if (!shell_modes_taken && isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &shell_modes) == 0)
        shell_modes_taken = true;
    signal(SIGPIPE, SIG_IGN);
    if (!output_own) open_own_output();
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
    uint32_t ready = woken_while_writing ? TEXT_STREAM_WOKEN : 0;
    woken_while_writing = false;
    pollfd fds[2] = {{wake_pipe[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (poll(fds, input ? 2 : 1, ready != 0 ? 0 : timeout_ms) <= 0) return ready;
    if (fds[0].revents & POLLIN) {
        drain_wake();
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
    while (size > 0 && !output_given_up) {
        if (writes_ending.load() != 0) {
            pollfd out{output, POLLOUT, 0};
            int ready = poll(&out, 1, ENDING_WRITE_MS);
            if (ready == 0) output_given_up = true;
            if (ready <= 0) continue;
        } else if (!output_own && !wait_writable()) {
            continue; // standard output shared with the shell blocks: written when it has room
        }
        size_t chunk = output_own || size < SHARED_OUTPUT_CHUNK ? size : SHARED_OUTPUT_CHUNK;
        ssize_t n = write(output, bytes, chunk);
        if (n > 0) {
            bytes += n;
            size -= size_t(n);
        } else if (n < 0 && errno == EAGAIN) {
            if (writes_ending.load() == 0) wait_writable();
        } else if (!(n < 0 && errno == EINTR)) {
            output_given_up = true;
        }
    }
    return !output_given_up;
}

void text_stream_end_writes() {
    writes_ending.store(1);
    text_stream_wake();
}

void text_stream_catch_signals(uint32_t events, void (*end)()) {
    events_taken = events;
    end_hook.store(end);
    for (size_t i = 0; i < CAUGHT_SIGNALS; ++i) {
        if (!(CaughtSignals[i].event & events)) continue;
        signal_counts_seen[i] = signal_counts[i].load();
        struct sigaction action {};
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = CaughtSignals[i].event & ENDING_EVENTS ? 0 : SA_RESTART;
        sigaction(CaughtSignals[i].number, &action, nullptr);
    }
}

uint32_t text_stream_take_signals() {
    uint32_t events = 0;
    for (size_t i = 0; i < CAUGHT_SIGNALS; ++i) {
        if (!(CaughtSignals[i].event & events_taken)) continue;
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
    for (size_t i = 0; i < CAUGHT_SIGNALS; ++i) {
        if (CaughtSignals[i].event & events_taken) continue;
        if (CaughtSignals[i].event != 0 && CaughtSignals[i].event != TEXT_SIGNAL_OTHER_END)
            continue;
        struct sigaction action {};
        action.sa_handler = on_crash;
        sigemptyset(&action.sa_mask);
        sigaction(CaughtSignals[i].number, &action, &crash_previous[i]);
    }
    for (int number = SIGRTMIN; number <= SIGRTMAX && number - SIGRTMIN < REAL_TIME_SIGNALS;
         ++number) {
        struct sigaction action {};
        action.sa_handler = on_crash;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, &real_time_previous[number - SIGRTMIN]);
    }
}

void text_stream_restore_now() {
    write_bounded(STDOUT_FILENO, crash_bytes, crash_byte_count.load(), CRASH_WRITE_MS);
    if (shell_modes_taken) tcsetattr(STDIN_FILENO, TCSANOW, &shell_modes);
}
