/*
 * Reads a process's threads from /proc/<pid>/task: each numbered task directory gives its
 * processor time in ns from the first field of schedstat, its name from comm and its voluntary
 * context switches from status. proc_cpu_ns sums that time over the threads, and proc_percent
 * turns such a total into a share of one core.
 */
#include "tests/window/support/process_stats.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>

namespace {

// The first field of a task's schedstat: its time on a processor in ns; -1 when unreadable.
long long schedstat_ns(const std::string& task) {
    std::ifstream file(task + "/schedstat");
    long long ns = -1;
    // A missing file or non-numeric text fails the read and gives -1.
    if (!(file >> ns)) return -1;
    return ns;
}

} // namespace

std::string proc_first_line(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

long long proc_status_field(const std::string& status_path, const std::string& name) {
    std::ifstream file(status_path);
    // Matching the name with its colon keeps a longer field that starts with the same name from
    // matching; atoll skips the whitespace before the number.
    for (std::string line; std::getline(file, line);)
        if (line.compare(0, name.size() + 1, name + ":") == 0)
            return atoll(line.c_str() + name.size() + 1);
    return -1;
}

std::map<int, ThreadUse> proc_thread_use(pid_t pid) {
    std::map<int, ThreadUse> use;
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) return use;
    while (dirent* entry = readdir(dir)) {
        int tid = atoi(entry->d_name);
        // The "." and ".." entries read as 0 and are skipped.
        if (tid <= 0) continue;
        std::string task = tasks + "/" + entry->d_name;
        long long ns = schedstat_ns(task);
        if (ns < 0) continue; // ended meanwhile
        use[tid] = {proc_first_line(task + "/comm"), ns,
                    proc_status_field(task + "/status", "voluntary_ctxt_switches")};
    }
    closedir(dir);
    return use;
}

long long proc_cpu_ns(pid_t pid) {
    std::map<int, ThreadUse> threads = proc_thread_use(pid);
    if (threads.empty()) return -1;
    long long total = 0;
    for (const auto& [tid, use] : threads) total += use.cpu_ns;
    return total;
}

double proc_percent(long long ns, double milliseconds) {
    // For example, 50,000,000 ns over 1000 ms gives 100 × 5e7 / 1e9 = 5 %.
    return 100.0 * double(ns) / (milliseconds * 1e6);
}
