// Empty Streets in a real window on a private Xvfb, played with XTest keys as in the window tests:
// - the processor time of the whole process (from each thread's schedstat in /proc, in % of one
//   core) on each screen where the game waits for the player: the median of three windows of S
//   seconds, with each thread's share and how often it woke up, and all wake-ups together;
// - the same at the command prompt with the countdown running, for the two ways of presenting a
//   frame (only its change with a sub-buffer copy, and whole with a swap, which
//   EMPTY_STREETS_WHOLE_FRAMES=1 forces) at scale 1 and at scale 2 (Xft.dpi 192 on the server),
//   side by side in one run, so that a loaded machine shows at least their ratio; at scale 1 also
//   with the GL's picture where the window keeps an X image of its own
//   (EMPTY_STREETS_GL_PICTURE=1);
// - the time from the launch to the first correct picture (the introduction), median and range
//   of several launches, beside the GL stack's own cost of a first picture (gl_probe, a window
//   that shows one colour as soon as the GL can: cleared; drawn as the game draws; and drawn in a
//   window made as the game's must be, created at its creation size and resized to the frame's
//   before its first picture), launched in turns with the game;
// - the time from Enter after a command to the next turn on screen, median and 99th percentile
//   over many turns, Enter pressed at a random moment of the editor's pass as a person's would be;
// - the whole process's processor time in each front end side by side, on a waiting screen (the
//   introduction) and at the prompt: the window on the Xvfb, the terminal in a tmux pane (with
//   the tmux server's own beside it, the terminal's cost outside the game), plain text through
//   pipes;
// - the peak resident memory (VmHWM) over a whole game, read just before the last key.
// - in each front end (window, terminal, plain text), from a one-letter command in lower case,
//   typed whole at a random moment, to the next turn's text, beside what the editor's passes and
//   the turn take (Enter alone after the letter, in the same front end);
// - each kind of request's delay until the display thread answers it, on a waiting screen and at
//   the prompt (request_delays.h).
// Usage: game_bench [--seconds=S] [--runs=N] [--turns=T] [--answers=A] [--tries=R] [--game=PATH]
//                   [--wine=EXE] [--figures=LIST]
//   S seconds a window, 10 by default; N launches, 11; T turns, 120; A commands answered in each
//   front end, 40; R requests of each kind, 1,000; PATH another build of the
//   game to measure (an earlier one, for figures before a change); EXE the Windows build, measured
//   under wine (its own wine threads included) on the prompt, turns and screens; LIST the figures
//   to take, of start, turns, answers, requests, prompt, front-ends and screens (all by default).
#include "bench/game_in_window.h"
#include "bench/request_delays.h"
#include "game/texts.h"
#include "game/world.h"
#include "tests/plain/support/piped_program.h"
#include "tests/support/shortest_way.h"
#include "tests/support/turn_screen.h"
#include "tests/terminal/support/tmux_pane.h"
#include "tests/window/support/process_stats.h"
#include "tests/window/support/screen_reader.h"
#include "tests/window/support/wait.h"
#include "tests/window/support/xclient.h"
#include "tests/window/support/xserver.h"

#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A waiting screen changes only with the cursor's blink or a key; the prompt once an editor pass.
constexpr double WAITING_TARGET_PERCENT = 0.1;
constexpr double WAITING_TARGET_WAKEUPS = 5;
constexpr double PROMPT_TARGET_WAKEUPS = 70;

using Clock = std::chrono::steady_clock;

constexpr int WINE_START_MS = 60000; // a new wine server and its services, then the game

// What the command line asks for.
struct Options {
    int measure_ms = 10000;
    int runs = 11;
    int turns = 120;
    int answers = 40; // commands answered in each front end
    int tries = 1000; // requests of each kind made to the display thread
    std::string game = EMPTY_STREETS_PATH;
    std::string wine_exe; // the Windows build under wine instead
    std::string figures = "start,turns,answers,requests,prompt,front-ends,screens"; // in this order
};
Options options;

bool wanted(const char* figure) {
    return ("," + options.figures + ",").find(std::string(",") + figure + ",") != std::string::npos;
}

