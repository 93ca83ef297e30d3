// The runtime's start routine on the main thread: the program's own options, the choice of the
// front end, the start-up, then the front end's loop. It stands in a file of its own so that what
// runs without a front end (the tests) links without them.
#include "host/options.h"
#include "host/startup.h"

#include "display/transcript.h"
#include "plain/plain.h"
#include "platform/text_stream.h"
#include "platform/window_system.h"
#include "terminal/terminal.h"
#include "window/window.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char PROGRAM_NAME[] = "empty-streets";
// A front end that was asked for cannot play where the program runs.
constexpr int FRONT_END_MISSING_EXIT_CODE = 1;

int say(int exit_code, const std::string& line) {
    fprintf(stderr, "%s: %s\n", PROGRAM_NAME, line.c_str());
    return exit_code;
}

// Why no window can open, in one line.
std::string no_window(const ProgramOptions& options) {
    const char* display = options.display_named ? options.display.c_str() : getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return "no window can open: DISPLAY is not set (try --terminal or --plain)";
    const char* why = window_refusal();
    return std::string("no window can open: the X display \"") + display + "\" " +
           (why != nullptr ? why : "does not open") + " (try --terminal or --plain)";
}

const char* display_name(const ProgramOptions& options) {
    return options.display_named ? options.display.c_str() : nullptr;
}

// The front end when none was named: the window where a display opens, else the terminal when
// standard input and output are one; 0 when neither can play.
int32_t chosen_front_end(const ProgramOptions& options) {
    if (window_available(display_name(options))) return FRONT_END_WINDOW;
    if (terminal_unavailable() == nullptr && text_stream_is_terminal()) return FRONT_END_TERMINAL;
    return FRONT_END_UNNAMED;
}

// Each front end's start: its preparation, the transcript's following of the waits (the plain
// front end hands it what it writes), the runtime's threads, then its loop, which it never leaves
// (the game ends the process). The exit code when it cannot start.
int play_in_terminal(int argc, char** argv, ProgramRoutine routine) {
    if (const char* why = terminal_unavailable()) return say(OPTIONS_BAD_EXIT_CODE, why);
    if (!terminal_prepare()) return FRONT_END_MISSING_EXIT_CODE;
    transcript_follow_waits(text_stream_utf8());
    rt_start(argc, argv, routine);
    terminal_run();
}

int play_as_plain_text(int argc, char** argv, ProgramRoutine routine) {
    if (!plain_prepare()) return FRONT_END_MISSING_EXIT_CODE;
    rt_start(argc, argv, routine);
    plain_run();
}

int play_in_window(const ProgramOptions& options, int argc, char** argv, ProgramRoutine routine) {
    if (options.front_end == FRONT_END_WINDOW && !window_available(display_name(options)))
        return say(FRONT_END_MISSING_EXIT_CODE, no_window(options));
    window_prepare();
    window_set_requested_scale(options.scale);
    // Where the window system reads the game's text to assistive technology (a browser page), the
    // transcript hands it the lines a wait adds, with a file or without one, and the game's status.
    transcript_set_reader(window_system_text_reader());
    transcript_set_status_reader(window_system_status_reader());
    transcript_follow_waits(text_stream_utf8());
    rt_start(argc, argv, routine);
    window_run(argc, argv);
}

} // namespace

int rt_main(int argc, char** argv, ProgramRoutine routine) {
    ProgramOptions options = options_take(&argc, argv);
    if (options.outcome != OPTIONS_PLAY) return options_report(options);
    // The transcript's file is made before any front end takes the screen or the terminal, so
    // that a name that cannot be used is said on a terminal as the player left it.
    if (!options.transcript.empty() && !transcript_open(options.transcript.c_str()))
        return say(OPTIONS_BAD_EXIT_CODE, "cannot write the transcript \"" + options.transcript +
                                              "\": " + strerror(errno));
    // Every X connection of the process, the first one that tells whether a display answers
    // included, ends the game in order when its display goes away.
    window_system_set_lost_handler(rt_display_lost);
    int32_t front_end = options.front_end;
    if (front_end == FRONT_END_UNNAMED) {
        front_end = chosen_front_end(options);
        if (front_end == FRONT_END_UNNAMED)
            return say(OPTIONS_BAD_EXIT_CODE, "no X display and no terminal to play in; --plain "
                                              "plays on standard input and output");
    }
    switch (front_end) {
    case FRONT_END_TERMINAL: return play_in_terminal(argc, argv, routine);
    case FRONT_END_PLAIN: return play_as_plain_text(argc, argv, routine);
    default: return play_in_window(options, argc, argv, routine);
    }
}
