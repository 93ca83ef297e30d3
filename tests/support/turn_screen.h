// The turn screen as the game draws it, built from the game's texts and its map: two blank rows,
// the banner and its notice, the compass of the location's exits, the hint, the move counter, the
// description and the prompt. The tests without a window read it from the pages, the window
// tests from the window, on Linux and under wine.
#pragma once

#include "game/texts.h"
#include "game/world.h"

#include <array>
#include <string>
#include <vector>

inline constexpr int row_width = 80;

// The rows a text takes when printed from column 1: 80 characters a row, trailing blanks removed.
inline std::vector<std::string> printed_rows(const TextBlock& block) {
    std::vector<std::string> rows;
    for (int i = 0; i < block.count; ++i) {
        std::string line = block.lines[i];
        for (size_t at = 0; at == 0 || at < line.size(); at += row_width) {
            std::string row = line.substr(at, row_width);
            rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
        }
    }
    return rows;
}

// The compass of a location from its exits on the map: N and S in column 39, W and E beside the
// plus sign.
inline std::array<std::string, 3> compass_rows(int location) {
    auto has = [&](Direction d) { return world_exit(location, d) != 0; };
    return {has(Direction::north) ? std::string(38, ' ') + "N" : "",
            std::string(TEXT_COMPASS_LEFT) + (has(Direction::west) ? "W" : " ") + " + " +
                (has(Direction::east) ? "E" : " ") + TEXT_COMPASS_RIGHT,
            has(Direction::south) ? std::string(38, ' ') + "S" : ""};
}

// The move counter's row.
inline std::string moves_counter(int moves) {
    return "Moves: " + std::to_string(moves);
}

// The rows of a turn below the banner: the compass, a blank row, the hint, a blank row, the
// counter, a blank row, the description and the prompt with `typed` on it. The counter stands at
// index TURN_COUNTER_INDEX.
inline constexpr size_t TURN_COUNTER_INDEX = 6;
inline std::vector<std::string> turn_rows(int location, int moves, const std::string& typed = "") {
    std::array<std::string, 3> compass = compass_rows(location);
    std::vector<std::string> rows(compass.begin(), compass.end());
    rows.insert(rows.end(), {"", TEXT_HINT, "", moves_counter(moves), ""});
    for (const std::string& row : printed_rows(text_description(location))) rows.push_back(row);
    rows.push_back(typed.empty() ? ">" : "> " + typed);
    return rows;
}

// The turn screen as the prompt finds it, rows 1 to 25. A description of more than two rows
// scrolls the rows above it up, one row for each further row.
inline std::vector<std::string> turn_screen(int location, int moves) {
    std::vector<std::string> rows = {"", ""};
    rows.insert(rows.end(), BannerText.lines, BannerText.lines + BannerText.count);
    rows.insert(rows.end(), {"", TEXT_BANNER_NOTICE, ""});
    for (const std::string& row : turn_rows(location, moves)) rows.push_back(row);
    if (rows.size() > 24) rows.erase(rows.begin(), rows.begin() + long(rows.size() - 24));
    rows.resize(25);
    return rows;
}
