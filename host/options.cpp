/*
 * Takes the program's own options off argv in one pass, moving each argument it keeps down to the
 * next free slot so the rest stays in order, while the take_ and note_ helpers fill ProgramOptions
 * and record only the first problem found. After the pass, check_front_end rejects the window's
 * options when a text front end was named, and the environment's scale is read only when none was.
 * The outcome is settled last, so --help beats --version and --version beats a problem.
 * options_report then prints what the outcome needs and gives the exit code.
 */
#include "host/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr char PROGRAM_NAME[] = "empty-streets";
constexpr char SCALE_VARIABLE[] = "EMPTY_STREETS_SCALE";

constexpr char USAGE[] =
    "Usage: empty-streets [--window] [--scale N] [--transcript FILE] [X window options]\n"
    "       empty-streets --terminal | --plain [--transcript FILE]\n"
    "       empty-streets --help | --version\n"
    "\n"
    "A text adventure in a deserted town: find the way out within ten minutes.\n"
    "\n"
    "Where to play (by default the window where an X display opens, else the terminal):\n"
    "  --window     in a window of its own on the X display\n"
    "  --terminal   full-screen in the terminal (80x24 or larger), over SSH too\n"
    "  --plain      as plain lines of text on standard input and output, for screen\n"
    "               readers, braille displays, pipes and scripts\n"
    "\n"
    "Options:\n"
    "  --transcript FILE\n"
    "               write the game's text to FILE as --plain writes it, with any front\n"
    "               end: the lines the screen adds at each wait for the player, the\n"
    "               message boxes; FILE is replaced\n"
    "  --scale N    show each pixel of the window's 640x400 picture as an N by N block,\n"
    "               N from 1 to 8; by default the desktop's screen density (Xft.dpi) decides\n"
    "  --help       show this text and end\n"
    "  --version    show the version and end\n"
    "  X window options such as -display NAME and -geometry +X+Y are passed on to the window.\n"
    "\n"
    "Keys:\n"
    "  Type a command and press Enter; the game's HELP command lists the commands.\n"
    "  Pause holds the game until the next key; Ctrl+Break ends it (Ctrl+C in the terminal).\n"
    "  With --plain every line answers the game: a command at the prompt, any line where it\n"
    "  waits for a key, y or n in a message box; the end of the input ends the game.\n"
    "\n"
    "Environment:\n"
    "  EMPTY_STREETS_SCALE   the scale when --scale is not given\n"
    "  NO_COLOR              set and not empty: --terminal keeps the terminal's own colours\n";

// FreeGLUT's window options that take the next argument as their value: that value stays with
// them, whatever it looks like.
constexpr std::string_view WINDOW_OPTIONS_WITH_VALUE[] = {
    "-display",
    "-geometry",
};

// FreeGLUT's window options without a value.
constexpr std::string_view WINDOW_OPTIONS[] = {
    "-iconic", "-direct", "-indirect", "-gldebug", "-sync",
};

// Whole arguments only match: "-display=x" is no option with a value, so it is kept without taking
// the next argument.
bool is_window_option_with_value(std::string_view argument) {
    for (std::string_view option : WINDOW_OPTIONS_WITH_VALUE)
        if (argument == option) return true;
    return false;
}

// The options with a value count too, so the window option that check_front_end names may be of
// either kind.
bool is_window_option(std::string_view argument) {
    for (std::string_view option : WINDOW_OPTIONS)
        if (argument == option) return true;
    return is_window_option_with_value(argument);
}

struct FrontEndOption {
    std::string_view option;
    int32_t front_end;
};
constexpr FrontEndOption FrontEndOptions[] = {
    {"--window", FRONT_END_WINDOW},
    {"--terminal", FRONT_END_TERMINAL},
    {"--plain", FRONT_END_PLAIN},
};

