// The screen as lines of text, for whoever writes what a player would read where the game waits
// for the player: the plain text front end, the transcript, a screen reader's text. The rows of
// the screen are joined into the lines the game printed (a row that continues a wrapped line
// follows the row above it, screen/images.h), and a wait adds the lines that are new since the
// screen written last.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DisplayFrame;

// The screen's lines as text, top to bottom: rows joined where their marks say that they continue
// the line above, trailing blanks removed; the characters of the glyphs in UTF-8 when `utf8`, else
// their ASCII stand-ins (display/cell_text.h).
struct ScreenCells {
    const uint8_t* cells;     // width * height cells, character then attribute, row-major
    const uint8_t* row_marks; // height marks
    int32_t width;
    int32_t height;
};
std::vector<std::string> wait_lines_of_cells(const ScreenCells& screen, bool utf8);

// The same for a cell frame.
std::vector<std::string> wait_lines_of_frame(const DisplayFrame& frame, bool utf8);

// What was written last: its lines and the clears of the screen it came from.
struct WrittenLines {
    std::vector<std::string> lines;
    uint32_t clears;
    bool any; // something has been written
};

// The text a wait adds for the screen `lines`, whose screen has been cleared `clears` times in
// all, after `written`, which it then becomes: every line that did not stand anywhere in the
// screen written last (lines move up and down between the game's turns, so texts are compared,
// not places, and a line that stands twice is new the second time), each ending in a new line,
// preceded by one empty line when the screen was cleared since. Lines with no letter and no digit
// (drawings, rules) are left out, except the screen's last line that is not blank: the newest
// text, such as the prompt. Nothing when no line is new.
std::string wait_lines_new(WrittenLines& written, const std::vector<std::string>& lines,
                           uint32_t clears);

// A message box as lines: its caption, its text, and its buttons ("[OK]", or "[Yes] [No]" for
// MESSAGE_BOX_YES_NO, platform/message_box.h).
std::string wait_lines_of_box(const std::string& caption, const std::string& text, int buttons);
