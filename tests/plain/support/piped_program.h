// A real program with pipes for its standard input and output, for the tests and benchmarks of
// the plain text front end: what it writes is gathered while the test writes to it, so that
// neither side waits on a full pipe, and every wait is bounded. The program runs in a process
// group of its own (with a wrapper such as faketime, its children too), which a stop kills whole.
// Its standard error is the test's.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct PipedProgram {
    pid_t pid;       // 0 once it has ended (and was reaped)
    pid_t group;     // its process group
    int input;       // our end of its standard input; -1 once closed
    int output;      // our end of its standard output; -1 once it was closed
    std::string out; // everything it wrote so far
    bool exited;     // ended by exit (not by a signal)
    int exit_code;
    int signal;
};

// Starts argv[0] (looked up on PATH when it has no slash) with the environment changed by
// `environment`: "NAME=value" sets, "NAME" alone removes. False when it could not start.
bool piped_launch(PipedProgram& program, const std::vector<std::string>& argv,
                  const std::vector<std::string>& environment = {});

// Writes all of `bytes`, reading what the program writes meanwhile; false when it could not within
// timeout_ms (the program does not read, or has ended).
bool piped_write(PipedProgram& program, const std::string& bytes, int timeout_ms = 20000);

// Closes the program's standard input: the end of its input.
void piped_close_input(PipedProgram& program);

// Reads what the program writes until `ready` holds for all it wrote, at most timeout_ms.
bool piped_read_until(PipedProgram& program, const std::function<bool(const std::string&)>& ready,
                      int timeout_ms);

// Reads until the text `text` has been written, at most timeout_ms.
bool piped_read_until_text(PipedProgram& program, const std::string& text, int timeout_ms);

// Reads what it writes until the program has ended, at most timeout_ms; true once it has.
bool piped_wait(PipedProgram& program, int timeout_ms);

// Kills what still runs of the program's process group, reaps it and closes the pipes.
void piped_stop(PipedProgram& program);