// FRONT_END_UNNAMED is 0, so the caller's if-with-initializer treats an argument that names no
// front end as false and goes on to the other checks.
int32_t front_end_of(std::string_view argument) {
    for (const FrontEndOption& f : FrontEndOptions)
        if (argument == f.option) return f.front_end;
    return FRONT_END_UNNAMED;
}

// An empty view for a value outside the table, such as FRONT_END_UNNAMED.
std::string_view front_end_option(int32_t front_end) {
    for (const FrontEndOption& f : FrontEndOptions)
        if (front_end == f.front_end) return f.option;
    return {};
}

// A scale is written as decimal digits only (no sign, no blank) and lies from 1 to 8. Returns 0
// for anything else.
int32_t scale_from_text(std::string_view text) {
    // An empty text leaves 0, below the minimum, so it is refused as well.
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
        // Checked after each digit, so a long run of digits stops early instead of overflowing:
        // "12" reaches 12 > 8 at its second digit and returns 0.
        if (value > OPTIONS_SCALE_MAX) return 0;
    }
    // "0" and "00" end at 0 and are refused here.
    return value >= OPTIONS_SCALE_MIN ? value : 0;
}

// Records a bad value of `source` ("--scale" or the environment variable). The first problem
// found is the one reported.
void note_bad_scale(ProgramOptions& options, const char* source, const char* value) {
    if (!options.problem.empty()) return;
    options.problem = std::string(source) + " needs a whole number from " +
                      std::to_string(OPTIONS_SCALE_MIN) + " to " +
                      std::to_string(OPTIONS_SCALE_MAX);
    // With no value (--scale as the last argument) the message quotes nothing.
    if (value) options.problem += std::string(", not \"") + value + "\"";
}

void note_bad_option(ProgramOptions& options, const char* argument) {
    if (!options.problem.empty()) return;
    options.problem = std::string("unknown option \"") + argument + "\" (try --help)";
}

void note_problem(ProgramOptions& options, const std::string& problem) {
    if (options.problem.empty()) options.problem = problem;
}

// Takes the file of "--transcript FILE" or "--transcript=FILE"; `value` is null when the argument
// is missing. An empty name names no file.
void take_transcript(ProgramOptions& options, const char* value) {
    if (value == nullptr || *value == '\0') {
        note_problem(options, "--transcript needs the name of a file");
        return;
    }
    options.transcript = value;
}

// A second front end is a bad option; the first one named counts.
void take_front_end(ProgramOptions& options, int32_t front_end) {
    // Naming the same front end twice is accepted; only a different one is a problem.
    if (options.front_end == FRONT_END_UNNAMED || options.front_end == front_end)
        options.front_end = front_end;
    else
        note_problem(options, "choose one of --window, --terminal and --plain");
}

// The window's options with a front end of text.
void check_front_end(ProgramOptions& options, bool scale_given, const char* window_option) {
    // With the window or no front end named there is nothing to check.
    if (options.front_end != FRONT_END_TERMINAL && options.front_end != FRONT_END_PLAIN) return;
    std::string front_end(front_end_option(options.front_end));
    if (scale_given) note_problem(options, "--scale is for the window, not for " + front_end);
    if (window_option)
        note_problem(options, std::string("the window option ") + window_option +
                                  " is for the window, not for " + front_end);
}

// Reads the scale of "--scale N" or "--scale=N". `value` is null when the argument is missing.
void take_scale(ProgramOptions& options, const char* value) {
    // A missing value gives 0 and so goes to note_bad_scale with null.
    int32_t scale = value ? scale_from_text(value) : 0;
    if (scale == 0)
        note_bad_scale(options, "--scale", value);
    else
        options.scale = scale;
}

// The environment's scale, when the command line gave none.
void take_environment_scale(ProgramOptions& options) {
    const char* value = getenv(SCALE_VARIABLE);
    // A bad --scale leaves scale at 0, so a valid variable still fills it, yet the --scale problem
    // already recorded still makes the outcome OPTIONS_BAD.
    if (options.scale != 0 || !value || *value == '\0') return;
    int32_t scale = scale_from_text(value);
    if (scale == 0)
        note_bad_scale(options, SCALE_VARIABLE, value);
    else
        options.scale = scale;
}

} // namespace