// ---- The game on the server ---------------------------------------------------------------

// A player on the shortest way: where they are, how many turns they have seen (the game's count
// of moves, commands that go nowhere included), and how many of the way's moves they have made.
struct Walk {
    int location = WORLD_START_LOCATION;
    int moves = 0;
    size_t taken = 0;
};

// Walks on along the shortest way until `location` is reached.
void walk_to(Game& game, Walk& walk, int location) {
    static const std::vector<WayMove> way = shortest_way_moves();
    while (walk.location != location) {
        if (walk.taken == way.size()) fail(game, "the way does not pass there");
        const WayMove& move = way[walk.taken++];
        command(game, move.command);
        await_turn(game, ++walk.moves);
        walk.location = move.to;
    }
}

// ---- Figures ------------------------------------------------------------------------------

void parse_options(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "--seconds=", 10) == 0)
            options.measure_ms = int(atof(argv[i] + 10) * 1000);
        else if (strncmp(argv[i], "--runs=", 7) == 0)
            options.runs = atoi(argv[i] + 7);
        else if (strncmp(argv[i], "--turns=", 8) == 0)
            options.turns = atoi(argv[i] + 8);
        else if (strncmp(argv[i], "--answers=", 10) == 0)
            options.answers = atoi(argv[i] + 10);
        else if (strncmp(argv[i], "--tries=", 8) == 0)
            options.tries = atoi(argv[i] + 8);
        else if (strncmp(argv[i], "--game=", 7) == 0)
            options.game = argv[i] + 7;
        else if (strncmp(argv[i], "--wine=", 7) == 0)
            options.wine_exe = argv[i] + 7;
        else if (strncmp(argv[i], "--figures=", 10) == 0)
            options.figures = argv[i] + 10;
        else {
            fprintf(stderr,
                    "usage: %s [--seconds=S] [--runs=N] [--turns=T] [--game=PATH] [--wine=EXE] "
                    "[--figures=start,turns,prompt,front-ends,screens]\n",
                    argv[0]);
            exit(2);
        }
    }
    options.measure_ms = std::max(options.measure_ms, 100);
    options.runs = std::max(options.runs, 1);
    options.turns = std::max(options.turns, 1);
    options.answers = std::max(options.answers, 2);
    options.tries = std::max(options.tries, 20);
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
    bool shown = wait_until(
        [&] {
            return find_window(game, 0) && read_screen(game) && introduction_shows(game.screen);
        },
        START_MS, 1);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!shown) fail(game, "no introduction");
    stop(game);
    return ms;
}

// How the window presents its frames: as it chooses, whole frames (drawn whole and swapped), and
// (on Linux, where it chooses its own X image with Mesa's software GL) the GL's picture.
struct Presentation {
    const char* label;
    std::vector<std::string> environment;
};
const Presentation CHANGES_COPIED{"changes copied:", {}};
const Presentation WHOLE_FRAMES{"whole frames swapped:", {"EMPTY_STREETS_WHOLE_FRAMES=1"}};
const Presentation GL_PICTURE{"the GL's picture, changes:", {"EMPTY_STREETS_GL_PICTURE=1"}};

