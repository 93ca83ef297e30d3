// Empty Streets played for a long time in a real window on a private Xvfb, with XTest keys as in
// the window tests: a random walk along the town's exits with the other commands mixed in (LOOK,
// INVENTORY, HELP, the object commands where they are accepted, words the game does not know,
// moves into walls, TALK at the man in the suit, now and then QUIT), starting the game again after
// each ending. It prints:
// - the process's own resident memory (RssAnon) at the first prompt, after a warm-up of 100
//   commands, every 500 commands and at the end of each game, and its growth after the warm-up,
//   with the mappings where it grew;
// - the time from Enter to the next turn screen (moves and unknown words), median, 99th
//   percentile and slowest;
// - how each game ended: exit code 0, or a fault (9090 is the frame ring's).
// Usage: soak_bench [--commands=N] [--seed=S]   (5,000 commands by default)
#include "game/texts.h"
#include "game/world.h"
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
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int START_MS = 10000;
constexpr int REACT_MS = 10000;
constexpr int WARM_UP_COMMANDS = 100;
constexpr int TREND_EVERY = 500;
constexpr char PRESS_ANY_KEY_TO_CONTINUE[] = "Press any key to continue";

using Clock = std::chrono::steady_clock;

struct Options {
    int commands = 5000;
    uint64_t seed = 1;
};

// The resident size of each mapping of a process, by its address range, from /proc/PID/smaps:
// the mapping's name (a file, [heap], [stack] or nothing for anonymous memory) and its size.
struct Mapping {
    std::string name;
    long long size_kb;
    long long rss_kb;
};
using Mappings = std::map<std::string, Mapping>;

Mappings read_mappings(pid_t pid) {
    Mappings mappings;
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::string line, range;
    while (std::getline(smaps, line)) {
        if (line.empty()) continue;
        if (isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
            std::istringstream fields(line);
            std::string perms, offset, device, inode, name;
            fields >> range >> perms >> offset >> device >> inode;
            std::getline(fields, name);
            name.erase(0, name.find_first_not_of(' '));
            mappings[range] = Mapping{name, 0, 0};
        } else if (line.rfind("Size:", 0) == 0) {
            mappings[range].size_kb = atoll(line.c_str() + 5);
        } else if (line.rfind("Rss:", 0) == 0) {
            mappings[range].rss_kb = atoll(line.c_str() + 4);
        }
    }
    return mappings;
}

// One life of the game process: its memory readings and how it ended.
struct Life {
    int commands = 0;
    long long start_kb = -1;
    long long warm_kb = -1;
    long long end_kb = -1;
    Mappings warm_mappings;
    long long kept_growth_kb = 0; // in the mappings kept since the warm-up
    std::string growth;           // where the resident memory grew after the warm-up
    std::string ending;
    int exit_code = -1;
};

// The mappings kept since `before` whose resident size changed, largest change first. Mappings
// that came or went are left out: the display's frames come and go as mappings of their own.
std::string mapping_growth(const Mappings& before, const Mappings& after) {
    std::vector<std::pair<long long, std::string>> grown;
    for (const auto& [range, m] : after) {
        auto was = before.find(range);
        if (was == before.end() || was->second.size_kb != m.size_kb) continue;
        long long growth = m.rss_kb - was->second.rss_kb;
        if (growth == 0) continue;
        char line[200];
        snprintf(line, sizeof line, "      %+6lld KiB in %s (%lld KiB mapped)\n", growth,
                 m.name.empty() ? "[anonymous]" : m.name.c_str(), m.size_kb);
        grown.push_back({growth, line});
    }
    std::sort(grown.begin(), grown.end(), [](const auto& a, const auto& b) {
        return std::llabs(a.first) > std::llabs(b.first);
    });
    std::string text;
    for (size_t i = 0; i < grown.size() && i < 6; ++i) text += grown[i].second;
    return text;
}

struct Soak {
    XServer server{};
    Display* display = nullptr;
    TestProgram program{};
    Window window = None;
    TextScreen screen{};
    std::mt19937_64 random;
    int location = WORLD_START_LOCATION;
    std::vector<double> latencies_ms;
    std::vector<Life> lives;
    int commands = 0;
    int faults = 0;
};

