// The standard streams of a front end that shows the game as text (a terminal, plain lines), and
// the one wait its loop sleeps in: until standard input has something, another thread or a signal
// wakes it, or a time passes. One thread (the front end's loop) reads, writes and waits; any
// thread, and a signal handler, may wake it. Each front end names the signals it takes, which are
// caught and handed to its loop as events: the requests to end (interrupt, terminate, hang-up; on
// Windows the console's Ctrl+C and close), the other signals that end a process without a fault
// (quit, the user signals, the alarm), and, with POSIX job control, the suspend key, the continue
// and the terminal's new size; the signals it does not name keep their default action. With POSIX
// the terminal's modes are taken when the streams are opened, so that they can be given back on
// every way out, a crash or a signal that ends the process included. No write waits without
// bound: once the end is under way, a standard output that takes no more is given up.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens the streams: makes the wake-up, takes the terminal's modes (when standard input is a
// terminal), lets writes to a closed stream fail instead of ending the process, and opens standard
// output once more for text_stream_write, as a pipe or terminal of its own that never blocks (the
// streams the process shares with its shell keep their modes). On Windows the streams are switched
// to binary, so that no byte is translated. False when the wake-up cannot be made.
bool text_stream_open();

// Whether standard input and standard output are both terminals.
bool text_stream_is_terminal();

// Whether text is read and written as UTF-8: the character set of the environment's locale (its
// character class only is taken), always on Windows.
bool text_stream_utf8();

// What ended a wait: standard input has bytes or has ended, and/or the loop was woken; with
// TEXT_STREAM_INPUT, TEXT_STREAM_GONE when standard input has hung up or failed and nothing more
// will come from it (a terminal whose line dropped).
inline constexpr uint32_t TEXT_STREAM_INPUT = 1;
inline constexpr uint32_t TEXT_STREAM_WOKEN = 2;
inline constexpr uint32_t TEXT_STREAM_GONE = 4;

// Sleeps until standard input has something to read (only when `input`), text_stream_wake is
// called, a signal is caught, or timeout_ms have passed (-1: no limit). Returns the bits of what
// happened, 0 when the time passed.
uint32_t text_stream_wait(bool input, int timeout_ms);

// Wakes the loop out of its wait, or out of the next one. Any thread; safe in a signal handler.
void text_stream_wake();

// Reads what standard input has, at most `size` bytes, once text_stream_wait has reported input:
// the number of bytes, 0 at the end of input (an error counts as the end), -1 when nothing came.
long text_stream_read(char* buffer, size_t size);

// Writes all of `bytes` to standard output, waiting for it to take more as long as it needs, until
// text_stream_end_writes: from then on a write gives up when standard output has taken nothing
// for a short while. False when it is gone or was given up (every later write is then false too).
bool text_stream_write(const char* bytes, size_t size);

// The end is under way: writes stop waiting for a standard output that takes no more. Any thread;
// safe in a signal handler. A signal that ends the game calls it itself.
void text_stream_end_writes();

// The signals a text front end may take, as events of its loop.
inline constexpr uint32_t TEXT_SIGNAL_END = 1;       // interrupt, terminate, hang-up
inline constexpr uint32_t TEXT_SIGNAL_SUSPEND = 2;   // the suspend key's signal, from elsewhere
inline constexpr uint32_t TEXT_SIGNAL_CONTINUED = 4; // continued after a stop
inline constexpr uint32_t TEXT_SIGNAL_RESIZED = 8;   // the terminal changed its size
// The other signals whose default action ends the process and that tell of no fault of its own:
// quit, the user signals, the alarm, power failure, input or output possible. With POSIX only.
inline constexpr uint32_t TEXT_SIGNAL_OTHER_END = 16;

// Catches the signals of `events` (TEXT_SIGNAL_* bits) from now on: each wakes the loop and is
// handed over by the next text_stream_take_signals; the others keep their default action. A
// signal to end (TEXT_SIGNAL_END, TEXT_SIGNAL_OTHER_END) also ends the writes' waits
// (text_stream_end_writes) and calls `end` in the handler (null for nothing; it must be safe
// there), so that the end begins even while the loop is held in a write to a standard output that
// takes no more. Call before anything else catches them (a terminal library leaves alone what is
// already caught).
void text_stream_catch_signals(uint32_t events, void (*end)());
uint32_t text_stream_take_signals();

// The terminal's size in cells, from standard output; false when it is no terminal.
bool text_stream_terminal_size(int* columns, int* rows);

// Stops the process as the terminal's suspend key would, with its process group (the shell takes
// the terminal back), and returns once it is continued. On the main thread.
void text_stream_suspend();

// From now on a crash (a segmentation fault, a bus error, an illegal instruction, an abort, an
// arithmetic fault sent from outside), and every other signal whose default action ends the
// process and that is not taken as an event (the trap, a bad system call, the CPU time or file
// size limit, the timers of profilers, the real-time signals), first writes `bytes` to standard
// output and gives the terminal back the modes it had when the streams were opened, then goes on
// as it would have gone without. `bytes` is copied (at most 256 bytes are kept). On Windows it does
// nothing.
void text_stream_restore_on_crash(const char* bytes, size_t size);

// Does now what a crash would do before going on: writes the bytes given to
// text_stream_restore_on_crash, giving up after a short while when standard output takes no more,
// and gives the terminal back its modes. Safe on any thread, in a signal handler too; the way out
// when the front end's own loop cannot give the terminal back.
void text_stream_restore_now();