// The command prompt with the countdown running, at `scale` (set through the server's Xft.dpi),
// with frames presented as `presentation` says.
CpuWindow prompt_window(Game& game, const Options& options, int scale,
                        const Presentation& presentation) {
    xclient_set_resources(game.display,
                          scale == 1 ? "" : "Xft.dpi: " + std::to_string(96 * scale) + "\n");
    const std::vector<std::string>& environment = presentation.environment;
    launch(game, options.game, environment);
    if (!find_window(game, START_MS)) fail(game, "no window");
    await(game, introduction_shows, "the introduction");
    XSetInputFocus(game.display, game.window, RevertToPointerRoot, CurrentTime);
    XSync(game.display, False);
    press(game);
    await(game, countdown_shows, "the first prompt");
    WindowCapture capture;
    if (!xwin_capture(game.display, game.picture, capture)) fail(game, "no capture");
    if (capture_frame_scale(capture) != scale) { // an earlier build, which does not scale
        printf("  scale %d: this build shows the frame at scale %d\n", scale,
               capture_frame_scale(capture));
        stop(game);
        xclient_set_resources(game.display, "");
        return {-1, 0, {}};
    }
    std::vector<CpuWindow> windows = measure_windows(game, options.measure_ms);
    CpuWindow w = windows[windows.size() / 2];
    printf("  scale %d, %-28s %6.2f %%  %6.1f wake-ups/s\n", scale, presentation.label, w.percent,
           w.wakeups);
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
        CpuWindow changes = prompt_window(game, options, scale, CHANGES_COPIED);
        if (changes.percent < 0) continue;
        CpuWindow whole = prompt_window(game, options, scale, WHOLE_FRAMES);
        double target = scale == 1 ? 1 : 4;
        bool met = changes.percent <= target && changes.wakeups <= PROMPT_TARGET_WAKEUPS;
        printf("  => scale %d: changes copied %.2f %% %.1f/s (targets %.0f %%, %.0f/s%s), whole "
               "frames %.2f %%, ratio %.1f\n",
               scale, changes.percent, changes.wakeups, target, PROMPT_TARGET_WAKEUPS,
               met ? "" : ", MISSED", whole.percent,
               whole.percent / std::max(changes.percent, 0.01));
        if (scale == 1 && game.wine_exe.empty()) {
            CpuWindow gl = prompt_window(game, options, scale, GL_PICTURE);
            printf("  => scale 1: the GL's picture %.2f %% %.1f/s, ratio to the window's choice "
                   "%.2f (CPU) and %.2f (wake-ups)\n",
                   gl.percent, gl.wakeups, gl.percent / std::max(changes.percent, 0.01),
                   gl.wakeups / std::max(changes.wakeups, 0.01));
        }
        fflush(stdout);
    }
}

// The value below which a share `p` of the sorted `values` lies (the nearest rank).
double percentile(const std::vector<double>& sorted, double p) {
    size_t rank = size_t(std::ceil(p * double(sorted.size())));
    return sorted[std::min(sorted.size(), std::max<size_t>(rank, 1)) - 1];
}

// From the launch of gl_probe (with `args`) to the first capture that shows its colour, in ms.
double gl_probe_ms(Game& game, const std::vector<std::string>& args) {
    Clock::time_point start = Clock::now();
    if (!program_launch(game.program, game.server, GL_PROBE_PATH, args))
        fail(game, "the GL probe did not start");
    Window probe = None;
    bool shown = wait_until(
        [&] {
            if (probe == None) probe = xwin_find_by_title(game.display, "GL probe", 0);
            WindowCapture capture;
            return probe != None && xwin_capture(game.display, probe, capture) &&
                   capture.width == FRAME_WIDTH && capture.height == FRAME_HEIGHT &&
                   (capture_pixel(capture, FRAME_WIDTH / 2, FRAME_HEIGHT / 2) & 0xFFFFFF) ==
                       0xFF0000;
        },
        START_MS, 1);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    program_stop(game.program);
    if (!shown) fail(game, "the GL probe showed no colour");
    if (!wait_until([&] { return xwin_find_by_title(game.display, "GL probe", 0) == None; },
                    REACT_MS, 10))
        fail(game, "the probe's window outlived it");
    return ms;
}

struct Spread {
    double median;
    double fastest;
    double slowest;
};

Spread spread_of(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {percentile(times, 0.5), times.front(), times.back()};
}