[[noreturn]] void fail(Soak& soak, const std::string& what) {
    fprintf(stderr, "soak_bench: %s (after %d commands)\n", what.c_str(), soak.commands);
    for (int row = 1; row <= 25 && soak.screen.cells.size() == 2000; ++row)
        fprintf(stderr, "  %2d|%s\n", row, screen_text(soak.screen, row).c_str());
    program_stop(soak.program);
    if (soak.display) XCloseDisplay(soak.display);
    xserver_stop(soak.server);
    exit(1);
}

bool read_screen(Soak& soak) {
    WindowCapture capture;
    if (!xwin_capture(soak.display, soak.window, capture) || capture.width != 640 ||
        capture.height != 400)
        return false;
    soak.screen = screen_read(capture);
    return soak.screen.error.empty();
}

// What the window shows, as far as the player must tell.
enum class Shown { prompt, end, other };

int moves_shown(const TextScreen& screen) {
    for (int row = 1; row <= 25; ++row)
        if (screen_text(screen, row, 1, 6) == "Moves:")
            return atoi(row_text(screen, row).c_str() + 6);
    return -1;
}

Shown classify(const TextScreen& screen) {
    if (row_text(screen, 25) == PRESS_ANY_KEY_TO_CONTINUE) return Shown::end;
    if (screen_cell(screen, 2, 36).character == ':' && moves_shown(screen) >= 0)
        return Shown::prompt;
    return Shown::other;
}

long long anonymous_kb(const Soak& soak) {
    return proc_status_field("/proc/" + std::to_string(soak.program.pid) + "/status", "RssAnon");
}

// RssAnon with the frames in flight left out as far as can be: each frame of the display is a
// megabyte of its own, and how many are in the ring at one instant varies; the least of ten
// readings over a third of a second is taken.
long long settled_anonymous_kb(const Soak& soak) {
    long long least = anonymous_kb(soak);
    for (int i = 1; i < 10; ++i) {
        sleep_ms(33);
        least = std::min(least, anonymous_kb(soak));
    }
    return least;
}

// Starts the game and waits for its introduction; the window gets the focus.
void launch(Soak& soak) {
    if (!program_launch(soak.program, soak.server, EMPTY_STREETS_PATH, {}))
        fail(soak, "the game did not start");
    soak.window = xwin_find_by_title(soak.display, "Untitled", START_MS);
    if (soak.window == None) fail(soak, "no window");
    if (!wait_until(
            [&] {
                return read_screen(soak) && row_text(soak.screen, 3) == IntroductionText.lines[0];
            },
            START_MS, 10))
        fail(soak, "no introduction");
    XSetInputFocus(soak.display, soak.window, RevertToPointerRoot, CurrentTime);
    XSync(soak.display, False);
    soak.location = WORLD_START_LOCATION;
    soak.lives.push_back(Life{});
}

// Escape: a key for every screen that waits for one, which the command editor ignores.
void press(Soak& soak, unsigned long keysym = XK_Escape) {
    if (!xtest_key(soak.display, keysym)) fail(soak, "no key");
}

std::string screen_rows(const TextScreen& screen) {
    std::string rows;
    for (int row = 1; row <= 25; ++row) rows += row_text(screen, row) + "\n";
    return rows;
}

// Presses a key on every screen that waits for one, until the prompt or the end shows. A key is
// pressed only once the screen has settled, and the next only after it changed: keys pressed
// while the game drains its queue would keep it draining.
Shown until_prompt_or_end(Soak& soak) {
    for (int presses = 0; presses < 20; ++presses) {
        Shown shown = Shown::other;
        wait_until(
            [&] { return read_screen(soak) && (shown = classify(soak.screen)) != Shown::other; },
            100, 5);
        if (shown != Shown::other) return shown;
        std::string before = screen_rows(soak.screen);
        press(soak);
        // Help waits for a second key once its pause has ended.
        if (row_text(soak.screen, 1) == HelpText.lines[0]) {
            sleep_ms(200);
            press(soak);
        }
        wait_until([&] { return read_screen(soak) && screen_rows(soak.screen) != before; },
                   REACT_MS, 5);
    }
    fail(soak, "no prompt and no end");
}

