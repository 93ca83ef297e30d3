// The game in a real window on a private Xvfb, played with XTest keys as in the window tests, and
// the processor time it takes, thread by thread: what game_bench and web_bench share.
#pragma once

#include "tests/window/support/process_stats.h"
#include "tests/window/support/screen_reader.h"
#include "tests/window/support/xclient.h"
#include "tests/window/support/xserver.h"

#include <X11/keysym.h>
#include <functional>
#include <string>
#include <vector>

inline constexpr int START_MS = 10000;
inline constexpr int REACT_MS = 10000;
inline constexpr int SETTLE_MS = 1000;
inline constexpr int WINDOWS = 3; // measuring windows a screen; their median is the figure

struct Game {
    XServer server{};
    Display* display = nullptr;
    TestProgram program{};
    Window window = None;  // the game's top window, which takes the keys
    Window picture = None; // where the frame shows: the window, or its client area under wine
    TextScreen screen{};
    std::string wine_exe; // the Windows build, run under wine instead of the path given to launch
};

// Says what failed, with the screen last read, stops everything and ends the benchmark.
[[noreturn]] void fail(Game& game, const std::string& what);

// Reads the window once, at whatever scale it shows the frame; false when it shows no complete
// text screen.
bool read_screen(Game& game);

// Reads the window until `ready` holds; fails after REACT_MS.
void await(Game& game, const std::function<bool(const TextScreen&)>& ready, const char* what);

bool countdown_shows(const TextScreen& screen);
bool introduction_shows(const TextScreen& screen);

// Starts the game at `path` (or game.wine_exe under wine) on the game's server with
// `environment` added.
void launch(Game& game, const std::string& path, const std::vector<std::string>& environment = {});

// Finds the game's window within `timeout_ms` and where its frame shows: under wine, which frames
// the window itself, the client area inside it. False when there is none.
bool find_window(Game& game, int timeout_ms);

// Ends the game and waits until its window has gone, so that the next launch finds its own.
void stop(Game& game);

void press(Game& game, unsigned long keysym = XK_space);

// Types a command and Enter once the prompt is there.
void command(Game& game, const std::string& text);

// Waits for the turn whose counter shows `moves`, at its prompt.
void await_turn(Game& game, int moves);

// One thread's use over a window: % of one core and wake-ups a second.
struct ThreadFigure {
    std::string role;
    double percent;
    double wakeups;
};

// The whole process over one window of time, and each thread (threads of one name together).
struct CpuWindow {
    double percent;
    double wakeups;
    std::vector<ThreadFigure> threads;
};

// One window of `ms` of the process `pid`, thread by thread; false when it ended meanwhile.
bool process_window(pid_t pid, int ms, CpuWindow& window);

// WINDOWS windows of measure_ms of the process `pid` after a moment to settle, in the order of
// their CPU: the middle one is the figure. Empty when the process ended meanwhile.
std::vector<CpuWindow> measure_process(pid_t pid, int measure_ms);

// One window of the game; fails when it ended meanwhile.
CpuWindow cpu_window(Game& game, int ms);

// WINDOWS windows of measure_ms after a moment to settle, in the order of their CPU: the middle
// one is the figure.
std::vector<CpuWindow> measure_windows(Game& game, int measure_ms);

// Each window's figures, to show the spread, and the median window's threads.
void print_windows(const std::vector<CpuWindow>& windows);
