// The lines a wait for the player adds: the screen's rows joined into the lines the game printed,
// and which of them are new since the screen written last.
#include "display/wait_lines.h"
#include "platform/message_box.h"
#include "screen/images.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// A screen `width` columns wide made of `rows`, each padded with blanks, and their marks.
struct TestScreen {
    // Two bytes per cell, row after row: the character, then its attribute, so a row takes width *
    // 2 bytes.
    std::vector<uint8_t> cells;
    // One mark per row, telling whether the row begins a line or how it carries on the line of the
    // row above.
    std::vector<uint8_t> marks;
    int32_t width;

    // The height is the number of marks. The pointers stay good only while this TestScreen lives
    // and its vectors are not changed.
    ScreenCells view() const { return {cells.data(), marks.data(), width, int32_t(marks.size())}; }
};

// Each row's text must fit in `width` bytes. Blanks fill out the rest, so "ahead:" at width 10
// gets four blanks.
TestScreen screen_of(int32_t width, const std::vector<std::pair<std::string, uint8_t>>& rows) {
    TestScreen screen{{}, {}, width};
    for (const auto& [text, mark] : rows) {
        std::string row = text + std::string(size_t(width) - text.size(), ' ');
        for (char c : row) {
            screen.cells.push_back(uint8_t(c));
            // Every cell gets the same attribute, so rows differ only in their characters and
            // marks.
            screen.cells.push_back(0x07);
        }
        screen.marks.push_back(mark);
    }
    return screen;
}

TEST(WaitLines, RowsJoinIntoTheLinesThatWerePrinted) {
    TestScreen screen = screen_of(10, {
                                          {"a man in a", ROW_BEGINS_LINE},
                                          {" gray suit", ROW_CONTINUES_WRAPPED},
                                          {"ahead:", ROW_CONTINUES_WRAPPED},
                                          {"", ROW_BEGINS_LINE},
                                          {"you see a", ROW_BEGINS_LINE},
                                          {"house", ROW_CONTINUES_BROKEN},
                                          {"score 5 ", ROW_BEGINS_LINE},
                                      });
    // Wrapped rows join with nothing between ("suit" + "ahead:" gives "suitahead:"), a broken row
    // ends up one blank after the row above, trailing blanks go ("score 5 " reads "score 5"), and
    // an empty row stays an empty line.
    EXPECT_EQ(wait_lines_of_cells(screen.view(), false),
              (Lines{"a man in a gray suitahead:", "", "you see a house", "score 5"}));

    TestScreen first = screen_of(4, {{"gray", ROW_CONTINUES_WRAPPED}, {"x", ROW_BEGINS_LINE}});
    EXPECT_EQ(wait_lines_of_cells(first.view(), false), (Lines{"gray", "x"}))
        << "a first row has no row above to continue";

    // With the flag set, each of the two cell bytes comes out as a UTF-8 sequence; without it,
    // each comes out as one ASCII character.
    TestScreen glyphs = screen_of(3, {{"\x82\xC4", ROW_BEGINS_LINE}});
    EXPECT_EQ(wait_lines_of_cells(glyphs.view(), true), (Lines{"\xC3\xA9\xE2\x94\x80"}));
    EXPECT_EQ(wait_lines_of_cells(glyphs.view(), false), (Lines{"e-"}));
}

// A reader gets a row's words: the drawings beside them left out wherever they stand.
TEST(WaitLines, ARowReadsAsItsWords) {
    // Runs of blanks shrink to one, runs of drawing signs such as "/", "=|=|=|", "--" and "**"
    // drop out, a ">" stays only at the row's start, and words with signs attached, like "(N)orth"
    // or "10:0-.133", stay whole.
    const std::pair<const char*, const char*> rows[] = {
        {"  /        \\        10:0-.133        /        \\", "10:0-.133"},
        {"=|=|=|  |          Written by          =|=|=|  |", "Written by"},
        {" /__________\\     Empty Streets    /__________\\", "Empty Streets"},
        {"*-------*   + E *--------*", "E"},
        {"   > LOOK", "> LOOK"},
        {">", ">"},
        {"a > b", "a b"},
        {"Hello,   world. (N)orth --", "Hello, world. (N)orth"},
        {"  ** ~~ ", ""},
        {"\xC3\xA9t\xC3\xA9 \xE2\x94\x80\xE2\x94\x80", "\xC3\xA9t\xC3\xA9"},
    };
    for (const auto& [row, words] : rows) EXPECT_EQ(wait_lines_words(row), words) << row;
}