// The game and the probes launched in turns, so that a change of the machine's load weighs on
// them alike.
void start_up_figures(Game& game, const Options& options) {
    std::vector<double> game_times, clear_times, draw_times, as_game_times;
    for (int run = 0; run < options.runs; ++run) {
        game_times.push_back(start_up_ms(game));
        sleep_ms(200);
        clear_times.push_back(gl_probe_ms(game, {}));
        sleep_ms(200);
        draw_times.push_back(gl_probe_ms(game, {"--draw"}));
        sleep_ms(200);
        as_game_times.push_back(gl_probe_ms(game, {"--as-game"}));
        sleep_ms(200);
    }
    Spread g = spread_of(game_times), c = spread_of(clear_times), d = spread_of(draw_times),
           a = spread_of(as_game_times);
    printf("From launch to the first correct picture (the introduction), %d launches:\n",
           options.runs);
    auto row = [](const char* what, const Spread& s) {
        printf("  %-48s median %4.0f ms  (fastest %.0f, slowest %.0f)\n", what, s.median, s.fastest,
               s.slowest);
    };
    row("the game", g);
    row("the GL stack alone (gl_probe: one colour)", c);
    row("the GL stack's first drawing (gl_probe --draw)", d);
    row("the GL stack in the game's window (--as-game)", a);
    double share = g.median - a.median;
    printf("  => the game's own share: %.0f ms over the GL stack in a window made as the game's "
           "(target at most 30 ms%s); %.0f ms over its first drawing, %.0f ms over one colour\n",
           share, share <= 30 ? "" : ", MISSED", g.median - d.median, g.median - c.median);
    fflush(stdout);
}

// The row of the prompt ("> " and what is typed), or 0.
int prompt_row(const TextScreen& screen) {
    for (int row = 25; row >= 1; --row)
        if (screen_cell(screen, row, 1).character == '>') return row;
    return 0;
}

// The moves the turn screen shows, or -1.
int moves_shown(const TextScreen& screen) {
    for (int row = 1; row <= 25; ++row) {
        std::string text = row_text(screen, row);
        if (text.rfind("Moves: ", 0) == 0) return atoi(text.c_str() + 7);
    }
    return -1;
}

// Whether row `row` of the window (at scale 1) reads `text`, trailing blanks aside.
bool row_shows(Game& game, int row, const std::string& text) {
    WindowCapture capture;
    if (!xwin_capture_area(game.display, game.picture, 0, (row - 1) * 16, FRAME_WIDTH, 16, capture))
        return false;
    TextScreen band = screen_read(capture, 80, 1);
    return band.error.empty() && row_text(band, 1) == text;
}

// From Enter after a one-letter command that only counts a move to the next turn on screen,
// turn after turn. Enter comes at a random moment of the editor's pass (the line shows the
// letter, then up to one pass of 33 ms goes by), as a person's key would.
void turn_figures(Game& game, const Options& options) {
    launch(game, options.game);
    if (!find_window(game, START_MS)) fail(game, "no window");
    await(game, introduction_shows, "the introduction");
    XSetInputFocus(game.display, game.window, RevertToPointerRoot, CurrentTime);
    XSync(game.display, False);
    press(game);
    await(game, countdown_shows, "the first prompt");
    WindowCapture whole;
    if (!xwin_capture(game.display, game.picture, whole) || capture_frame_scale(whole) != 1)
        fail(game, "the turns are measured at scale 1");
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> pass_moment(0, 33);
    std::vector<double> latencies;
    for (int turn = 0; turn < options.turns; ++turn) {
        if (!xtest_type(game.display, "x")) fail(game, "could not type");
        await(
            game,
            [](const TextScreen& s) {
                int row = prompt_row(s);
                return row != 0 && row_text(s, row) == "> X";
            },
            "the typed letter");
        int moves = moves_shown(game.screen);
        int counter_row = 0;
        for (int row = 1; row <= 25 && counter_row == 0; ++row)
            if (row_text(game.screen, row) == moves_counter(moves)) counter_row = row;
        int typing_row = prompt_row(game.screen);
        sleep_ms(pass_moment(random));
        Clock::time_point enter = Clock::now();
        press(game, XK_Return);
        // The next turn stands where this one stood, with the next count and an empty prompt: the
        // two rows are watched alone, each capture taking a fraction of a whole one. The window
        // shows each frame in one piece, so the two rows show one turn.
        std::string next_counter = moves_counter(moves + 1);
        if (counter_row == 0 || typing_row == 0 ||
            !wait_until(
                [&] {
                    return row_shows(game, counter_row, next_counter) &&
                           row_shows(game, typing_row, ">");
                },
                REACT_MS, 1))
            fail(game, "no next turn");
        latencies.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - enter).count());
    }
    stop(game);
    std::sort(latencies.begin(), latencies.end());
    double p50 = percentile(latencies, 0.5), p99 = percentile(latencies, 0.99);
    printf("From Enter to the next turn on screen, %d turns: median %.0f ms (target at most 60%s), "
           "99th percentile %.0f ms (target at most 75%s), fastest %.0f, slowest %.0f\n",
           options.turns, p50, p50 <= 60 ? "" : ", MISSED", p99, p99 <= 75 ? "" : ", MISSED",
           latencies.front(), latencies.back());
    fflush(stdout);
}

