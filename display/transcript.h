// The transcript: the game's text written to a file as the plain text front end writes it to
// standard output (display/wait_lines.h), with any front end, so that a player can keep or share
// a play. The file is flushed at every wait for the player, so that a crash loses at most the
// screen of the last one.
//
// The plain text front end hands the transcript what it writes. With the other front ends the
// transcript follows the waits itself: at each wait for the player it reads the display page on
// the program thread, where the page is complete, and writes the lines the wait adds; a message
// box writes its lines before it is shown. The command prompt is written once a command (at its
// start, not at each key typed into it).
#pragma once

#include <string>

// Creates (or empties) the file at `path`. False, with errno set, when it cannot.
bool transcript_open(const char* path);

// Whether a transcript is being written.
bool transcript_on();

// Appends `text` to the transcript and flushes it; nothing without one. Any thread.
void transcript_write(const std::string& text);

// The transcript follows the waits for the player and the message boxes itself, its text in
// UTF-8 when `utf8`. Call once the front end has set its message box, before the threads start;
// nothing without a transcript.
void transcript_follow_waits(bool utf8);
