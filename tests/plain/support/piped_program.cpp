/*
 * Runs a program behind two pipes and keeps every wait bounded. piped_launch forks it into its own
 * process group, with stdin and stdout on the pipes. piped_write, piped_read_until and piped_wait
 * all call take_output between waits, which appends whatever arrived to out, so the program never
 * stalls on a full output pipe. PipedProgram is the shared state: pid 0 means reaped, input or
 * output -1 means closed. piped_stop ends it all and may follow any of the others.
 */
#include "tests/plain/support/piped_program.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0, so callers can test for 0 as "expired" and poll with it without blocking.
int remaining_ms(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// Reaps the program if it has ended.
bool reaped(PipedProgram& program) {
    // waitpid with pid 0 would wait for any child in our group, so an already reaped program must
    // stop here.
    if (program.pid == 0) return true;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the program still runs.
    if (waitpid(program.pid, &status, WNOHANG) != program.pid) return false;
    program.pid = 0;
    program.exited = WIFEXITED(status);
    program.exit_code = program.exited ? WEXITSTATUS(status) : -1;
    program.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return true;
}

// Takes what the program wrote, waiting at most wait_ms for the first of it.
void take_output(PipedProgram& program, int wait_ms) {
    // Nothing left to poll. A short sleep keeps loops such as piped_read_until from spinning while
    // they wait out their deadline.
    if (program.output < 0) {
        if (wait_ms > 0) usleep(useconds_t(std::min(wait_ms, 5)) * 1000);
        return;
    }
    pollfd out{program.output, POLLIN, 0};
    if (poll(&out, 1, wait_ms) <= 0) return;
    char buffer[65536];
    ssize_t n = read(program.output, buffer, sizeof buffer);
    if (n > 0) {
        program.out.append(buffer, size_t(n));
    } else if (n == 0 || errno != EINTR) {
        close(program.output);
        program.output = -1;
    }
}

} // namespace

bool piped_launch(PipedProgram& program, const std::vector<std::string>& argv,
                  const std::vector<std::string>& environment) {
    // pid and group 0, pipe ends -1: piped_stop on a failed launch touches nothing.
    program = PipedProgram{0, 0, -1, -1, {}, false, -1, 0};
    int in_pipe[2], out_pipe[2];
    // O_CLOEXEC keeps the unused pipe ends out of the executed program. dup2's copies lack the
    // flag, so stdin and stdout survive exec.
    if (pipe2(in_pipe, O_CLOEXEC) != 0) return false;
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        close(in_pipe[0]);
        close(in_pipe[1]);
        return false;
    }
    pid_t pid = fork();
    if (pid == 0) {
        // Its own process group lets piped_stop kill the program together with any children it
        // starts.
        setpgid(0, 0);
        dup2(in_pipe[0], STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        for (const std::string& entry : environment) {
            size_t equals = entry.find('=');
            if (equals == std::string::npos)
                unsetenv(entry.c_str());
            else
                setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // 127 reports a failed exec. _exit skips the test's exit handlers and the stdio buffers
        // the fork copied.
        _exit(127);
    }
    // Closing the child's ends here lets end of file reach us once the program closes stdout, and
    // reach it once piped_close_input runs.
    close(in_pipe[0]);
    close(out_pipe[1]);
    if (pid < 0) {
        close(in_pipe[1]);
        close(out_pipe[0]);
        return false;
    }
    setpgid(pid, pid); // as the child does: whichever comes first
    program.pid = pid;
    program.group = pid;
    program.input = in_pipe[1];
    program.output = out_pipe[0];
    // Only input is non-blocking, so a full pipe gives EAGAIN instead of a hang. Output is read
    // only after poll reports data.
    fcntl(program.input, F_SETFL, O_NONBLOCK);
    return true;
}

bool piped_write(PipedProgram& program, const std::string& bytes, int timeout_ms) {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    size_t written = 0;
    while (written < bytes.size()) {
        if (program.input < 0 || remaining_ms(deadline) == 0) return false;
        ssize_t n = write(program.input, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += size_t(n);
            continue;
        }
        // Any other error, such as the program having closed its stdin, ends the write as failed.
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        // Waits up to 100 ms for room to write or for output, then drains output, so a program
        // blocked writing can go back to reading.
        pollfd fds[2] = {{program.input, POLLOUT, 0}, {program.output, POLLIN, 0}};
        poll(fds, program.output >= 0 ? 2 : 1, std::min(remaining_ms(deadline), 100));
        take_output(program, 0);
    }
    return true;
}

void piped_close_input(PipedProgram& program) {
    if (program.input >= 0) close(program.input);
    program.input = -1;
}

bool piped_read_until(PipedProgram& program, const std::function<bool(const std::string&)>& ready,
                      int timeout_ms) {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Checked before any wait, so output already gathered succeeds even with a zero timeout.
        if (ready(program.out)) return true;
        int left = remaining_ms(deadline);
        if (left == 0) return false;
        take_output(program, std::min(left, 100));
    }
}

bool piped_read_until_text(PipedProgram& program, const std::string& text, int timeout_ms) {
    return piped_read_until(
        program, [&](const std::string& out) { return out.find(text) != std::string::npos; },
        timeout_ms);
}

bool piped_wait(PipedProgram& program, int timeout_ms) {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Draining in 20 ms slices between reap checks keeps a program that is still writing from
        // blocking on a full pipe.
        take_output(program, std::min(remaining_ms(deadline), 20));
        if (reaped(program)) {
            while (program.output >= 0) take_output(program, 100);
            return true;
        }
        if (remaining_ms(deadline) == 0) return false;
    }
}

void piped_stop(PipedProgram& program) {
    // A negative pid signals the whole group, reaching a wrapper's children too.
    if (program.group != 0) kill(-program.group, SIGKILL);
    program.group = 0;
    if (program.pid != 0) {
        kill(program.pid, SIGKILL);
        int status;
        // A blocking wait: the program was just killed, and this leaves no zombie behind.
        waitpid(program.pid, &status, 0);
        program.pid = 0;
    }
    piped_close_input(program);
    if (program.output >= 0) close(program.output);
    program.output = -1;
}