// ---- A command's answer in each front end -------------------------------------------------

[[noreturn]] void front_end_failed(const std::string& what) {
    fprintf(stderr, "game_bench: %s\n", what.c_str());
    exit(1);
}

// The editor reads one key code a pass, 30 passes a second: a one-letter command's press and
// release come before its Enter, which is read two passes after the letter's.
constexpr double PASS_MS = 1000.0 / 30;
constexpr double PASSES_BEFORE_ENTER_MS = 2 * PASS_MS;
// Above the passes and the turn, what the front end may add to an answer.
constexpr double ANSWER_MARGIN_MS = 40;
// The longest a one-letter command in lower case may take to its answer in plain text.
constexpr double PLAIN_ANSWER_MS = 150;

// From a whole command ("x" and Enter, typed at once) to the next turn's text, and from Enter
// alone (typed once the letter shows) to the same: the turn itself, plus the wait for the pass
// that reads Enter.
struct Answers {
    std::vector<double> commands;
    std::vector<double> enters;
};

// A front end as the figure drives it: what it shows now, and how a key or a line is given.
struct AnswerDriver {
    std::function<TextScreen()> screen;
    std::function<void()> command; // "x" and Enter at once
    std::function<void()> letter;  // "x" alone
    std::function<void()> enter;   // Enter alone
};

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Waits for the screen `ready` holds for, looking at it without pause; false after REACT_MS.
bool screen_ready(const AnswerDriver& driver, const std::function<bool(const TextScreen&)>& ready) {
    return wait_until([&] { return ready(driver.screen()); }, REACT_MS, 1);
}

// At the prompt of the turn that counts `moves`: the editor has presented it (the countdown
// shows), so that keys typed now are not lost to the prompt's drain.
std::function<bool(const TextScreen&)> turn_ready(int moves) {
    return [moves](const TextScreen& s) { return countdown_shows(s) && moves_shown(s) == moves; };
}

// Alternately a whole command and a letter followed by Enter, each at a random moment of the
// editor's pass, as a person's keys would come.
Answers answers_of(const AnswerDriver& driver, int count, const char* where) {
    Answers answers;
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> pass_moment(0, 33);
    int moves = 0;
    if (!screen_ready(driver, turn_ready(moves)))
        front_end_failed(std::string("no first prompt: ") + where);
    for (int i = 0; i < count; ++i) {
        bool whole = i % 2 == 0;
        if (!whole) {
            driver.letter();
            if (!screen_ready(driver, [](const TextScreen& s) {
                    int row = prompt_row(s);
                    return row != 0 && row_text(s, row) == "> X";
                }))
                front_end_failed(std::string("the letter did not show: ") + where);
        }
        sleep_ms(pass_moment(random));
        Clock::time_point typed = Clock::now();
        if (whole)
            driver.command();
        else
            driver.enter();
        if (!screen_ready(driver, turn_ready(++moves)))
            front_end_failed(std::string("no next turn: ") + where);
        (whole ? answers.commands : answers.enters).push_back(ms_since(typed));
    }
    return answers;
}

void print_answers(const char* name, Answers& a, double turn_ms) {
    std::sort(a.commands.begin(), a.commands.end());
    std::sort(a.enters.begin(), a.enters.end());
    double p50 = percentile(a.commands, 0.5);
    std::string enter = "lines only";
    if (!a.enters.empty()) enter = std::to_string(int(percentile(a.enters, 0.5) + 0.5)) + " ms";
    double floor = PASSES_BEFORE_ENTER_MS + turn_ms;
    bool met = p50 <= floor + ANSWER_MARGIN_MS;
    printf("  %-9s command to the next turn: median %4.0f ms, max %4.0f ms; Enter alone: median "
           "%s; passes before Enter %.0f ms + the turn %.0f ms = %.0f ms: %+.0f ms above "
           "(target at most %+.0f%s)\n",
           name, p50, a.commands.back(), enter.c_str(), PASSES_BEFORE_ENTER_MS, turn_ms, floor,
           p50 - floor, ANSWER_MARGIN_MS, met ? "" : ", MISSED");
    fflush(stdout);
}

