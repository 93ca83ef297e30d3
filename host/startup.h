// The runtime's skeleton: start-up, the four threads, the end operation and the orderly end.
//
// Threads: the main thread runs rt_main and then the front end's loop; the program thread runs
// the game's main routine, one statement after another; the display thread composes frames and
// performs the shutdown; the event-timer thread polls interval timers (none are ever armed).
// They share only the flags of runtime/flags.h.
#pragma once

#include "runtime/command_line.h"
#include "runtime/flags.h"
#include "runtime/statements.h"

struct DynString;

using ProgramRoutine = void (*)();

// The runtime's start routine, in host/main_thread.cpp (so that what runs without a front end, the
// tests, links without them). Takes the program's own options off the command line
// (host/options.h: --help and --version, or a bad option, end here with the exit code to return),
// chooses the front end, sets up every subsystem in order, starts the program thread on `routine`
// (game_main in the game), the event-timer thread and the display thread, then runs the front
// end's loop on the calling thread (the window's event loop, the terminal's or plain text's
// loop). The process ends inside the display thread.
int rt_main(int argc, char** argv, ProgramRoutine routine);

// The start-up before the threads: the working directory, the fonts and image table, variable
// storage, LowMemory and the low-memory strings, the command line, the time base, the keyboard,
// the palettes and glyphs and text screen 0, 80 by 25. Tests that need no threads start here.
void rt_set_up(int argc, char** argv);

// rt_main without its last step: everything up to and including the start of the threads. The
// window-less tests run the real threads through this and drive keys themselves.
void rt_start(int argc, char** argv, ProgramRoutine routine);

// The end operation: "Press any key to continue" on the last row, a new key, then the orderly end
// of the process. Never returns.
[[noreturn]] void rt_end();

// The window system's display went away (with X11, an I/O error on any of its connections), on
// whichever thread noticed: the game ends in order, by the path a close request takes, with exit
// code 1 and one line on standard error that says so. On the display thread it runs the shutdown
// itself; on the program thread it asks for the end and parks the thread as the shutdown expects;
// on the main thread it asks for the end and parks the thread for good; on any other thread (the
// fault thread's box) it asks for the end, and ends the process itself (the line, exit code 1)
// should the shutdown not have ended it within two seconds. Never returns.
[[noreturn]] void rt_display_lost();

void event_timer_thread();
