// The real game's threads without a window, under random keys: each round starts the game in a
// child process (as the window-less tests do) and feeds key_down and key_up as the window layer
// would, with random key codes (known and unknown), modifiers held across keys, Pause, Break
// (rarely), the lock keys, floods of keys without pause and bursts of typing at the prompt; then
// it sends the window's close request. The oracle: every round's process ends by itself with exit
// code 0 within a bounded time (no crash, no sanitizer report, no hang), and no message box is
// ever shown.
// Usage: key_fuzz [--seconds=S] [--seed=N]   (60 s by default; the seed of a failed round is
// printed, and --seed with --rounds=1 repeats that round)
#include "display/keyboard.h"
#include "game/turn_loop.h"
#include "host/startup.h"
#include "platform/threads.h"
#include "runtime/flags.h"
#include "tests/support/child_process.h"
#include "tests/support/message_box_script.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int ROUND_LIMIT_MS = 30000; // keys for at most 3 s, then the end: room for sanitizers

struct Options {
    double seconds = 60;
    uint64_t seed = 0; // 0: from the clock
    int rounds = 0;    // 0: as many as the time allows
};

// Keys a player could press, and some no keyboard has.
const int32_t FuzzKeys[] = {
    'n',
    'e',
    's',
    'w',
    'N',
    'l',
    'i',
    'h',
    'q',
    'x',
    ' ',
    13,
    8,
    9,
    27,
    127,
    0,
    1,
    26,
    255,
    KEY_F1,
    KEY_F11,
    KEY_UP,
    KEY_LEFT,
    KEY_HOME,
    KEY_DELETE,
    0x1234,
    65535,
    KEY_NUM_LOCK,
    KEY_CAPS_LOCK,
    KEY_PAUSE,
    KEY_CODE_ZERO,
    -1,
    -97,
    65536,
    100302,
    INT32_MIN,
    INT32_MAX,
};
const int32_t Modifiers[] = {KEY_LEFT_SHIFT, KEY_RIGHT_SHIFT, KEY_LEFT_CTRL,
                             KEY_RIGHT_CTRL, KEY_LEFT_ALT,    KEY_RIGHT_ALT};
const char* const Commands[] = {"n", "e", "s", "w", "look", "i", "help", "talk", "x", "q"};

// One round's keys, on the child's main thread.
void feed_keys(uint64_t seed) {
    std::mt19937_64 random(seed);
    auto chance = [&](int in) { return random() % uint64_t(in) == 0; };
    auto pick = [&](auto& table) { return table[random() % std::size(table)]; };
    int64_t stop_at = int64_t(random() % 3000);
    for (int64_t elapsed = 0; elapsed < stop_at;) {
        int kind = int(random() % 100);
        if (kind < 40) { // a key, pressed and released
            int32_t key = pick(FuzzKeys);
            key_down(key);
            if (!chance(8)) key_up(key);
        } else if (kind < 55) { // a modifier pressed or released
            int32_t m = pick(Modifiers);
            if (chance(2))
                key_down(m);
            else
                key_up(m);
        } else if (kind < 70) { // a command typed as a player would
            for (const char* c = pick(Commands); *c; ++c) {
                key_down(*c);
                key_up(*c);
                platform_sleep_ms(int(random() % 40));
            }
            key_down(13);
            key_up(13);
        } else if (kind < 75) { // a flood without pause
            int32_t key = pick(FuzzKeys);
            for (int i = int(random() % 10000); i > 0; --i) {
                key_down(key);
                key_up(key);
            }
        } else if (kind < 77) {
            key_down(KEY_PAUSE);
            key_up(KEY_PAUSE);
        } else if (kind == 77 && chance(20)) {
            key_down(KEY_BREAK);
            key_up(KEY_BREAK);
        }
        int pause = int(random() % 60);
        platform_sleep_ms(pause);
        elapsed += pause;
    }
}

// One round in a child process. Returns what went wrong, or an empty string.
std::string round_fault(uint64_t seed) {
    ChildResult r = run_child(
        [seed] {
            use_scripted_message_box(0);
            char name[] = "empty-streets";
            char* argv[] = {name, nullptr};
            rt_start(1, argv, game_main);
            feed_keys(seed);
            exit_requests.store(exit_requests.load() |
                                EXIT_REQUEST_CLOSE); // the window's close request
            rt_wake_display();
            for (;;) platform_sleep_ms(1000);
        },
        ROUND_LIMIT_MS);
    if (r.timed_out) return "the round did not end (a hang)\n" + r.err;
    if (!r.exited) return "the round ended by a signal (a crash)\n" + r.err;
    if (r.exit_code != 0) return "exit code " + std::to_string(r.exit_code) + "\n" + r.err;
    if (r.err.find("box: ") != std::string::npos) return "a message box was shown\n" + r.err;
    if (r.err.find("ERROR") != std::string::npos ||
        r.err.find("runtime error") != std::string::npos)
        return "a sanitizer reported\n" + r.err;
    return "";
}

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "--seconds=", 10) == 0)
            options.seconds = atof(argv[i] + 10);
        else if (strncmp(argv[i], "--seed=", 7) == 0)
            options.seed = strtoull(argv[i] + 7, nullptr, 10);
        else if (strncmp(argv[i], "--rounds=", 9) == 0)
            options.rounds = atoi(argv[i] + 9);
        else {
            fprintf(stderr, "usage: %s [--seconds=S] [--seed=N] [--rounds=R]\n", argv[0]);
            exit(2);
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    Options options = parse_options(argc, argv);
    auto start = std::chrono::steady_clock::now();
    uint64_t seed = options.seed != 0 ? options.seed : uint64_t(time(nullptr));
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    int rounds = 0;
    while (options.rounds > 0 ? rounds < options.rounds : elapsed() < options.seconds) {
        uint64_t round_seed = seed + uint64_t(rounds);
        std::string fault = round_fault(round_seed);
        ++rounds;
        if (!fault.empty()) {
            fprintf(stderr, "key_fuzz: round %d (--seed=%llu --rounds=1): %s\n", rounds,
                    (unsigned long long)round_seed, fault.c_str());
            return 1;
        }
    }
    printf("key_fuzz: %d rounds in %.0f s, every one ended with exit code 0 (first seed %llu)\n",
           rounds, elapsed(), (unsigned long long)seed);
    return 0;
}