Answers window_answers(Game& game, const Options& options) {
    launch(game, options.game);
    if (!find_window(game, START_MS)) fail(game, "no window");
    await(game, introduction_shows, "the introduction");
    XSetInputFocus(game.display, game.window, RevertToPointerRoot, CurrentTime);
    XSync(game.display, False);
    press(game);
    AnswerDriver driver{[&] {
                            read_screen(game);
                            return game.screen;
                        },
                        [&] { xtest_type(game.display, "x\n"); },
                        [&] { xtest_type(game.display, "x"); }, [&] { press(game, XK_Return); }};
    Answers answers = answers_of(driver, options.answers, "the window");
    stop(game);
    return answers;
}

Answers terminal_answers(const Options& options) {
    TmuxPane pane{};
    if (!tmux_start(pane, 80, 25, "tmux-256color", {"LC_ALL=C.UTF-8"})) front_end_failed("no tmux");
    tmux_run(pane, "'" + options.game + "' --terminal");
    AnswerDriver driver{[&] { return tmux_screen(tmux_capture(pane, true), 80, 25); },
                        [&] {
                            tmux_keys(pane, {"x", "Enter"});
                        },
                        [&] { tmux_keys(pane, {"x"}); }, [&] { tmux_keys(pane, {"Enter"}); }};
    if (!screen_ready(driver, introduction_shows))
        front_end_failed("no introduction in the terminal");
    tmux_keys(pane, {"Space"});
    Answers answers = answers_of(driver, options.answers, "the terminal");
    tmux_keys(pane, {"C-c"});
    wait_until([&] { return tmux_exit_code(pane) >= 0; }, REACT_MS, 20);
    tmux_stop(pane);
    return answers;
}

// Plain text answers lines alone: from the line to the next turn's "Moves:" line.
Answers plain_answers(const Options& options) {
    PipedProgram program{};
    if (!piped_launch(program, {options.game, "--plain"}, {"DISPLAY"}))
        front_end_failed("the game did not start with --plain");
    if (!piped_read_until_text(program, IntroductionText.lines[0], REACT_MS))
        front_end_failed("no introduction in plain text");
    piped_write(program, "\n");
    if (!piped_read_until_text(program, "Moves: 0\n", REACT_MS))
        front_end_failed("no prompt in plain text");
    Answers answers;
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> pass_moment(0, 33);
    for (int moves = 1; moves <= options.answers; ++moves) {
        sleep_ms(pass_moment(random));
        Clock::time_point typed = Clock::now();
        piped_write(program, "x\n");
        if (!piped_read_until_text(program, "Moves: " + std::to_string(moves) + "\n", REACT_MS))
            front_end_failed("no next turn in plain text");
        answers.commands.push_back(ms_since(typed));
    }
    piped_close_input(program);
    piped_wait(program, REACT_MS);
    piped_stop(program);
    return answers;
}

// The turn itself: Enter alone, less the mean wait for the pass that reads it.
double turn_of(const Answers& answers) {
    std::vector<double> enters = answers.enters;
    std::sort(enters.begin(), enters.end());
    return percentile(enters, 0.5) - PASS_MS / 2;
}

void answer_figures(Game& game, const Options& options) {
    printf("A command's answer in each front end, %d commands (\"x\" and Enter, typed at once at a "
           "random moment; every other one Enter alone after the letter):\n",
           options.answers);
    fflush(stdout);
    Answers window = window_answers(game, options);
    double turn = turn_of(window);
    print_answers("window", window, turn);
    Answers terminal = terminal_answers(options);
    print_answers("terminal", terminal, turn_of(terminal));
    Answers plain = plain_answers(options);
    print_answers("plain", plain, turn);
    double p50 = percentile(plain.commands, 0.5);
    printf("  => plain text answers a one-letter line in %.0f ms (median; target at most %.0f%s), "
           "the turn taken from the window's\n",
           p50, PLAIN_ANSWER_MS, p50 <= PLAIN_ANSWER_MS ? "" : ", MISSED");
    fflush(stdout);
}

