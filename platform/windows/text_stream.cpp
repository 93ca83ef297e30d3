#include "platform/text_stream.h"

#include <atomic>
#include <cstring>
#include <windows.h>

namespace {

// Standard input cannot be waited on beside an event when it is a pipe, so a thread of its own
// reads it: one read at a time, asked for by the loop's wait, its bytes kept until the loop has
// taken them all. The events order the hand-over of the buffer between the two threads.
constexpr DWORD INPUT_CHUNK = 4096;
struct InputReader {
    HANDLE wanted; // auto-reset: the loop asks for one read
    HANDLE done;   // manual-reset: a read's bytes (or the end) wait for the loop
    char bytes[INPUT_CHUNK];
    DWORD count; // bytes of the last read, 0 for the end of input
    DWORD taken; // of them, the loop's so far
    bool asked;  // the loop's own: a read is asked for and not yet taken
};
InputReader reader = {};

HANDLE wake_event = nullptr; // auto-reset

struct CaughtSignal {
    std::atomic<uint32_t> count;
    uint32_t seen;
};
CaughtSignal end_signal = {};

DWORD WINAPI read_input(void*) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    for (;;) {
        WaitForSingleObject(reader.wanted, INFINITE);
        DWORD count = 0;
        if (input == nullptr || input == INVALID_HANDLE_VALUE ||
            !ReadFile(input, reader.bytes, INPUT_CHUNK, &count, nullptr))
            count = 0;
        reader.count = count;
        reader.taken = 0;
        SetEvent(reader.done);
        if (count == 0) return 0; // the end of input: nothing more to read
    }
}

// The console's Ctrl+C, Ctrl+Break and close ask for the end. A close, a log-off or a shutdown
// ends the process once the handler returns: it waits a little for the orderly end first.
BOOL WINAPI on_console_event(DWORD event) {
    end_signal.count.store(end_signal.count.load() + 1);
    text_stream_wake();
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(5000);
    return TRUE;
}

} // namespace

bool text_stream_open() {
    if (wake_event != nullptr) return true;
    wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    reader.wanted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    reader.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (wake_event == nullptr || reader.wanted == nullptr || reader.done == nullptr) return false;
    HANDLE thread = CreateThread(nullptr, 0, read_input, nullptr, 0, nullptr);
    if (thread == nullptr) return false;
    CloseHandle(thread);
    return true;
}

bool text_stream_is_terminal() {
    return GetFileType(GetStdHandle(STD_INPUT_HANDLE)) == FILE_TYPE_CHAR &&
           GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
}

bool text_stream_utf8() {
    return true;
}

uint32_t text_stream_wait(bool input, int timeout_ms) {
    if (input && !reader.asked) {
        reader.asked = true;
        SetEvent(reader.wanted);
    }
    HANDLE handles[2] = {wake_event, reader.done};
    DWORD result = WaitForMultipleObjects(input ? 2 : 1, handles, FALSE,
                                          timeout_ms < 0 ? INFINITE : DWORD(timeout_ms));
    uint32_t ready = 0;
    if (result == WAIT_OBJECT_0) ready |= TEXT_STREAM_WOKEN;
    if (input && WaitForSingleObject(reader.done, 0) == WAIT_OBJECT_0) {
        ready |= TEXT_STREAM_INPUT;
        if (reader.count == 0) ready |= TEXT_STREAM_GONE;
    }
    return ready;
}

void text_stream_wake() {
    if (wake_event != nullptr) SetEvent(wake_event);
}

long text_stream_read(char* buffer, size_t size) {
    if (!reader.asked || WaitForSingleObject(reader.done, 0) != WAIT_OBJECT_0) return -1;
    if (reader.count == 0) return 0; // the end stays: the event stays set
    size_t n = reader.count - reader.taken;
    if (n > size) n = size;
    memcpy(buffer, reader.bytes + reader.taken, n);
    reader.taken += DWORD(n);
    if (reader.taken == reader.count) {
        ResetEvent(reader.done);
        reader.asked = false;
    }
    return long(n);
}

bool text_stream_write(const char* bytes, size_t size) {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) return false;
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(output, bytes, DWORD(size), &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

void text_stream_end_writes() {}

// The console's Ctrl+C and close are the only signals a Windows console sends.
void text_stream_catch_signals(uint32_t events, void (*)()) {
    if (!(events & TEXT_SIGNAL_END)) return;
    end_signal.seen = end_signal.count.load();
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

uint32_t text_stream_take_signals() {
    uint32_t count = end_signal.count.load();
    if (count == end_signal.seen) return 0;
    end_signal.seen = count;
    return TEXT_SIGNAL_END;
}

bool text_stream_terminal_size(int*, int*) {
    return false;
}

void text_stream_suspend() {}

void text_stream_restore_on_crash(const char*, size_t) {}

void text_stream_restore_now() {}