// The end of a game: the last key, the process's end, and a new game.
// The last readings of a game.
void take_end_readings(Soak& soak) {
    Life& life = soak.lives.back();
    life.end_kb = settled_anonymous_kb(soak);
    if (life.warm_kb < 0) return;
    Mappings now = read_mappings(soak.program.pid);
    life.growth = mapping_growth(life.warm_mappings, now);
    for (const auto& [range, m] : now) {
        auto was = life.warm_mappings.find(range);
        if (was != life.warm_mappings.end() && was->second.size_kb == m.size_kb)
            life.kept_growth_kb += m.rss_kb - was->second.rss_kb;
    }
}

void finish_game(Soak& soak) {
    Life& life = soak.lives.back();
    take_end_readings(soak);
    for (int presses = 0; presses < 3; ++presses) {
        sleep_ms(50);
        press(soak);
        if (program_wait(soak.program, REACT_MS / 3)) break;
    }
    if (soak.program.pid != 0) fail(soak, "the game did not end");
    life.exit_code = soak.program.exited ? soak.program.exit_code : -soak.program.signal;
    if (life.exit_code != 0) ++soak.faults;
    launch(soak);
}

// The next command at the prompt, and whether it leads straight to the next turn.
std::string choose_command(Soak& soak, bool* next_turn) {
    const char* letters[] = {"n", "e", "s", "w"};
    const char* long_forms[] = {"north", "go east", "south", "go west"};
    auto roll = [&](int in) { return int(soak.random() % uint64_t(in)); };
    int r = roll(1000);
    *next_turn = true;
    if (soak.location == WORLD_TALK_LOCATION && r < 300) {
        *next_turn = false;
        return "talk";
    }
    if (roll(5000) == 0) {
        *next_turn = false;
        return "quit";
    }
    if (r < 80) {
        *next_turn = false;
        return roll(2) ? "look" : "i";
    }
    if (r < 95) {
        *next_turn = false;
        return "help";
    }
    if (r < 180) {
        for (const WorldObject& object : WorldObjects)
            if (object.location == soak.location) {
                *next_turn = false;
                std::string text = object.command;
                for (char& c : text) c = char(tolower(c));
                return text;
            }
        return "xyzzy";
    }
    if (r < 230) return roll(2) ? "xyzzy" : "dance";
    // A move: along an exit, or now and then into a wall.
    std::vector<int> ways;
    for (int d = 0; d < 4; ++d)
        if (world_exit(soak.location, Direction(d)) != 0 || r < 300) ways.push_back(d);
    int d = ways[size_t(roll(int(ways.size())))];
    if (int destination = world_exit(soak.location, Direction(d))) soak.location = destination;
    return roll(5) == 0 ? long_forms[d] : letters[d];
}

