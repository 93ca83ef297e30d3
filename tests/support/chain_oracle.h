// What a chain-state restore must leave, checked against the real screen: the tests and the
// chain fuzzer use it to tell a file restored whole from one restored in part or not at all.
#pragma once

#include "host/chain.h"
#include "runtime/command_line.h"
#include "runtime/flags.h"
#include "runtime/shared_bytes.h"
#include "runtime/strings.h"
#include "screen/images.h"
#include "screen/pages.h"
#include "screen/palette.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The screen back as start-up leaves it, 80 by 25 and blank, with no error pending. Needs the
// runtime set up (rt_set_up) once before.
inline void chain_reset_screen() {
    pending_error.store(0);
    pending_text_size = {80, 25, 16};
    scr_screen(0, SCREEN_MODE);
    auto_tall_allowed = 1;
}

// The command line with the marker of the chain-state file `name` (12 characters) after `before`.
inline void chain_marked_command_line(const std::string& before, const std::string& name) {
    std::string line = before + " (unique-tag:=/@*$+-)" + name;
    char program[] = "empty-streets";
    char* argv[] = {program, line.data()};
    command_line_build(2, argv);
}

// Empty when the real screen is what `state.screen` says, else the first difference.
inline std::string chain_screen_mismatch(const ChainState& state) {
    const ChainScreen& want = state.screen;
    char what[160];
    if (pending_error.load() != 0) return "error " + std::to_string(pending_error.load());
    if (dest_image.slot.load() != PageTable.slots[want.dest]) return "another destination";
    uint32_t colours[256] = {};
    palette_copy_text_colours(colours);
    if (want.colours_record >= 0)
        memcpy(colours, state.records[size_t(want.colours_record)].data.data(), 64);
    for (int32_t p = 0; p < CHAIN_PAGES; ++p) {
        const ChainPage& page = want.pages[p];
        const ImageRecord& got = ImageTable.records[PageTable.slots[p]];
        const int32_t fields[][2] = {
            {got.width, want.columns},
            {got.height, want.rows},
            {got.view_top, page.view_top},
            {got.view_bottom, page.view_bottom},
            {shared_load(got.cursor_row), page.cursor_row},
            {shared_load(got.cursor_col), page.cursor_col},
            {got.fg, page.fg},
            {int32_t(got.bg), page.bg},
            {shared_load(got.cursor_visible), want.cursor_visible},
            {shared_load(got.cursor_start), want.cursor_start},
            {shared_load(got.cursor_end), want.cursor_end},
        };
        for (size_t f = 0; f < std::size(fields); ++f)
            if (fields[f][0] != fields[f][1]) {
                snprintf(what, sizeof what, "page %d: field %zu is %d, not %d", p, f, fields[f][0],
                         fields[f][1]);
                return what;
            }
        if (memcmp(got.palette, colours, 64) != 0)
            return "page " + std::to_string(p) + ": other text colours";
        size_t cells = size_t(want.columns) * size_t(want.rows);
        std::vector<uint8_t> shown(cells * 2);
        shared_read_cells(shown.data(), got.data, shown.size());
        for (size_t c = 0; c < cells; ++c) {
            uint16_t cell = BLANK_TEXT_CELL;
            if (page.cells_record >= 0) {
                const uint8_t* saved = state.records[size_t(page.cells_record)].data.data() + 4;
                cell = uint16_t(saved[2 * c] | saved[2 * c + 1] << 8);
            }
            if (shown[2 * c] != (cell & 0xFF) || shown[2 * c + 1] != (cell >> 8))
                return "page " + std::to_string(p) + ": cell " + std::to_string(c) + " differs";
        }
    }
    return "";
}