// The rest of a line whose head scrolled out of the print window starts a line of its own, never
// joined to the row above the window, and is not written again where the whole line was.
TEST(WaitLines, TheRestOfALineWhoseHeadScrolledAwayIsWrittenOnce) {
    // The middle row's line began above the print window; only its rest is on screen.
    TestScreen screen = screen_of(12, {
                                          {"BANNER", ROW_BEGINS_LINE},
                                          {"suit ahead", ROW_CONTINUES_GONE},
                                          {"more", ROW_BEGINS_LINE},
                                      });
    std::vector<size_t> tails;
    Lines lines = wait_lines_of_cells(screen.view(), false, &tails);
    EXPECT_EQ(lines, (Lines{"BANNER", "suit ahead", "more"}));
    EXPECT_EQ(tails, (std::vector<size_t>{1}));

    // "suit ahead" is the end of a line already written, so it is not new; only "more" is.
    WrittenLines whole = {{"BANNER", "a man in a gray suit ahead"}, 1, true};
    EXPECT_EQ(wait_lines_new(whole, lines, 1, tails), "more\n") << "written whole before";
    WrittenLines never = {{"BANNER"}, 1, true};
    EXPECT_EQ(wait_lines_new(never, lines, 1, tails), "suit ahead\nmore\n")
        << "its head was never written: the rest is all there is";
}

TEST(WaitLines, AWaitAddsTheLinesThatDidNotStandInTheScreenWrittenLast) {
    struct LinesCase {
        const char* what;
        Lines last;
        Lines lines;
        bool cleared;
        std::string text;
    };
    const LinesCase cases[] = {
        {"the first screen: every line with text, no empty line before it",
         {},
         {"", "a", "", "b"},
         true,
         "a\nb\n"},
        {"the same screen: nothing", {"a", "b"}, {"a", "", "b"}, false, ""},
        {"lines moved up: nothing", {"", "a", "b"}, {"a", "b", ""}, false, ""},
        {"a changed line alone",
         {"a", "time 9:59", "b"},
         {"a", "time 9:58", "b"},
         false,
         "time 9:58\n"},
        {"a cleared screen: an empty line before its new lines",
         {"banner", "moves 1"},
         {"banner", "moves 2"},
         true,
         "\nmoves 2\n"},
        {"cleared, nothing new: nothing at all", {"help"}, {"help"}, true, ""},
        {"a line that stands twice is new the second time",
         {"x", "y"},
         {"x", "x", "y"},
         false,
         "x\n"},
        {"leading blanks stay", {"z"}, {"   > A", "z"}, false, "   > A\n"},
        {"drawings and rules are left out",
         {"z"},
         {" /__\\ ", "*----*", "a + E b", "z"},
         false,
         "a + E b\n"},
        {"but not the newest line, the prompt", {"z"}, {"z", ">", "", ""}, false, ">\n"},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The last field is true only when a screen was written before, which makes the first case
        // start with it false.
        WrittenLines written = {c.last, 1, !c.last.empty()};
        // The test passes 2 for a cleared screen and 1 otherwise, against the 1 stored in
        // `written`. A cleared screen with new lines gets a leading empty line, as in "\nmoves
        // 2\n".
        EXPECT_EQ(wait_lines_new(written, c.lines, c.cleared ? 2 : 1), c.text);
        // Every case, new text or not, leaves the given lines as the ones written last.
        EXPECT_EQ(written.lines, c.lines) << "the screen becomes the one written last";
    }
}

TEST(WaitLines, ABoxIsItsCaptionItsTextAndItsButtons) {
    // The caption, the text, then every button in brackets on one line.
    EXPECT_EQ(wait_lines_of_box("Error", "Out of memory", MESSAGE_BOX_YES_NO),
              "Error\nOut of memory\n[Yes] [No]\n");
    EXPECT_EQ(wait_lines_of_box("Note", "Saved", MESSAGE_BOX_OK), "Note\nSaved\n[OK]\n");
}

} // namespace
