// The screen as lines of text, for whoever writes what a player would read where the game waits
// for the player: the plain text front end, the transcript, the page's live region. The rows of
// the screen are joined into the lines the game printed (a row that continues a wrapped line
// follows the row above it, screen/images.h), each read as its words, without the drawings beside
// them, and a wait adds the lines that are new since the screen written last.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DisplayFrame;

// The screen's lines as a reader gets them, top to bottom: rows joined where their marks say that
// they continue the line above, each line read as its words (wait_lines_words); the characters of
// the glyphs in UTF-8 when `utf8`, else their ASCII stand-ins (display/cell_text.h). A row that
// continues a line whose head is no longer on the screen (it scrolled away) starts a line of its
// own; when `tails` is given, it receives the indexes of those lines.
struct ScreenCells {
    const uint8_t* cells;     // width * height cells, character then attribute, row-major
    const uint8_t* row_marks; // height marks
    int32_t width;
    int32_t height;
};
std::vector<std::string> wait_lines_of_cells(const ScreenCells& screen, bool utf8,
                                             std::vector<size_t>* tails = nullptr);

// A line as a reader gets it: its words, joined by one blank. A drawing is left out: any group of
// characters between blanks that has no letter and no digit, wherever it stands, except the
// prompt's ">" at the start of the line; punctuation joined to a word stays with it. So the rows
// of the banner read "Empty Streets" and "Written by", the compass's row its letters.
std::string wait_lines_words(const std::string& line);

// The same for a cell frame.
std::vector<std::string> wait_lines_of_frame(const DisplayFrame& frame, bool utf8,
                                             std::vector<size_t>* tails = nullptr);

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
// are left out, except the screen's last line that is not blank: the newest text, such as the
// prompt. A line listed in `tails` (the rest of a line whose head scrolled away) is left out where
// it ends a longer line of the screen written last: that line was written whole. Nothing when no
// line is new.
std::string wait_lines_new(WrittenLines& written, const std::vector<std::string>& lines,
                           uint32_t clears, const std::vector<size_t>& tails = {});

// A message box as lines: its caption, its text, and its buttons ("[OK]", or "[Yes] [No]" for
// MESSAGE_BOX_YES_NO, platform/message_box.h).
std::string wait_lines_of_box(const std::string& caption, const std::string& text, int buttons);
