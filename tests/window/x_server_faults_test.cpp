// The window against its X server's faults, on private servers: a server that resets whenever its
// last client leaves, on a machine whose cores are all busy, lets the game open its window at
// every start; a server that goes away ends the game in order, whatever the game was doing.
#include <gtest/gtest.h> // before Xlib, whose None and Bool macros it cannot stand

#include "game/texts.h"
#include "tests/support/temp_file.h"
#include "tests/window/support/program_in_window.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int start_ms = 10000; // a window and its first picture (slow under the sanitizers)
constexpr int load_ms = 300000; // the busy children's own end, should the test not stop them

std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Children that keep every core of the machine busy until stopped (or load_ms have passed).
struct BusyCores {
    std::vector<pid_t> pids;
};

BusyCores busy_cores_start() {
    BusyCores busy;
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    fflush(nullptr);
    for (unsigned i = 0; i < cores; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(load_ms);
            volatile unsigned spin = 0;
            while (std::chrono::steady_clock::now() < end)
                for (int n = 0; n < 100000; ++n) spin = spin + 1;
            _exit(0);
        }
        if (pid > 0) busy.pids.push_back(pid);
    }
    return busy;
}

void busy_cores_stop(BusyCores& busy) {
    for (pid_t pid : busy.pids) kill(pid, SIGKILL);
    for (pid_t pid : busy.pids) waitpid(pid, nullptr, 0);
    busy.pids.clear();
}

class ServerFaults : public ProgramInWindow {
  protected:
    void TearDown() override {
        busy_cores_stop(busy);
        ProgramInWindow::TearDown();
        for (const std::string& path : {transcript, errors}) std::remove(path.c_str());
    }

    BusyCores busy;
    std::string transcript = temp_file_path("faults_transcript", ".txt");
    std::string errors = temp_file_path("faults_errors", ".txt");
};

// On a server that resets whenever its last client leaves, nothing but the game is a client while
// it starts: its display probe must not leave the server alone between itself and the game's own
// connection, which the reset would hang up. Each start ends with a kill, so that the server
// resets before the next; the test's connection opens only once the game plays.
TEST_F(ServerFaults, TwentyStartsInARowOnAServerThatResetsEachOpenTheWindow) {
    constexpr int starts = 20;
    ASSERT_TRUE(xserver_start(server, 5000, true));
    busy = busy_cores_start();
    int opened = 0;
    std::string refusals;
    for (int start = 1; start <= starts; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        std::remove(transcript.c_str());
        ASSERT_TRUE(program_launch(program, server, EMPTY_STREETS_PATH,
                                   {"--window", "--transcript", transcript}, {}, errors));
        // The introduction reaches the transcript once the window's connections are open.
        bool ended = false;
        ASSERT_TRUE(wait_until(
            [&] {
                ended = program_wait(program, 0);
                return ended ||
                       file_text(transcript).find(IntroductionText.lines[0]) != std::string::npos;
            },
            start_ms, 10))
            << "neither the introduction nor an end";
        if (ended) {
            refusals += "start " + std::to_string(start) + ": exit code " +
                        std::to_string(program.exit_code) + ", " + file_text(errors);
            continue;
        }
        display = xclient_open(server);
        ASSERT_NE(display, nullptr);
        if (xwin_find_by_title(display, "Untitled", start_ms) != None) ++opened;
        program_stop(program);
        XCloseDisplay(display);
        display = nullptr;
        // The server resets once its last client has gone, before the next start.
        sleep_ms(settle_ms);
    }
    printf("%d of %d starts opened the window\n", opened, starts);
    EXPECT_EQ(opened, starts) << refusals;
}

} // namespace
