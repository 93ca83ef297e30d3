/*
 * Turns a screen of character cells into the lines a reader gets, and works out which of them a
 * wait adds. wait_lines_of_cells joins each row to the line above as its row mark says, then
 * reduces every line to its words through wait_lines_words; wait_lines_of_frame only repacks a
 * frame's fields for it. wait_lines_new compares those lines by text with the WrittenLines of the
 * previous call and then replaces that record, so it must be called once per screen, in order.
 */
#include "display/wait_lines.h"

#include "display/cell_text.h"
#include "display/frame_ring.h"
#include "platform/message_box.h"
#include "screen/images.h"

#include <algorithm>
#include <map>

namespace {

// Letters and digits of the glyphs: ASCII's, and the accented letters of the code page.
bool is_letter_or_digit(char c) {
    // Only the ASCII ranges are tested here; the lead bytes of UTF-8 sequences are tested by
    // has_letter_or_digit.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// In UTF-8 the accented letters of the code page begin with bytes 0xC3 to 0xC5.
bool has_letter_or_digit(const std::string& line) {
    // Iterating as unsigned char lets a byte compare against 0xC3 to 0xC5; a lone continuation
    // byte never counts.
    for (unsigned char c : line)
        if (is_letter_or_digit(char(c)) || (c >= 0xC3 && c <= 0xC5)) return true;
    return false;
}

} // namespace

std::vector<std::string> wait_lines_of_cells(const ScreenCells& screen, bool utf8,
                                             std::vector<size_t>* tails) {
    std::vector<std::string> lines;
    if (tails != nullptr) tails->clear();
    for (int32_t y = 0; y < screen.height; ++y) {
        std::string row;
        for (int32_t x = 0; x < screen.width; ++x) {
            // Each cell takes two bytes, character then attribute, so the character of (x, y) is
            // at (y * width + x) * 2: with width 80, cell (3, 1) is byte 166.
            uint8_t code = screen.cells[(size_t(y) * size_t(screen.width) + size_t(x)) * 2];
            if (!utf8) {
                row += cell_text_stand_in(code);
                continue;
            }
            char bytes[4];
            row.append(bytes, size_t(cell_text_utf8(cell_text_character(code), bytes)));
        }
        uint8_t mark = screen.row_marks[y];
        // At y == 0 the list is still empty, so a continuation there would have no lines.back();
        // the row becomes a line head, and lines.size() is the index it is about to get.
        if (mark != ROW_BEGINS_LINE && (y == 0 || mark == ROW_CONTINUES_GONE)) {
            if (tails != nullptr) tails->push_back(lines.size());
            mark = ROW_BEGINS_LINE; // the line it continued is not on the screen
        }
        // A wrapped row is appended directly and a broken row with one blank between, so the
        // joined text reads as one line.
        if (mark == ROW_CONTINUES_WRAPPED) {
            lines.back() += row; // the row above is whole: its last blanks were printed
        } else if (mark == ROW_CONTINUES_BROKEN) {
            lines.back() += ' ' + row;
        } else {
            lines.push_back(row);
        }
    }
    // Words are taken only after joining, so a word split across two rows is whole when it is
    // tested for letters.
    for (std::string& line : lines) line = wait_lines_words(line);
    return lines;
}

std::string wait_lines_words(const std::string& line) {
    std::string words;
    for (size_t at = line.find_first_not_of(' '); at != std::string::npos;) {
        size_t end = line.find(' ', at);
        std::string group = line.substr(at, end == std::string::npos ? end : end - at);
        // The ">" is kept only as the line's first group: "> look" stays "> look", while "a > b"
        // becomes "a b".
        bool prompt = words.empty() && at == line.find_first_not_of(' ') && group == ">";
        if (prompt || has_letter_or_digit(group)) words += (words.empty() ? "" : " ") + group;
        at = end == std::string::npos ? end : line.find_first_not_of(' ', end);
    }
    return words;
}

std::vector<std::string> wait_lines_of_frame(const DisplayFrame& frame, bool utf8,
                                             std::vector<size_t>* tails) {
    return wait_lines_of_cells({frame.cells, frame.row_marks, frame.width, frame.height}, utf8,
                               tails);
}

// Whether `tail` ends a longer line of `lines`.
bool ends_a_line(const std::string& tail, const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (line.size() > tail.size() && line.ends_with(tail)) return true;
    return false;
}

std::string wait_lines_new(WrittenLines& written, const std::vector<std::string>& lines,
                           uint32_t clears, const std::vector<size_t>& tails) {
    // newest ends up one past the last non-empty line; that line is written even without letters,
    // such as a bare ">".
    size_t newest = lines.size();
    while (newest > 0 && lines[newest - 1].empty()) --newest;
    std::map<std::string, int> standing;
    // Each earlier copy of a text covers one copy on this screen, so a line now standing twice but
    // once before is new the second time.
    for (const std::string& line : written.lines) ++standing[line];
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty()) continue;
        auto stood = standing.find(line);
        if (stood != standing.end() && stood->second > 0) {
            --stood->second;
            continue;
        }
        bool tail = std::find(tails.begin(), tails.end(), i) != tails.end();
        if (tail && ends_a_line(line, written.lines)) continue;
        if (i + 1 == newest || has_letter_or_digit(line)) text += line + "\n";
    }
    bool cleared = clears != written.clears;
    // One empty line separates a cleared screen, and only after earlier text and when something is
    // added now.
    if (!text.empty() && cleared && written.any) text = std::string(1, '\n') + text;
    // The whole screen is recorded, with the lines that were left out, so the next call compares
    // against all of it.
    written.lines = lines;
    written.clears = clears;
    written.any = written.any || !text.empty();
    return text;
}

std::string wait_lines_of_box(const std::string& caption, const std::string& text, int buttons) {
    std::string lines = caption + "\n" + text + "\n";
    // Any value other than MESSAGE_BOX_YES_NO gets the single [OK].
    return lines + (buttons == MESSAGE_BOX_YES_NO ? "[Yes] [No]\n" : "[OK]\n");
}
