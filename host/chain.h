// Chaining: a program that hands control to this one leaves its state in a file and appends a
// marker naming that file to the command line. At start-up chain_restore_check reads the file,
// restores the working directory and the screen state it holds, deletes it and removes the marker
// from command_line. This system never chains, so the check finds no marker.
//
// The chain-state file, all numbers 32-bit little-endian:
//   version (1), directory byte count, directory bytes (none: the directory stays),
//   then records until the end of the file: code (256 to 262), byte count, bytes:
//     256 text size        columns, rows (1 to 255 each); a new size makes a new, blank screen
//     257 page cells       page (0 to 7), then every cell of the page (character, attribute)
//     258 text colours     16 palette entries 0xAARRGGBB, for every page
//     259 colours          foreground (0 to 31), background (0 to 7) of the destination
//     260 cursor           row, column, visible (0 or 1), first and last scan line (0 to 31)
//     261 print window     top row, bottom row of the destination; the cursor goes to its top
//     262 destination      page (0 to 7)
// The records are applied in order to the screen as start-up leaves it (80 by 25, page 0 the
// destination, every page's print window the rows above its last), and each must be one that the
// screen's operations take without error at that point: a cursor inside the destination's print
// window or on its last row and inside its columns, a print window inside its rows, cells that
// fill the page exactly. The file is checked whole, with its directory, before anything is
// changed: a file that is missing, cannot be read whole or breaks any rule restores nothing and
// is left where it is; a valid one is deleted, then restored whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t CHAIN_PAGES = 8;

struct ChainRecord {
    int32_t code;
    std::vector<uint8_t> data;
};

// One page as the restore leaves it.
struct ChainPage {
    int32_t view_top;
    int32_t view_bottom;
    int32_t cursor_row;
    int32_t cursor_col;
    int32_t fg;
    int32_t bg;
    int32_t cells_record; // the record whose cells the page shows; -1: blank
};

// The screen as the restore leaves it, worked out from the records without touching the screen.
struct ChainScreen {
    int32_t columns;
    int32_t rows;
    int32_t dest;           // page
    int32_t colours_record; // the record of the text colours; -1: the default ones
    int32_t cursor_visible; // shared by every page
    int32_t cursor_start;
    int32_t cursor_end;
    ChainPage pages[CHAIN_PAGES];
};

struct ChainState {
    std::string directory;
    std::vector<ChainRecord> records;
    ChainScreen screen;
};

// The screen as start-up leaves it: 80 by 25, blank pages with default colours, cursor hidden.
ChainScreen chain_start_screen();

// Checks a whole chain-state file held in memory, its records against the screen they are
// applied to in turn; fills `state` and returns true when it is valid.
bool chain_parse(const uint8_t* bytes, size_t size, ChainState* state);

void chain_restore_check();
