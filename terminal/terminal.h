// The terminal front end: the game full-screen in a terminal (80 by 25 cells at its top left),
// for a player over SSH or without a display. It draws the cell frames the display thread
// composes with the terminal's own capabilities (ncurses: its terminfo entry, colours, keypad,
// resize, and writing only what changed), and turns the keys the terminal sends into the keys of
// the keyboard. Its loop on the main thread is the only thread that touches the terminal; on
// every way out (the end, Break, a critical error, a signal, a crash) the terminal is left as it
// was found, even when it takes no more output (a frozen link): the end does not wait for it.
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
