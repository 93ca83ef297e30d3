#include "host/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr char PROGRAM_NAME[] = "empty-streets";
constexpr char SCALE_VARIABLE[] = "EMPTY_STREETS_SCALE";

constexpr char USAGE[] =
    "Usage: empty-streets [--scale N] [X window options]\n"
    "       empty-streets --help | --version\n"
    "\n"
    "A text adventure in a deserted town: find the way out within ten minutes.\n"
    "\n"
    "Options:\n"
    "  --scale N   show each pixel of the 640x400 picture as an N by N block, N from 1 to 8;\n"
    "              by default the desktop's screen density (Xft.dpi) decides\n"
    "  --help      show this text and end\n"
    "  --version   show the version and end\n"
    "  X window options such as -display NAME and -geometry +X+Y are passed on to the window.\n"
    "\n"
    "Keys:\n"
    "  Type a command and press Enter; the game's HELP command lists the commands.\n"
    "  Pause holds the game until the next key; Ctrl+Break ends it.\n"
    "\n"
    "Environment:\n"
    "  EMPTY_STREETS_SCALE   the scale when --scale is not given\n";

// FreeGLUT's window options that take the next argument as their value: that value stays with
// them, whatever it looks like.
constexpr std::string_view WINDOW_OPTIONS_WITH_VALUE[] = {
    "-display",
    "-geometry",
};

bool is_window_option_with_value(std::string_view argument) {
    for (std::string_view option : WINDOW_OPTIONS_WITH_VALUE)
        if (argument == option) return true;
    return false;
}

// A scale is written as decimal digits only (no sign, no blank) and lies from 1 to 8. Returns 0
// for anything else.
int32_t scale_from_text(std::string_view text) {
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
        if (value > OPTIONS_SCALE_MAX) return 0;
    }
    return value >= OPTIONS_SCALE_MIN ? value : 0;
}

// Records a bad value of `source` ("--scale" or the environment variable). The first problem
// found is the one reported.
void note_bad_scale(ProgramOptions& options, const char* source, const char* value) {
    if (!options.problem.empty()) return;
    options.problem = std::string(source) + " needs a whole number from " +
                      std::to_string(OPTIONS_SCALE_MIN) + " to " +
                      std::to_string(OPTIONS_SCALE_MAX);
    if (value) options.problem += std::string(", not \"") + value + "\"";
}

void note_bad_option(ProgramOptions& options, const char* argument) {
    if (!options.problem.empty()) return;
    options.problem = std::string("unknown option \"") + argument + "\" (try --help)";
}

// Reads the scale of "--scale N" or "--scale=N". `value` is null when the argument is missing.
void take_scale(ProgramOptions& options, const char* value) {
    int32_t scale = value ? scale_from_text(value) : 0;
    if (scale == 0)
        note_bad_scale(options, "--scale", value);
    else
        options.scale = scale;
}

// The environment's scale, when the command line gave none.
void take_environment_scale(ProgramOptions& options) {
    const char* value = getenv(SCALE_VARIABLE);
    if (options.scale != 0 || !value || *value == '\0') return;
    int32_t scale = scale_from_text(value);
    if (scale == 0)
        note_bad_scale(options, SCALE_VARIABLE, value);
    else
        options.scale = scale;
}

} // namespace

ProgramOptions options_take(int* argc, char** argv) {
    ProgramOptions options{OPTIONS_PLAY, 0, {}};
    bool help = false;
    bool version = false;
    bool options_ended = false;
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        std::string_view argument = argv[i];
        if (options_ended || argument.substr(0, 2) != "--") {
            argv[kept++] = argv[i];
            if (!options_ended && is_window_option_with_value(argument) && i + 1 < *argc)
                argv[kept++] = argv[++i];
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument == "--help") {
            help = true;
        } else if (argument == "--version") {
            version = true;
        } else if (argument == "--scale") {
            take_scale(options, i + 1 < *argc ? argv[++i] : nullptr);
        } else if (argument.substr(0, 8) == "--scale=") {
            take_scale(options, argv[i] + 8);
        } else {
            note_bad_option(options, argv[i]);
        }
    }
    *argc = kept;
    argv[kept] = nullptr;
    take_environment_scale(options);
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
    case OPTIONS_HELP: fputs(USAGE, stdout); break;
    case OPTIONS_VERSION: printf("%s %s\n", PROGRAM_NAME, ES_VERSION); break;
    case OPTIONS_BAD:
        fprintf(stderr, "%s: %s\n", PROGRAM_NAME, options.problem.c_str());
        return OPTIONS_BAD_EXIT_CODE;
    default: break;
    }
    return fflush(stdout) == 0 ? 0 : 1;
}
