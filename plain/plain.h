// The plain text front end: the game as lines of text on standard output, and the player's answers
// as lines on standard input, with no window, no terminal control and no escape sequence; for
// screen readers and braille displays, pipes and scripts.
//
// The front end writes only when the game waits for the player (runtime/flags.h: a key wait, the
// command prompt, a message box): then it writes the screen as the display thread composed it,
// each non-blank row that did not stand anywhere in the screen it wrote last, trailing blanks
// removed, with one empty line before them where the screen was cleared; and it reads one line.
// At the prompt the line's characters become keys (as many as fit the row), then Enter; at a key
// wait any line is the key (Enter); at a box a line that begins with y or Y answers Yes, any other
// No (an OK box takes any line). Lines are read only while the game waits, so that none typed
// ahead is lost to the game's discarding of keys. The clock runs while a line is awaited: a wait
// that the game leaves on its own (the time running out at the prompt) is followed by the next.
// The end of input is the orderly end (at a box: No, or OK), and so are interrupt, terminate and
// hang-up, even while standard output takes no more (a reader that stopped reading: the writes
// give up). Every other signal has its default action: the suspend key stops the game, the shell
// taking the terminal, and fg resumes it.
#pragma once

// Sets up what the runtime's threads must find before they start: cell frames, a keyboard that
// reads no system key state, the waits for the player, the message box and the end handed to
// the loop. False, with a line on standard error, when the streams cannot be opened.
bool plain_prepare();

// The front end's loop on the main thread. Does not return: the process ends in the display
// thread, or in a critical error.
[[noreturn]] void plain_run();
