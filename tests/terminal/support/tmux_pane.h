// A real terminal for the terminal front end's tests and benchmark: a pane of a private tmux
// server (a socket in a folder of its own), running an interactive shell whose life is bounded, in
// which the test types commands and keys and whose screen it reads with its styles. The server and
// the programs in the pane inherit the test's environment (the sanitizers' options among it).
// Every wait is bounded; tmux_stop ends the server and removes the folder.
#pragma once

#include "tests/window/support/screen_reader.h"

#include <string>
#include <sys/types.h>
#include <vector>

struct TmuxPane {
    std::string folder; // the socket, the configuration, the files the shell writes
    std::string socket;
    int columns;
    int rows;
};

// Starts the server with one pane of `columns` by `rows` cells whose terminal is `term`, with
// `environment` ("NAME=value") added for the shell, and waits for the shell's prompt ("$ ").
bool tmux_start(TmuxPane& pane, int columns, int rows, const std::string& term = "tmux-256color",
                const std::vector<std::string>& environment = {});

// Ends the server, the shell and whatever runs in it, and removes the folder.
void tmux_stop(TmuxPane& pane);

// Sends keys by tmux's names ("Enter", "C-c", "F1", "M-x") or, with `literal`, as text.
bool tmux_keys(const TmuxPane& pane, const std::vector<std::string>& keys, bool literal = false);

// The pane as text, one line a row, trailing blanks kept; with `styles`, with the escape
// sequences of its colours and attributes.
std::string tmux_capture(const TmuxPane& pane, bool styles);

// A value of tmux's formats for the pane ("#{alternate_on}").
std::string tmux_format(const TmuxPane& pane, const std::string& format);

bool tmux_resize(TmuxPane& pane, int columns, int rows);

// Types `command` into the shell, in a subshell between "stty -g" into the files "before" and
// "after" of the pane's folder, its exit code into "code" once it has ended; clears the screen
// first.
bool tmux_run(const TmuxPane& pane, const std::string& command);

// A file the shell wrote into the pane's folder, without its last new line; empty when missing.
std::string tmux_file(const TmuxPane& pane, const std::string& name);

// The exit code of the command run last, once it has ended; -1 until then.
int tmux_exit_code(const TmuxPane& pane);

// The process of the command running in the shell's subshell, 0 when none.
pid_t tmux_program(const TmuxPane& pane);

// Copies everything the programs in the pane write to its terminal from now on into the file
// `name` of the pane's folder, which tmux_file reads.
bool tmux_log_output(const TmuxPane& pane, const std::string& name);

// The first escape sequence in `bytes` (a styled capture, or what a program wrote) that sets a
// colour: an SGR with a parameter of 30 to 38, 40 to 48, 90 to 97 or 100 to 107, or an OSC 4 that
// sets a palette entry. Empty when there is none; 39 and 49, the terminal's default colours, and
// the attributes (bold, reverse) set none.
std::string tmux_colour_sequence(const std::string& bytes);

// Whether `text` stands in a styled capture in one style; `reverse` tells whether that is reverse
// video.
bool tmux_text_reversed(const std::string& styled_capture, const std::string& text, bool* reverse);

// The pane's screen read as the game's: characters as the codes of their glyphs, colours as the
// text colours they stand for (the nearest of 256 of the default palette, the ANSI colours with
// bright ones as bold or 90 to 97, direct colours); a default colour reads as -1, a colour that
// stands for none as -2.
TextScreen tmux_screen(const std::string& styled_capture, int columns, int rows);
