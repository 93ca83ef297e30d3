// The game in a real window on a private Xvfb, played with XTest keys as in the window tests, and
// the processor time it takes: what game_bench and web_bench share.
#include "bench/game_in_window.h"

#include "tests/support/turn_screen.h"

#include "game/texts.h"
#include "tests/window/support/wait.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <errno.h>

namespace {

using Clock = std::chrono::steady_clock;

// The main thread (its id is the process's), else the thread's own name: the runtime names its
// threads "program", "display", "event-timer" and "fault"; the libraries' go by theirs.
std::string thread_role(pid_t pid, int tid, const ThreadUse& use) {
    // The main thread's id equals the pid, so it is "main" whatever its name; other threads keep
    // their own name, so threads of one name later add up to one figure.
    return tid == pid ? "main" : use.name;
}

} // namespace

[[noreturn]] void fail(Game& game, const std::string& what) {
    fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
    // The screen prints only when it holds 2000 cells, 25 rows of 80 as the loop reads it; before
    // the first complete read nothing prints.
    for (int row = 1; row <= 25 && game.screen.cells.size() == 2000; ++row)
        fprintf(stderr, "  %2d|%s\n", row, screen_text(game.screen, row).c_str());
    // The program is stopped first, then the display connection, then the server; the display may
    // still be null when failing before it was opened.
    program_stop(game.program);
    if (game.display) XCloseDisplay(game.display);
    xserver_stop(game.server);
    exit(1);
}

// Reads the window once, at whatever scale it shows the frame; false when it shows no complete
// text screen.
bool read_screen(Game& game) {
    WindowCapture capture;
    if (!xwin_capture(game.display, game.picture, capture)) return false;
    // A scale of 0 means no frame was found; a larger scale, say 2, is shrunk back to one pixel
    // per frame pixel before the reader sees it.
    int scale = capture_frame_scale(capture);
    if (scale == 0) return false;
    game.screen = screen_read(scale == 1 ? capture : capture_unscaled(capture, scale));
    // game.screen is replaced even when the read reports an error, so fail still prints whatever
    // was read.
    return game.screen.error.empty();
}

void await(Game& game, const std::function<bool(const TextScreen&)>& ready, const char* what) {
    // Each try captures the window afresh, so `ready` judges the newest read; a failed read counts
    // as not ready and the wait goes on.
    if (!wait_until([&] { return read_screen(game) && ready(game.screen); }, REACT_MS, 10))
        fail(game, std::string("timed out waiting for ") + what);
}

bool countdown_shows(const TextScreen& screen) {
    // The colon at row 2, column 36 is taken as the sign that the prompt's countdown shows.
    return screen_cell(screen, 2, 36).character == ':';
}

bool introduction_shows(const TextScreen& screen) {
    return row_text(screen, 3) == IntroductionText.lines[0];
}

void launch(Game& game, const std::string& path, const std::vector<std::string>& environment) {
    // Cleared so that find_window looks up the new program's window and does not keep the previous
    // one.
    game.window = game.picture = None;
    // With wine_exe set, `path` is not used: the wine runner gets the prefix, the server's display
    // and the executable.
    bool started =
        game.wine_exe.empty()
            ? program_launch(game.program, game.server, path, {}, environment)
            : program_launch(game.program, game.server, WINE_RUN_PATH,
                             {WINE_BENCH_PREFIX, "--display", game.server.display, game.wine_exe},
                             environment);
    if (!started) fail(game, "the game did not start");
}

bool find_window(Game& game, int timeout_ms) {
    return wait_until(
        [&] {
            // The top window is looked up only until found; later tries keep it and wait only for
            // its children.
            if (game.window == None) game.window = xwin_find_by_title(game.display, "Untitled", 0);
            if (game.window == None) return false;
            std::vector<Window> children = xwin_children(game.display, game.window);
            // Under wine the frame shows in a child, so a window without one is not ready yet;
            // otherwise a childless window is its own picture. The last child is taken.
            if (!game.wine_exe.empty() && children.empty()) return false;
            game.picture = children.empty() ? game.window : children.back();
            return true;
        },
        timeout_ms, 10);
}

// Ends the game and waits until its window has gone, so that the next launch finds its own.
void stop(Game& game) {
    program_stop(game.program);
    // find_window picks any window of this title, so the old one must be gone before the next
    // launch.
    if (!wait_until([&] { return xwin_find_by_title(game.display, "Untitled", 0) == None; },
                    REACT_MS, 10))
        fail(game, "the window outlived its program");
}

