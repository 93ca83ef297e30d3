// Windows has no fork, so the child is this test program started again, much as GoogleTest's
// thread-safe death tests do it: with the current test alone (--gtest_filter) and
// --child-of-test=N:FILE. The child runs the test from its start, fixture and all, as the parent
// did. Its calls of run_child before the N-th return the results the parent's children gave
// (FILE holds them), so that the child takes the same path through the test as the parent; the
// N-th call runs the body in the child's own process and ends it (with code 0 when the body
// returns). A child whose test ends before its N-th call ends with CHILD_NEVER_REACHED and says
// so: it never passes unseen.
//
// Until its call, the child's standard error goes nowhere, so that the parent reads only what
// the body writes, as from a fork; its standard output (GoogleTest's report of the child's own
// run) goes nowhere at all. Every wait is bounded.
#include "tests/support/child_process.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

constexpr char CHILD_FLAG[] = "--child-of-test=";
constexpr int CHILD_NEVER_REACHED = 125;

// The child's side: which call it runs (-1 in the parent), the results of the calls before it,
// and the parent's pipe, kept aside until the call.
struct ChildRole {
    int call;
    std::string results_file;
    int pipe_descriptor;
};

// The results of a test's calls so far, in the parent; read from the file, in the child.
std::vector<ChildResult> results_so_far;
const testing::TestInfo* counted_test = nullptr;

void report_never_reached();

// --child-of-test=N:FILE, read before any test starts.
ChildRole role_of_arguments() {
    for (int i = 1; i < __argc; ++i) {
        if (strncmp(__argv[i], CHILD_FLAG, sizeof CHILD_FLAG - 1) != 0) continue;
        const char* value = __argv[i] + sizeof CHILD_FLAG - 1;
        const char* colon = strchr(value, ':');
        ChildRole role{atoi(value), colon ? colon + 1 : "", _dup(_fileno(stderr))};
        int null_descriptor = _open("NUL", _O_WRONLY);
        _dup2(null_descriptor, _fileno(stderr));
        _close(null_descriptor);
        atexit(report_never_reached);
        return role;
    }
    return {-1, {}, -1};
}

const ChildRole role = role_of_arguments();

// Standard error becomes the parent's pipe again, in binary mode: a line ends in "\n" alone, as
// on Linux.
void restore_pipe() {
    fflush(stderr);
    _dup2(role.pipe_descriptor, _fileno(stderr));
    _setmode(_fileno(stderr), _O_BINARY);
}

// Ends a child that cannot run its call, saying why.
[[noreturn]] void end_child(const char* why) {
    restore_pipe();
    fprintf(stderr, "the child's run of the test %s its run_child call #%d\n", why, role.call);
    fflush(stderr);
    std::_Exit(CHILD_NEVER_REACHED);
}

// Reached only when the child's test ended without reaching its call: the body ends the process
// before any exit handler runs.
void report_never_reached() {
    end_child("never reached");
}

// The results file: per result a line "exited exit_code timed_out end_ms length", then the
// `length` bytes of its standard error.
bool write_results(const std::string& path, const std::vector<ChildResult>& results) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    for (const ChildResult& r : results) {
        fprintf(file, "%d %d %d %lld %zu\n", int(r.exited), r.exit_code, int(r.timed_out), r.end_ms,
                r.err.size());
        fwrite(r.err.data(), 1, r.err.size(), file);
    }
    return fclose(file) == 0;
}

std::vector<ChildResult> read_results(const std::string& path) {
    std::vector<ChildResult> results;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return results;
    int exited, timed_out;
    ChildResult r{};
    size_t length;
    while (fscanf(file, "%d %d %d %lld %zu", &exited, &r.exit_code, &timed_out, &r.end_ms,
                  &length) == 5 &&
           fgetc(file) == '\n') {
        r.exited = exited != 0;
        r.timed_out = timed_out != 0;
        r.err.assign(length, '\0');
        if (fread(r.err.data(), 1, length, file) != length) break;
        results.push_back(r);
    }
    fclose(file);
    return results;
}

std::wstring wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

