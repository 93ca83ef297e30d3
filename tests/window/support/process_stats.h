// What /proc tells of a running program: the processor time of each of its threads in
// nanoseconds (from schedstat, not the clock ticks of stat, whose 10 ms steps cannot tell 1 % from
// 2 % over ten seconds), how often each went to sleep and woke, their names, and the fields of
// the status files.
#pragma once

#include <map>
#include <string>
#include <sys/types.h>

// The first line of a file of /proc.
std::string proc_first_line(const std::string& path);

// A field of a status file of /proc ("VmHWM", "voluntary_ctxt_switches"), or -1.
long long proc_status_field(const std::string& status_path, const std::string& name);

// What one thread has used so far: processor time, and the times it went to sleep and woke.
struct ThreadUse {
    std::string name;  // the thread's own name (the program's for threads that set none)
    long long cpu_ns;  // time on a processor, from the first field of its schedstat
    long long wakeups; // voluntary context switches: each is a sleep and a wake-up
};

// Every thread of `pid` by thread id, in the order the threads were made.
std::map<int, ThreadUse> proc_thread_use(pid_t pid);

// The processor time of all of `pid`'s threads together, in ns; -1 when the process is gone.
long long proc_cpu_ns(pid_t pid);

// Processor time as % of one core: `ns` nanoseconds over `milliseconds` of wall time.
double proc_percent(long long ns, double milliseconds);
