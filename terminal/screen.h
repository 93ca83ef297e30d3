// What the terminal shows: the cell frames at its top left in the nearest colours it has, the
// text cursor, the message of a terminal too small for the screen, and the message box over the
// screen. Drawing goes through the terminal library, which sends only what changed.
//
// A terminal with one row fewer than the screen (80 by 24 for 80 by 25) leaves out one row: the
// lowest blank row (blank glyphs on one background) that the shown cursor is not on, else the top
// row that the cursor is not on. Row 25 is blank while the game plays, so the terminal shows rows 1
// to 24 and the print window scrolls as it does; the end line on row 25 takes the place of a blank
// row above it, and the text above stays where it was. The rows below the one left out move up
// one, the cursor with them, and the box is centred on the rows shown.
//
// With NO_COLOR set and not empty, the terminal keeps its own colours: no colour is started or
// sent, bright text (colours 8 to 15) shows bold, the box in reverse video with its focused button
// in normal video, as on a terminal that has no colours.
#pragma once

#include <string>

struct DisplayFrame;
struct FrontEndBox;

// Takes the terminal on standard input and output through the library: its description, the
// alternate screen, raw keys (Ctrl+C, Ctrl+Z, Ctrl+S and Ctrl+Q come as keys: no signals, no flow
// control), the keypad's sequences with a short Esc delay. Learns what the terminal can show: its
// colours (direct colour where its description offers it, else the nearest of 256, else the 16 or
// 8 ANSI colours; none with NO_COLOR), whether it takes UTF-8, whether it can shape the cursor.
// False when the terminal's description is not known.
bool terminal_screen_take();

// Gives the terminal back as it was found: modes, cursor, colours, the alternate screen left.
void terminal_screen_give_back();

// Takes the terminal again after it was given back (a suspend) or after a stop: its modes now,
// the screen at the next show.
void terminal_screen_take_again();

// The bytes that leave the terminal's screen as it was found without the library (for a crash):
// attributes and colours reset, the cursor's shape and visibility normal, the keypad in its usual
// mode, the alternate screen left.
std::string terminal_screen_restore_bytes();

// Follows the terminal's size and reports it in cells.
void terminal_screen_follow_size(int* columns, int* rows);

// Sends what changed to the terminal.
void terminal_screen_show();

// Draws `frame`: the cells that changed since the last drawing (every cell after
// terminal_screen_invalidate, or when the row left out changes), blinking ones in the frame's
// blink phase, and the cursor.
void terminal_draw_frame(const DisplayFrame& frame);

// The whole screen is drawn again with the next frame (after a resize, a resume, a box).
void terminal_screen_invalidate();

// A terminal of `columns` by `rows` cells, smaller than the `width` by `height` the screen
// needs: a short message that names both sizes, in place of the screen.
void terminal_draw_too_small(int columns, int rows, int width, int height);

// The box over the screen of `width` by `height` cells: its caption as the title, its text, and
// its buttons with the one of number `focused` (0 the first) marked.
void terminal_draw_box(const FrontEndBox& box, int focused, int width, int height);