void press(Game& game, unsigned long keysym) {
    if (!xtest_key(game.display, keysym)) fail(game, "no key");
}

// Types a command and Enter once the prompt is there.
void command(Game& game, const std::string& text) {
    await(game, countdown_shows, "the prompt");
    if (!xtest_type(game.display, text + "\n")) fail(game, "could not type " + text);
}

// Waits for the turn whose counter shows `moves`, at its prompt.
void await_turn(Game& game, int moves) {
    // The turn counts only at the prompt, when any of rows 1 to 25 equals the counter text
    // exactly.
    std::string counter = moves_counter(moves);
    await(
        game,
        [&](const TextScreen& s) {
            if (!countdown_shows(s)) return false;
            for (int row = 1; row <= 25; ++row)
                if (row_text(s, row) == counter) return true;
            return false;
        },
        "the next turn");
}

bool process_window(pid_t pid, int ms, CpuWindow& window) {
    std::map<int, ThreadUse> before = proc_thread_use(pid);
    Clock::time_point start = Clock::now();
    sleep_ms(ms);
    std::map<int, ThreadUse> after = proc_thread_use(pid);
    // Elapsed time is measured, not taken as `ms`, so a late wake-up from the sleep does not
    // inflate the rates.
    double elapsed_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // An empty snapshot means the threads could not be read, taken as the process having ended.
    if (before.empty() || after.empty()) return false;
    window = CpuWindow{0, 0, {}};
    for (const auto& [tid, use] : after) {
        // A thread born during the window counts from zero; one gone by its end is missing from
        // `after` and not counted.
        ThreadUse was = before.count(tid) ? before[tid] : ThreadUse{"", 0, 0};
        std::string role = thread_role(pid, tid, use);
        double percent = proc_percent(use.cpu_ns - was.cpu_ns, elapsed_ms);
        // For example 50 more wake-ups over 1000 ms elapsed give 50 a second.
        double wakeups = double(use.wakeups - was.wakeups) * 1000.0 / elapsed_ms;
        auto same = std::find_if(window.threads.begin(), window.threads.end(),
                                 [&](const ThreadFigure& t) { return t.role == role; });
        // The first thread of a role fixes its place in the list; later ones of that role add to
        // it.
        if (same == window.threads.end())
            same = window.threads.insert(window.threads.end(), {role, 0, 0});
        same->percent += percent;
        same->wakeups += wakeups;
        window.percent += percent;
        window.wakeups += wakeups;
    }
    return true;
}

std::vector<CpuWindow> measure_process(pid_t pid, int measure_ms) {
    // Settles for SETTLE_MS, or for the measuring length when that is shorter.
    sleep_ms(std::min(SETTLE_MS, measure_ms));
    std::vector<CpuWindow> windows;
    for (int i = 0; i < WINDOWS; ++i) {
        CpuWindow window{0, 0, {}};
        // One failed window drops the whole set.
        if (!process_window(pid, measure_ms, window)) return {};
        windows.push_back(window);
    }
    // Sorted by total percent, so index WINDOWS / 2 is the median: with 3 windows, index 1.
    std::sort(windows.begin(), windows.end(),
              [](const CpuWindow& a, const CpuWindow& b) { return a.percent < b.percent; });
    return windows;
}

CpuWindow cpu_window(Game& game, int ms) {
    CpuWindow window{0, 0, {}};
    if (!process_window(game.program.pid, ms, window))
        fail(game, "the game ended while it was measured");
    return window;
}

std::vector<CpuWindow> measure_windows(Game& game, int measure_ms) {
    std::vector<CpuWindow> windows = measure_process(game.program.pid, measure_ms);
    if (windows.empty()) fail(game, "the game ended while it was measured");
    return windows;
}

void print_windows(const std::vector<CpuWindow>& windows) {
    printf("      windows:");
    for (const CpuWindow& w : windows) printf("  %.2f %% %.0f/s", w.percent, w.wakeups);
    printf("\n");
    // Needs at least one window. Only the median window's threads print, leaving out those under
    // 0.005 % and under half a wake-up a second.
    for (const ThreadFigure& t : windows[windows.size() / 2].threads)
        if (t.percent >= 0.005 || t.wakeups >= 0.5)
            printf("      %-16s %6.2f %%  %6.1f wake-ups/s\n", t.role.c_str(), t.percent,
                   t.wakeups);
}
