// The program's own options, taken off the command line before the runtime sees it:
//
//   --help       a short usage on standard output, exit code 0
//   --version    the program's name and version on standard output, exit code 0
//   --window     the front end: the window on the X display
//   --terminal   the front end: the terminal, full-screen
//   --plain      the front end: plain lines of text on standard input and output
//   --scale N    (or --scale=N) the window's whole-number scale, N from 1 to 8
//   --transcript FILE  (or --transcript=FILE) the game's text written to FILE, with any front end
//   --           ends the options: whatever follows stays, even if it looks like one
//
// EMPTY_STREETS_SCALE in the environment gives the scale when --scale does not (an empty value
// counts as not given); a text front end ignores it. Any other argument that starts with "--" is
// a bad option; everything else, FreeGLUT's window options among it (-geometry WxH+X+Y, -display
// NAME, -iconic ...), stays on the command line, in its order, for command_line and for the
// window's glutInit. More than one front end is a bad option, and so are --scale and the window
// options with a text front end. When several outcomes meet, --help wins over --version, --version
// over a bad option; the last --scale and the last --transcript count.
#pragma once

#include <cstdint>
#include <string>

enum OptionsOutcome : int32_t {
    OPTIONS_PLAY = 0,    // start the game
    OPTIONS_HELP = 1,    // print the usage and end
    OPTIONS_VERSION = 2, // print the version and end
    OPTIONS_BAD = 3,     // print `problem` on standard error and end with OPTIONS_BAD_EXIT_CODE
};

// The front end asked for; FRONT_END_UNNAMED leaves the choice to the host.
enum FrontEnd : int32_t {
    FRONT_END_UNNAMED = 0,
    FRONT_END_WINDOW = 1,
    FRONT_END_TERMINAL = 2,
    FRONT_END_PLAIN = 3,
};

inline constexpr int32_t OPTIONS_SCALE_MIN = 1;
inline constexpr int32_t OPTIONS_SCALE_MAX = 8;
inline constexpr int OPTIONS_BAD_EXIT_CODE = 2;

struct ProgramOptions {
    int32_t outcome;     // an OptionsOutcome
    int32_t scale;       // 1 to 8 as asked for; 0 when not given: the desktop's density decides
    std::string problem; // OPTIONS_BAD: one line saying what is wrong, without the newline
    int32_t front_end;   // a FrontEnd
    bool display_named;  // -display NAME was given: the window opens on `display`
    std::string display;
    std::string transcript; // the transcript's file; empty: none
};

// Reads the options out of argv[1] .. argv[*argc - 1] and the environment, and removes what it
// took: the rest moves down in its order, *argc shrinks and argv[*argc] becomes null.
ProgramOptions options_take(int* argc, char** argv);

// Ends what options_take decided unless it is OPTIONS_PLAY: prints the usage or the version on
// standard output, or "empty-streets: <problem>" on standard error. Returns the process's exit
// code: 0, or OPTIONS_BAD_EXIT_CODE for a bad option.
int options_report(const ProgramOptions& options);
