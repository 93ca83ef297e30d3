// The terminal front end: the game full-screen in a terminal (80 by 25 cells at its top left),
// for a player over SSH or without a display. A terminal of 24 rows shows 24 of the 25, leaving
// out a blank row (terminal/screen.h); a smaller one shows the size it needs and holds the game.
// It draws the cell frames the display thread composes with the terminal's own capabilities
// (ncurses: its terminfo entry, colours, keypad, resize, and writing only what changed), in the
// terminal's own colours with no colour sent at all when NO_COLOR is set and not empty, and turns
// the keys the terminal sends into the keys of the keyboard. Its loop on the main thread is the
// only thread that touches the terminal; on every way out (the end, Break, a critical error, a
// signal, a crash) the terminal's modes are given back as they were found, even when it takes no
// more output (a frozen link): the end does not wait for it.
#pragma once

// Null where the terminal front end can play, else one line that says why it cannot (on a system
// without it).
const char* terminal_unavailable();

// Takes the terminal on standard input and output, before the threads start, and sets up what
// they must find: cell frames, a keyboard that reads no system key state, the message box and the
// end handed to the loop. False, with one line on standard error, when there is no terminal it
// can use.
bool terminal_prepare();

// The front end's loop on the main thread. Does not return: the process ends in the display
// thread, or in a critical error.
[[noreturn]] void terminal_run();
