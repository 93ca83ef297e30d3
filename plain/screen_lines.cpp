/*
 * Renders a cell frame as text rows and picks which rows to write. plain_frame_rows gives one
 * trimmed string per frame row. plain_screen_lines compares those rows by text against the rows
 * written last and returns only the new ones.
 */
#include "plain/screen_lines.h"

#include "display/cell_text.h"
#include "display/frames.h"

#include <map>

std::vector<std::string> plain_frame_rows(const DisplayFrame& frame, bool utf8) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < frame.height; ++y) {
        std::string row;
        for (int32_t x = 0; x < frame.width; ++x) {
            // Each cell takes two bytes, and its glyph code is the first.
            uint8_t code = frame.cells[(size_t(y) * size_t(frame.width) + size_t(x)) * 2];
            if (!utf8) {
                row += cell_text_stand_in(code);
                continue;
            }
            char bytes[4];
            row.append(bytes, size_t(cell_text_utf8(cell_text_character(code), bytes)));
        }
        // A row of only spaces becomes empty and is then skipped when lines are chosen.
        size_t end = row.find_last_not_of(' ');
        row.resize(end == std::string::npos ? 0 : end + 1);
        rows.push_back(row);
    }
    return rows;
}

std::string plain_screen_lines(const std::vector<std::string>& rows,
                               const std::vector<std::string>& last, bool cleared) {
    // Counts how often each text stood in `last`: with "A" there once, rows "A","A" use up that
    // count, so only the second is written.
    std::map<std::string, int> standing;
    for (const std::string& row : last) ++standing[row];
    std::string lines;
    for (const std::string& row : rows) {
        if (row.empty()) continue;
        auto stood = standing.find(row);
        if (stood != standing.end() && stood->second > 0) {
            --stood->second;
            continue;
        }
        lines += row + "\n";
    }
    // The blank separator appears only when there is something to write and a previous screen
    // exists.
    if (!lines.empty() && cleared && !last.empty()) lines = std::string(1, '\n') + lines;
    return lines;
}