std::wstring own_path() {
    std::wstring path(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    path.resize(n);
    return path;
}

// A file name of the temporary folder that no other child uses.
std::string results_path() {
    char folder[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    if (GetTempPathA(sizeof folder, folder) == 0 || GetTempFileNameA(folder, "chd", 0, name) == 0)
        return {};
    return name;
}

std::wstring child_command(const testing::TestInfo* test, int call, const std::string& results) {
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    return L"\"" + own_path() + L"\" --gtest_filter=" + wide(name) +
           L" --gtest_also_run_disabled_tests \"" + wide(CHILD_FLAG) + std::to_wstring(call) +
           L":" + wide(results) + L"\"";
}

// Appends what the pipe holds now, without waiting for more.
void read_available(HANDLE pipe, std::string* out) {
    char buffer[4096];
    DWORD available = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        DWORD n = 0;
        DWORD wanted = available < sizeof buffer ? available : DWORD(sizeof buffer);
        if (!ReadFile(pipe, buffer, wanted, &n, nullptr) || n == 0) return;
        out->append(buffer, n);
    }
}

HANDLE open_null(DWORD access, SECURITY_ATTRIBUTES* inherited) {
    return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, inherited, OPEN_EXISTING,
                       0, nullptr);
}

// Starts the child with `pipe_write` as its standard error.
bool start_child(const std::wstring& command, HANDLE pipe_write, PROCESS_INFORMATION* process) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE null_in = open_null(GENERIC_READ, &inherited);
    HANDLE null_out = open_null(GENERIC_WRITE, &inherited);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_in;
    startup.hStdOutput = null_out;
    startup.hStdError = pipe_write;
    std::wstring line = command; // CreateProcessW may write into the command line
    bool started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, process) != 0;
    CloseHandle(null_in);
    CloseHandle(null_out);
    return started;
}

// Exit codes from 0x80000000 up are exception codes: the process was ended by an exception (a
// crash), the counterpart of a signal.
bool ended_by_exception(DWORD code) {
    return code >= 0x80000000u;
}

// Runs the child for `command` to its end or to the deadline, reading its standard error.
ChildResult wait_for_child(PROCESS_INFORMATION& process, HANDLE pipe_read, int timeout_ms) {
    ChildResult result{false, -1, false, {}, 0};
    long long deadline = monotonic_ms() + timeout_ms;
    bool ended = false;
    for (;;) {
        read_available(pipe_read, &result.err);
        if (WaitForSingleObject(process.hProcess, 5) == WAIT_OBJECT_0) {
            ended = true;
            break;
        }
        if (monotonic_ms() >= deadline) break;
    }
    result.end_ms = monotonic_ms();
    if (!ended) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        result.timed_out = true;
    }
    read_available(pipe_read, &result.err);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    if (!result.timed_out && !ended_by_exception(code)) {
        result.exited = true;
        result.exit_code = int(code);
    }
    return result;
}

// Starts the child for call `call` of `test` and waits for it.
ChildResult run_child_process(const testing::TestInfo* test, int call, int timeout_ms) {
    ChildResult failed{false, -1, false, {}, monotonic_ms()};
    std::string results = results_path();
    if (results.empty() || !write_results(results, results_so_far)) {
        failed.err = "the results of the earlier children could not be written";
        return failed;
    }
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE pipe_read, pipe_write;
    if (!CreatePipe(&pipe_read, &pipe_write, &inherited, 0)) return failed;
    SetHandleInformation(pipe_read, HANDLE_FLAG_INHERIT, 0);
    fflush(nullptr);
    PROCESS_INFORMATION process{};
    bool started = start_child(child_command(test, call, results), pipe_write, &process);
    CloseHandle(pipe_write);
    ChildResult result = failed;
    if (started) {
        result = wait_for_child(process, pipe_read, timeout_ms);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        result.err = "the child could not be started";
    }
    CloseHandle(pipe_read);
    DeleteFileA(results.c_str());
    return result;
}

} // namespace

ChildResult run_child(const std::function<void()>& body, int timeout_ms) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr) return {false, -1, false, "run_child outside a test", monotonic_ms()};
    if (test != counted_test) {
        counted_test = test;
        results_so_far =
            role.call >= 0 ? read_results(role.results_file) : std::vector<ChildResult>{};
    }
    if (role.call >= 0) {
        static size_t calls_made = 0;
        size_t call = calls_made++;
        if (call < size_t(role.call)) {
            if (call < results_so_far.size()) return results_so_far[call];
            end_child("lacks the earlier results before");
        }
        restore_pipe();
        body();
        fflush(nullptr);
        std::_Exit(0);
    }
    ChildResult result = run_child_process(test, int(results_so_far.size()), timeout_ms);
    results_so_far.push_back(result);
    return result;
}

bool child_processes_available() {
    return true;
}

int exit_code_seen(int code) {
    return code;
}
