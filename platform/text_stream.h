// The standard streams of a front end that shows the game as text (a terminal, plain lines), and
// the one wait its loop sleeps in: until standard input has something, another thread or a signal
// wakes it, or a time passes. One thread (the front end's loop) reads, writes and waits; any
// thread, and a signal handler, may wake it. The signals that concern such a front end are caught
// and handed to the loop as events: the requests to end (interrupt, terminate, hang-up; on Windows
// the console's Ctrl+C and close) and, with POSIX job control, the suspend key, the continue and
// the terminal's new size. With POSIX the terminal's modes are taken when the streams are opened,
// so that they can be given back on every way out, a crash included.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens the streams: makes the wake-up, takes the terminal's modes (when standard input is a
// terminal) and lets writes to a closed stream fail instead of ending the process. On Windows the
// streams are switched to binary, so that no byte is translated. False when the wake-up cannot be
// made.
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

// Writes all of `bytes` to standard output; false when it is gone.
bool text_stream_write(const char* bytes, size_t size);

// The signals a text front end handles, as events of its loop.
inline constexpr uint32_t TEXT_SIGNAL_END = 1;       // interrupt, terminate, hang-up
inline constexpr uint32_t TEXT_SIGNAL_SUSPEND = 2;   // the suspend key's signal, from elsewhere
inline constexpr uint32_t TEXT_SIGNAL_CONTINUED = 4; // continued after a stop
inline constexpr uint32_t TEXT_SIGNAL_RESIZED = 8;   // the terminal changed its size

// Catches the signals above from now on: each wakes the loop and is handed over by the next
// text_stream_take_signals. Call before anything else catches them (a terminal library leaves
// alone what is already caught).
void text_stream_catch_signals();
uint32_t text_stream_take_signals();

// The terminal's size in cells, from standard output; false when it is no terminal.
bool text_stream_terminal_size(int* columns, int* rows);

// Stops the process as the terminal's suspend key would, with its process group (the shell takes
// the terminal back), and returns once it is continued. On the main thread.
void text_stream_suspend();

// From now on a crash (a segmentation fault, a bus error, an illegal instruction, an abort) first
// writes `bytes` to standard output and gives the terminal back the modes it had when the streams
// were opened, then goes on as it would have gone without. `bytes` is copied (at most 256 bytes are
// kept). On Windows it does nothing.
void text_stream_restore_on_crash(const char* bytes, size_t size);

// Does now what a crash would do before going on: writes the bytes given to
// text_stream_restore_on_crash and gives the terminal back its modes. Safe on any thread, in a
// signal handler too; the way out when the front end's own loop cannot give the terminal back.
void text_stream_restore_now();
