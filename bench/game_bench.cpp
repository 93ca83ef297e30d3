// Empty Streets in a real window on a private Xvfb, played with XTest keys as in the window tests:
// - the processor time of the whole process (from each thread's schedstat in /proc, in % of one
//   core) on each screen where the game waits for the player: the median of three windows of S
//   seconds, with each thread's share and how often it woke up, and all wake-ups together;
// - the same at the command prompt with the countdown running, for the two ways of presenting a
//   frame (only its change with a sub-buffer copy, and whole with a swap, which
//   EMPTY_STREETS_WHOLE_FRAMES=1 forces) at scale 1 and at scale 2 (Xft.dpi 192 on the server),
//   side by side in one run, so that a loaded machine shows at least their ratio;
// - the time from the launch to the first picture of the introduction, median of several runs;
// - the peak resident memory (VmHWM) over a whole game, read just before the last key.
// Usage: game_bench [--seconds=S] [--runs=N] [--game=PATH]
//   S seconds a window, 10 by default; N start-ups, 7; PATH another build of the game to measure
//   (an earlier one, for figures before a change).
#include "bench/game_in_window.h"
#include "game/texts.h"
#include "game/world.h"
#include "tests/support/shortest_way.h"
#include "tests/window/support/process_stats.h"
#include "tests/window/support/screen_reader.h"
#include "tests/window/support/wait.h"
#include "tests/window/support/xclient.h"
#include "tests/window/support/xserver.h"

#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr double WAITING_TARGET_PERCENT = 1.5;
constexpr double WAITING_TARGET_WAKEUPS = 170;

using Clock = std::chrono::steady_clock;

// What the command line asks for.
struct Options {
    int measure_ms = 10000;
    int runs = 7;
    std::string game = EMPTY_STREETS_PATH;
};
Options options;

// ---- The game on the server ---------------------------------------------------------------

// A player on the shortest way: where they are, how many descriptions they have seen, and how
// far along the way they are.
struct Walk {
    int location = WORLD_START_LOCATION;
    int moves = 0;
    size_t leg = 0;
    int step = 0;
};

// Walks on along the shortest way until `location` is reached.
void walk_to(Game& game, Walk& walk, int location) {
    while (walk.location != location) {
        if (walk.leg == std::size(ShortestWay)) fail(game, "the way does not pass there");
        const WayLeg& leg = ShortestWay[walk.leg];
        command(game, leg.command);
        await_turn(game, ++walk.moves);
        walk.location = world_exit(walk.location, leg.direction);
        if (++walk.step == leg.times) {
            ++walk.leg;
            walk.step = 0;
        }
    }
}

// ---- Figures ------------------------------------------------------------------------------

void parse_options(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "--seconds=", 10) == 0)
            options.measure_ms = int(atof(argv[i] + 10) * 1000);
        else if (strncmp(argv[i], "--runs=", 7) == 0)
            options.runs = atoi(argv[i] + 7);
        else if (strncmp(argv[i], "--game=", 7) == 0)
            options.game = argv[i] + 7;
        else {
            fprintf(stderr, "usage: %s [--seconds=S] [--runs=N] [--game=PATH]\n", argv[0]);
            exit(2);
        }
    }
    options.measure_ms = std::max(options.measure_ms, 100);
    options.runs = std::max(options.runs, 1);
}

// A screen where the game waits for the player: the median window against the targets.
void measure_waiting(Game& game, const Options& options, const char* screen) {
    std::vector<CpuWindow> windows = measure_windows(game, options.measure_ms);
    const CpuWindow& w = windows[windows.size() / 2];
    bool met = w.percent <= WAITING_TARGET_PERCENT && w.wakeups <= WAITING_TARGET_WAKEUPS;
    printf("  %-34s %6.2f %%  %6.1f wake-ups/s  (targets %.1f %%, %.0f/s%s)\n", screen, w.percent,
           w.wakeups, WAITING_TARGET_PERCENT, WAITING_TARGET_WAKEUPS, met ? "" : ", MISSED");
    print_windows(windows);
    fflush(stdout);
}

// From the launch to the first capture that shows the introduction's first line, in ms. The
// window is looked for and read without pause, so the figure is late by at most one capture.
double start_up_ms(Game& game) {
    Clock::time_point start = Clock::now();
    launch(game, options.game);
    game.window = None;
    bool shown = wait_until(
        [&] {
            if (game.window == None) game.window = xwin_find_by_title(game.display, "Untitled", 0);
            return game.window != None && read_screen(game) && introduction_shows(game.screen);
        },
        START_MS, 1);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!shown) fail(game, "no introduction");
    stop(game);
    return ms;
}

// The command prompt with the countdown running, at `scale` (set through the server's Xft.dpi),
// with frames presented as the window chooses or forced whole.
CpuWindow prompt_window(Game& game, const Options& options, int scale, bool whole) {
    xclient_set_resources(game.display,
                          scale == 1 ? "" : "Xft.dpi: " + std::to_string(96 * scale) + "\n");
    std::vector<std::string> environment;
    if (whole) environment.push_back("EMPTY_STREETS_WHOLE_FRAMES=1");
    launch(game, options.game, environment);
    game.window = xwin_find_by_title(game.display, "Untitled", START_MS);
    if (game.window == None) fail(game, "no window");
    await(game, introduction_shows, "the introduction");
    XSetInputFocus(game.display, game.window, RevertToPointerRoot, CurrentTime);
    XSync(game.display, False);
    press(game);
    await(game, countdown_shows, "the first prompt");
    WindowCapture capture;
    if (!xwin_capture(game.display, game.window, capture)) fail(game, "no capture");
    if (capture_frame_scale(capture) != scale) { // an earlier build, which does not scale
        printf("  scale %d: this build shows the frame at scale %d\n", scale,
               capture_frame_scale(capture));
        stop(game);
        xclient_set_resources(game.display, "");
        return {-1, 0, {}};
    }
    std::vector<CpuWindow> windows = measure_windows(game, options.measure_ms);
    CpuWindow w = windows[windows.size() / 2];
    printf("  scale %d, %-28s %6.2f %%  %6.1f wake-ups/s\n", scale,
           whole ? "whole frames swapped:" : "changes copied:", w.percent, w.wakeups);
    print_windows(windows);
    stop(game);
    xclient_set_resources(game.display, "");
    return w;
}