// Types a command at the prompt, then Enter; for a command that leads to the next turn, the time
// from Enter to that turn's prompt.
void play_command(Soak& soak) {
    int moves = moves_shown(soak.screen);
    bool next_turn = false;
    std::string command = choose_command(soak, &next_turn);
    std::string upper = command;
    for (char& c : upper) c = char(toupper(c));
    if (!xtest_type(soak.display, command)) fail(soak, "could not type " + command);
    // The line shows on the prompt's row once the editor has read every letter.
    bool typed = wait_until(
        [&] {
            if (!read_screen(soak)) return false;
            if (classify(soak.screen) == Shown::end) return true; // the time ran out
            for (int row = 25; row >= 1; --row) {
                std::string line = row_text(soak.screen, row);
                if (line.empty() || line[0] != '>') continue;
                return line.find_first_not_of(' ', 1) != std::string::npos &&
                       line.substr(line.find_first_not_of(' ', 1)) == upper;
            }
            return false;
        },
        REACT_MS, 5);
    if (!typed) fail(soak, "the typed command did not show: " + command);
    if (classify(soak.screen) == Shown::end) return;
    Clock::time_point enter = Clock::now();
    press(soak, XK_Return);
    ++soak.commands;
    Life& life = soak.lives.back();
    if (++life.commands == WARM_UP_COMMANDS) {
        life.warm_kb = settled_anonymous_kb(soak);
        life.warm_mappings = read_mappings(soak.program.pid);
    }
    // The next turn's prompt, or an ending (the time may run out meanwhile); for a command that
    // shows a screen of its own, any screen but this turn's prompt.
    bool turned = wait_until(
        [&] {
            if (!read_screen(soak)) return false;
            Shown shown = classify(soak.screen);
            if (!next_turn) return shown != Shown::prompt || moves_shown(soak.screen) != moves;
            return shown == Shown::end || row_text(soak.screen, 1) == LosingText.lines[0] ||
                   (shown == Shown::prompt && moves_shown(soak.screen) == moves + 1);
        },
        REACT_MS, 2);
    if (!next_turn) return;
    if (!turned) fail(soak, "no next turn after " + upper);
    if (classify(soak.screen) == Shown::prompt)
        soak.latencies_ms.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - enter).count());
}

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "--commands=", 11) == 0)
            options.commands = atoi(argv[i] + 11);
        else if (strncmp(argv[i], "--seed=", 7) == 0)
            options.seed = strtoull(argv[i] + 7, nullptr, 10);
        else {
            fprintf(stderr, "usage: %s [--commands=N] [--seed=S]\n", argv[0]);
            exit(2);
        }
    }
    return options;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t at = size_t(p * double(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

void report(const Soak& soak, double seconds) {
    printf("%d commands in %.0f s (%.1f a second), %zu games\n", soak.commands, seconds,
           soak.commands / seconds, soak.lives.size());
    printf("Resident memory of the process's own (RssAnon), KiB, per game:\n");
    long long worst_growth = 0;
    for (size_t i = 0; i < soak.lives.size(); ++i) {
        const Life& life = soak.lives[i];
        if (life.commands == 0) continue;
        long long growth = life.warm_kb >= 0 && life.end_kb >= 0 ? life.end_kb - life.warm_kb : 0;
        if (life.commands > 2 * WARM_UP_COMMANDS)
            worst_growth = std::max(worst_growth, life.kept_growth_kb);
        printf("  game %zu: %5d commands, ended %-8s start %lld, after warm-up %lld, end %lld: "
               "%+lld KiB, %+lld KiB of it in the mappings kept since the warm-up%s\n",
               i + 1, life.commands, life.ending.c_str(), life.start_kb, life.warm_kb, life.end_kb,
               growth, life.kept_growth_kb, life.exit_code > 0 ? " (FAULT)" : "");
        printf("%s", life.growth.c_str());
    }
    // The frames in flight, a megabyte each, come and go as mappings of their own: one reading
    // may hold one more than another. The growth that counts is in the mappings kept.
    printf("Largest growth after warm-up in the mappings kept, in a game of more than %d "
           "commands: %lld KiB (target below 1024 KiB%s)\n",
           2 * WARM_UP_COMMANDS, worst_growth, worst_growth < 1024 ? "" : ", MISSED");
    printf(
        "From Enter to the next turn screen, %zu turns: median %.0f ms, 99th percentile %.0f ms, "
        "slowest %.0f ms\n",
        soak.latencies_ms.size(), percentile(soak.latencies_ms, 0.5),
        percentile(soak.latencies_ms, 0.99), percentile(soak.latencies_ms, 1.0));
    printf("Frame-ring faults and other faulty ends: %d\n", soak.faults);
}

} // namespace

int main(int argc, char** argv) {
    Options options = parse_options(argc, argv);
    Soak soak;
    soak.random.seed(options.seed);
    if (!xserver_start(soak.server)) {
        fprintf(stderr, "soak_bench: no Xvfb\n");
        return 1;
    }
    soak.display = xclient_open(soak.server);
    if (soak.display == nullptr) fail(soak, "no connection to Xvfb");
    Clock::time_point started = Clock::now();
    launch(soak);
    while (soak.commands < options.commands) {
        Shown shown = until_prompt_or_end(soak);
        Life& life = soak.lives.back();
        if (shown == Shown::end) {
            life.ending = row_text(soak.screen, 1) == LosingText.lines[0] ? "by time"
                          : row_text(soak.screen, 6) == TEXT_THANKS       ? "winning"
                                                                          : "quitting";
            finish_game(soak);
            continue;
        }
        if (life.start_kb < 0) life.start_kb = anonymous_kb(soak);
        play_command(soak);
        if (soak.commands % TREND_EVERY == 0 && life.commands > 0) {
            printf("  %5d commands: RssAnon %lld KiB\n", soak.commands, anonymous_kb(soak));
            fflush(stdout);
        }
    }
    Life& last = soak.lives.back();
    take_end_readings(soak);
    last.ending = "running";
    program_stop(soak.program);
    report(soak, std::chrono::duration<double>(Clock::now() - started).count());
    XCloseDisplay(soak.display);
    xserver_stop(soak.server);
    return soak.faults == 0 ? 0 : 1;
}
