// The screen as lines of text: the rows of a cell frame, and which of them the plain front end
// writes when the game waits.
#pragma once

#include <string>
#include <vector>

struct DisplayFrame;

// Each row of a cell frame as text, trailing blanks removed: the Unicode characters of its glyphs
// in UTF-8 when `utf8`, else their ASCII stand-ins (display/cell_text.h).
std::vector<std::string> plain_frame_rows(const DisplayFrame& frame, bool utf8);

// The lines to write for the screen `rows` after the screen `last` (empty before the first one),
// each ending in a new line: every non-blank row, from the top, that did not stand anywhere in
// `last` (the rows move up and down between turn screens, so texts are compared, not places, and
// a row that stands twice is new the second time), preceded by one empty line when the screen was
// `cleared` since `last` was written and `last` is not empty. Nothing when no row is new.
std::string plain_screen_lines(const std::vector<std::string>& rows,
                               const std::vector<std::string>& last, bool cleared);