void prompt_figures(Game& game, const Options& options) {
    printf("The command prompt, countdown running (about 30 frames a second), median of %d "
           "windows of %.1f s:\n",
           WINDOWS, options.measure_ms / 1000.0);
    for (int scale : {1, 2}) {
        CpuWindow changes = prompt_window(game, options, scale, false);
        if (changes.percent < 0) continue;
        CpuWindow whole = prompt_window(game, options, scale, true);
        double target = scale == 1 ? 3 : 4;
        printf("  => scale %d: changes copied %.2f %% (target %.0f %%%s), whole frames %.2f %%, "
               "ratio %.1f\n",
               scale, changes.percent, target, changes.percent <= target ? "" : ", MISSED",
               whole.percent, whole.percent / std::max(changes.percent, 0.01));
        fflush(stdout);
    }
}

void start_up_figures(Game& game, const Options& options) {
    std::vector<double> times;
    for (int run = 0; run < options.runs; ++run) {
        times.push_back(start_up_ms(game));
        sleep_ms(200);
    }
    std::sort(times.begin(), times.end());
    double median = times.size() % 2 ? times[times.size() / 2]
                                     : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    printf("From launch to the introduction's first picture, median of %d runs: %.0f ms "
           "(target below 300 ms; fastest %.0f ms, slowest %.0f ms)\n",
           options.runs, median, times.front(), times.back());
    fflush(stdout);
}

// One whole game, resting on every screen where the game waits for the player.
void play_and_measure(Game& game, const Options& options) {
    printf("The screens where the game waits, CPU of the whole process in %% of one core and "
           "wake-ups a second of all its threads, median of %d windows of %.1f s:\n",
           WINDOWS, options.measure_ms / 1000.0);
    launch(game, options.game);
    game.window = xwin_find_by_title(game.display, "Untitled", START_MS);
    if (game.window == None) fail(game, "no window");
    await(game, introduction_shows, "the introduction");
    XSetInputFocus(game.display, game.window, RevertToPointerRoot, CurrentTime);
    XSync(game.display, False);
    measure_waiting(game, options, "introduction");

    press(game);
    await(game, countdown_shows, "the first prompt");

    command(game, "help");
    await(
        game, [](const TextScreen& s) { return row_text(s, 1) == HelpText.lines[0]; }, "help");
    measure_waiting(game, options, "help (in its pause)");
    press(game);
    sleep_ms(200);
    press(game);

    Walk walk;
    await_turn(game, ++walk.moves);

    command(game, "look");
    await(
        game, [](const TextScreen& s) { return row_text(s, 3) == TEXT_PRESS_ANY_KEY; }, "look");
    measure_waiting(game, options, "look");
    press(game);
    await_turn(game, ++walk.moves);

    walk_to(game, walk, 8);
    command(game, "examine car");
    await(
        game, [](const TextScreen& s) { return row_text(s, 1) == ResponseExamineCar.lines[0]; },
        "the car");
    measure_waiting(game, options, "object response (EXAMINE CAR)");
    press(game);
    await_turn(game, ++walk.moves);

    walk_to(game, walk, WORLD_TALK_LOCATION);
    command(game, "talk");
    await(
        game, [](const TextScreen& s) { return row_text(s, 1) == WinningText.lines[0]; },
        "the winning speech");
    sleep_ms(200);
    press(game);
    await(
        game, [](const TextScreen& s) { return row_text(s, 6) == TEXT_THANKS; }, "the credits");
    measure_waiting(game, options, "closing credits");
    press(game);
    await(
        game, [](const TextScreen& s) { return row_text(s, 25) == "Press any key to continue"; },
        "Press any key to continue");
    measure_waiting(game, options, "Press any key to continue");

    std::string status = "/proc/" + std::to_string(game.program.pid) + "/status";
    long long peak_kb = proc_status_field(status, "VmHWM");
    long long resident_kb = proc_status_field(status, "VmRSS");
    long long anonymous_kb = proc_status_field(status, "RssAnon");
    long long file_kb = proc_status_field(status, "RssFile");
    press(game);
    if (!program_wait(game.program, REACT_MS)) fail(game, "the game did not end");
    printf("Peak resident memory over the whole game (VmHWM before the last key): %.1f MiB\n"
           "  resident then %.1f MiB: %.1f MiB the process's own, %.1f MiB mapped from files\n",
           double(peak_kb) / 1024, double(resident_kb) / 1024, double(anonymous_kb) / 1024,
           double(file_kb) / 1024);
    printf("The game ended with exit code %d after %d moves\n",
           game.program.exited ? game.program.exit_code : -1, walk.moves);
}

} // namespace

int main(int argc, char** argv) {
    parse_options(argc, argv);
    Game game;
    if (!xserver_start(game.server)) {
        fprintf(stderr, "game_bench: no Xvfb\n");
        return 1;
    }
    game.display = xclient_open(game.server);
    if (game.display == nullptr) fail(game, "no connection to Xvfb");
    start_up_figures(game, options);
    prompt_figures(game, options);
    play_and_measure(game, options);
    XCloseDisplay(game.display);
    xserver_stop(game.server);
    return 0;
}