ProgramOptions options_take(int* argc, char** argv) {
    // In the order of ProgramOptions' fields: outcome, scale, problem, front_end, display_named,
    // display, transcript.
    ProgramOptions options{OPTIONS_PLAY, 0, {}, FRONT_END_UNNAMED, false, {}, {}};
    bool help = false;
    bool version = false;
    bool options_ended = false;
    bool scale_given = false;
    const char* window_option = nullptr; // the first one given
    // Slot 0, the program's name, always stays.
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        std::string_view argument = argv[i];
        // After "--" every argument is kept as it is; the "--" itself is dropped.
        if (options_ended || argument.substr(0, 2) != "--") {
            // Only the first window option is remembered, and none after "--".
            if (!options_ended && is_window_option(argument) && !window_option)
                window_option = argv[i];
            argv[kept++] = argv[i];
            // The value goes along unread, so "-geometry --plain" keeps "--plain" as the geometry;
            // as the last argument the option is kept alone.
            if (!options_ended && is_window_option_with_value(argument) && i + 1 < *argc) {
                // A later -display replaces the name of an earlier one.
                if (argument == "-display") {
                    options.display_named = true;
                    options.display = argv[i + 1];
                }
                argv[kept++] = argv[++i];
            }
        } else if (int32_t front_end = front_end_of(argument)) {
            take_front_end(options, front_end);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument == "--help") {
            help = true;
        } else if (argument == "--version") {
            version = true;
        } else if (argument == "--scale") {
            scale_given = true;
            // The next argument is the value whatever it looks like: "--scale --plain" reads
            // "--plain" and reports a bad scale.
            take_scale(options, i + 1 < *argc ? argv[++i] : nullptr);
        } else if (argument == "--transcript") {
            take_transcript(options, i + 1 < *argc ? argv[++i] : nullptr);
        } else if (argument.substr(0, 13) == "--transcript=") {
            take_transcript(options, argv[i] + 13);
        } else if (argument.substr(0, 8) == "--scale=") {
            // 8 is the length of "--scale="; an empty value gives 0 and a problem.
            scale_given = true;
            take_scale(options, argv[i] + 8);
        } else {
            note_bad_option(options, argv[i]);
        }
    }
    *argc = kept;
    // kept never exceeds the original *argc, so this slot lies within argv, the null at argv[argc]
    // included.
    argv[kept] = nullptr;
    // Run after the whole pass, so "--scale 2 --plain" is refused as surely as "--plain --scale
    // 2".
    check_front_end(options, scale_given, window_option);
    // A text front end ignores the variable, even a bad value of it.
    if (options.front_end != FRONT_END_TERMINAL && options.front_end != FRONT_END_PLAIN)
        take_environment_scale(options);
    // Example: "--help --bogus" records the unknown option but still ends as OPTIONS_HELP.
    if (help)
        options.outcome = OPTIONS_HELP;
    else if (version)
        options.outcome = OPTIONS_VERSION;
    else if (!options.problem.empty())
        options.outcome = OPTIONS_BAD;
    return options;
}

int options_report(const ProgramOptions& options) {
    switch (options.outcome) {
    // The usage goes to standard output, so it can be piped or redirected.
    case OPTIONS_HELP: fputs(USAGE, stdout); break;
    case OPTIONS_VERSION: printf("%s %s\n", PROGRAM_NAME, ES_VERSION); break;
    case OPTIONS_BAD:
        fprintf(stderr, "%s: %s\n", PROGRAM_NAME, options.problem.c_str());
        // Returns before the flush: a problem is written to standard error only.
        return OPTIONS_BAD_EXIT_CODE;
    default: break;
    }
    // Help, version and OPTIONS_PLAY give 0 only when standard output flushes; a failed write
    // gives 1.
    return fflush(stdout) == 0 ? 0 : 1;
}