// One whole game, resting on every screen where the game waits for the player.
void play_and_measure(Game& game, const Options& options) {
    printf("The screens where the game waits, CPU of the whole process in %% of one core and "
           "wake-ups a second of all its threads, median of %d windows of %.1f s:\n",
           WINDOWS, options.measure_ms / 1000.0);
    launch(game, options.game);
    if (!find_window(game, START_MS)) fail(game, "no window");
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

// ---- The front ends side by side ------------------------------------------------------------

// The whole process's figures on the introduction and at the prompt: the median windows.
struct FrontEndFigures {
    CpuWindow waiting;
    CpuWindow prompt;
    double helper_waiting; // the terminal's: the tmux server's CPU, % of one core; else -1
    double helper_prompt;
};

CpuWindow median_of(pid_t pid, const Options& options, const char* what) {
    std::vector<CpuWindow> windows = measure_process(pid, options.measure_ms);
    if (windows.empty()) front_end_failed(std::string("the game ended while measured: ") + what);
    return windows[windows.size() / 2];
}

// A helper process's CPU over the measuring windows (the tmux server), in % of one core.
double helper_percent(pid_t pid, const Options& options) {
    long long before = proc_cpu_ns(pid);
    Clock::time_point start = Clock::now();
    sleep_ms(options.measure_ms);
    long long after = proc_cpu_ns(pid);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return before < 0 || after < 0 ? -1 : proc_percent(after - before, ms);
}

FrontEndFigures window_front_end(Game& game, const Options& options) {
    FrontEndFigures figures{};
    launch(game, options.game);
    if (!find_window(game, START_MS)) fail(game, "no window");
    await(game, introduction_shows, "the introduction");
    XSetInputFocus(game.display, game.window, RevertToPointerRoot, CurrentTime);
    XSync(game.display, False);
    figures.waiting = median_of(game.program.pid, options, "the window's introduction");
    press(game);
    await(game, countdown_shows, "the first prompt");
    figures.prompt = median_of(game.program.pid, options, "the window's prompt");
    figures.helper_waiting = figures.helper_prompt = -1;
    stop(game);
    return figures;
}

// The terminal front end, with `more` added to its command line (a transcript, say).
FrontEndFigures terminal_front_end(const Options& options, const std::string& more = "") {
    FrontEndFigures figures{};
    TmuxPane pane{};
    if (!tmux_start(pane, 80, 25, "tmux-256color", {"LC_ALL=C.UTF-8"})) front_end_failed("no tmux");
    auto screen_shows = [&](const std::function<bool(const TextScreen&)>& ready) {
        return wait_until([&] { return ready(tmux_screen(tmux_capture(pane, true), 80, 25)); },
                          REACT_MS, 20);
    };
    tmux_run(pane, "'" + options.game + "' --terminal" + more);
    if (!screen_shows(introduction_shows)) front_end_failed("no introduction in the terminal");
    pid_t game = tmux_program(pane);
    pid_t server = pid_t(atoi(tmux_format(pane, "#{pid}").c_str()));
    figures.waiting = median_of(game, options, "the terminal's introduction");
    figures.helper_waiting = helper_percent(server, options);
    tmux_keys(pane, {"Space"});
    if (!screen_shows(countdown_shows)) front_end_failed("no prompt in the terminal");
    figures.prompt = median_of(game, options, "the terminal's prompt");
    figures.helper_prompt = helper_percent(server, options);
    tmux_keys(pane, {"C-c"});
    wait_until([&] { return tmux_exit_code(pane) >= 0; }, REACT_MS, 20);
    tmux_stop(pane);
    return figures;
}

FrontEndFigures plain_front_end(const Options& options) {
    FrontEndFigures figures{};
    PipedProgram program{};
    if (!piped_launch(program, {options.game, "--plain"}, {"DISPLAY"}))
        front_end_failed("the game did not start with --plain");
    if (!piped_read_until_text(program, IntroductionText.lines[0], REACT_MS))
        front_end_failed("no introduction in plain text");
    figures.waiting = median_of(program.pid, options, "plain text's introduction");
    piped_write(program, "\n");
    if (!piped_read_until_text(program, "Moves: 0", REACT_MS))
        front_end_failed("no prompt in plain text");
    // While the game waits for the line, plain text writes nothing: the countdown runs unseen.
    figures.prompt = median_of(program.pid, options, "plain text's prompt");
    figures.helper_waiting = figures.helper_prompt = -1;
    piped_close_input(program);
    piped_wait(program, REACT_MS);
    piped_stop(program);
    return figures;
}

void print_front_end(const char* name, const FrontEndFigures& f, const FrontEndFigures& window) {
    printf("  %-19s introduction %6.2f %% %6.1f/s   prompt %6.2f %% %6.1f/s   ratio to the "
           "window's: %.2f and %.2f",
           name, f.waiting.percent, f.waiting.wakeups, f.prompt.percent, f.prompt.wakeups,
           f.waiting.percent / std::max(window.waiting.percent, 0.01),
           f.prompt.percent / std::max(window.prompt.percent, 0.01));
    if (f.helper_waiting >= 0)
        printf("   (tmux server %.2f %% and %.2f %%)", f.helper_waiting, f.helper_prompt);
    printf("\n");
    fflush(stdout);
}

void front_end_figures(Game& game, const Options& options) {
    printf("The front ends side by side, CPU of the whole game process in %% of one core and its "
           "wake-ups a second, median of %d windows of %.1f s (targets: the terminal 1 %% at the "
           "prompt, less while waiting):\n",
           WINDOWS, options.measure_ms / 1000.0);
    fflush(stdout);
    FrontEndFigures window = window_front_end(game, options);
    print_front_end("window", window, window);
    FrontEndFigures terminal = terminal_front_end(options);
    print_front_end("terminal", terminal, window);
    FrontEndFigures plain = plain_front_end(options);
    print_front_end("plain", plain, window);
    // The same terminal writing a transcript: at the prompt it writes once, when the wait begins.
    char transcript[] = "/tmp/game_bench_transcript_XXXXXX";
    int fd = mkstemp(transcript);
    if (fd < 0) front_end_failed("no file for the transcript");
    close(fd);
    FrontEndFigures transcribed =
        terminal_front_end(options, std::string(" --transcript '") + transcript + "'");
    unlink(transcript);
    print_front_end("terminal+transcript", transcribed, window);
    bool met = terminal.prompt.percent <= 1.0 &&
               terminal.waiting.percent <= terminal.prompt.percent &&
               plain.prompt.percent <= terminal.prompt.percent;
    printf("  => terminal at the prompt %.2f %%, waiting %.2f %%, plain text at the prompt %.2f "
           "%%%s; a transcript changes the terminal's prompt by %+.2f %% of a core\n",
           terminal.prompt.percent, terminal.waiting.percent, plain.prompt.percent,
           met ? "" : " (MISSED)", transcribed.prompt.percent - terminal.prompt.percent);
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
    game.wine_exe = options.wine_exe;
    bool wine = !game.wine_exe.empty();
    if (wine) {
        // The first program of a new wine server brings it up with its services first.
        launch(game, options.game);
        if (!find_window(game, WINE_START_MS)) fail(game, "no window under wine");
        stop(game);
        printf("Under wine: %s (the start and the front ends are the Linux build's alone)\n",
               game.wine_exe.c_str());
    }
    if (wanted("start") && !wine) start_up_figures(game, options);
    if (wanted("turns")) turn_figures(game, options);
    if (wanted("answers") && !wine) answer_figures(game, options);
    if (wanted("requests") && !wine) request_delay_figures(options.tries);
    if (wanted("prompt")) prompt_figures(game, options);
    if (wanted("front-ends") && !wine) front_end_figures(game, options);
    if (wanted("screens")) play_and_measure(game, options);
    XCloseDisplay(game.display);
    xserver_stop(game.server);
    return 0;
}
