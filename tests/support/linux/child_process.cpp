// The child is a fork of the test process: it runs the body on a copy of the parent's memory.
#include "tests/support/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

ChildResult run_child(const std::function<void()>& body, int timeout_ms) {
    ChildResult result{false, -1, false, {}, 0};
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return result;
    // Flushes every stdio buffer before the fork, so that output still pending in the parent is
    // not written twice, once by each process.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        // The child's standard error now goes into the pipe, which the parent drains into
        // result.err.
        dup2(pipe_fds[1], STDERR_FILENO);
        close(pipe_fds[1]);
        body();
        fflush(nullptr);
        // _exit skips atexit handlers and static destructors on the copied memory; the flush
        // before it gets buffered output into the pipe.
        _exit(0);
    }
    close(pipe_fds[1]);
    // Non-blocking, so that a grandchild that keeps the pipe open cannot hold the parent.
    fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
    long long deadline = monotonic_ms() + timeout_ms;
    int status = 0;
    bool ended = false;
    char buffer[4096];
    for (;;) {
        long long left = deadline - monotonic_ms();
        if (left <= 0) break;
        pollfd p{pipe_fds[0], POLLIN, 0};
        // Polls for at most 5 ms at a time so that waitpid runs often; with 3 ms left, it waits 3.
        int ready = poll(&p, 1, int(left < 5 ? left : 5));
        if (ready > 0) {
            ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
            if (n > 0) result.err.append(buffer, size_t(n));
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
    }
    result.end_ms = monotonic_ms();
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        result.timed_out = true;
    }
    ssize_t n;
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) result.err.append(buffer, size_t(n));
    close(pipe_fds[0]);
    // A child that a signal or the timeout ended keeps exited false and exit_code -1.
    if (!result.timed_out && WIFEXITED(status)) {
        result.exited = true;
        result.exit_code = WEXITSTATUS(status);
    }
    return result;
}

bool child_processes_available() {
    return true;
}

int exit_code_seen(int code) {
    return code & 0xFF;
}
