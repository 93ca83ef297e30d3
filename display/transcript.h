// The transcript: the game's text written to a file as the plain text front end writes it to
// standard output (display/wait_lines.h), with any front end, so that a player can keep or share
// a play. The file is flushed at every wait for the player, so that a crash loses at most the
// screen of the last one. The same text can go to a reader that the platform gives (a page's
// log for assistive technology), with a file or without one.
//
// The plain text front end hands the transcript what it writes. With the other front ends the
// transcript follows the screens itself: at each wait for the player, and wherever the program
// takes a key at a screen (rt_key_taken: a key typed before the wait was told ends it before
// anyone is told), it reads the display page on the program thread, where the page is complete,
// and writes the lines the screen adds; so every screen the player was shown before a key was
// taken is written, once. A message box writes its lines to the file before it is shown (a
// reader's page shows the box as a dialog, which assistive technology reads itself). The command
// prompt is written once a command (at its first wait or key, not at each key typed into it),
// and the command once it is given: the commands are those the editor took an Enter for, so
// that an Enter the prompt's drain or the end's drain discarded is no command.
#pragma once

#include <cstddef>
#include <string>

// Creates (or empties) the file at `path`. False, with errno set, when it cannot.
bool transcript_open(const char* path);

// Where the transcript's text goes besides the file: called with each piece of it, in order, on
// the thread that writes it (the program thread, a box's thread), never at once from two.
using TranscriptReader = void (*)(const char* text, size_t size);

// Gives the transcript's text to `reader` too (null: to no reader), but for the message boxes'
// lines: a reader's window system shows a box as a dialog of its own. Call before the threads
// start.
void transcript_set_reader(TranscriptReader reader);

// Gives `reader` the game's status (null: to no reader): a short text that changes without a wait
// for the player and stands apart from the transcript, such as the time left. Call before the
// threads start.
void transcript_set_status_reader(TranscriptReader reader);

// The game's status is now `text`: given to the status reader when it differs from the last;
// nothing without one. Program thread.
void transcript_status(const std::string& text);

// Whether a transcript is being written: to a file or to a reader.
bool transcript_on();

// Appends `text` to the transcript (the file, flushed, and the reader); nothing without one. Any
// thread.
void transcript_write(const std::string& text);

// The transcript follows the screens and the message boxes itself, its text in
// UTF-8 when `utf8`. Call once the front end has set its message box and the reader is set,
// before the threads start; nothing without a transcript.
void transcript_follow_waits(bool utf8);

// The player has given a command at the prompt (Enter): the prompt's line as it stands (the
// screen's last line that is not blank) is written before the next wait's lines, unless they
// have it. Program thread; nothing unless the transcript follows the waits.
void transcript_command_given();
