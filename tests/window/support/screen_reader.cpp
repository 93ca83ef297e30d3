/*
 * Turns a window capture into the program's 80x25 text screen by matching each 8x16 cell against
 * the program's own glyph and palette tables. glyph_codes builds a map once, from every glyph's
 * pixel pattern to the lowest code that draws it. read_cell finds a cell's one or two colours,
 * maps them to palette indices through text_colour, and looks up the foreground pattern.
 * screen_read walks every cell and keeps the first cell error, and the text helpers read rows of
 * the result with 1-based indices. screen_wait polls captures, reduces a whole-number scale to the
 * 640x400 frame, and reads until the caller's condition holds.
 */
#include "tests/window/support/screen_reader.h"

#include "tests/window/support/wait.h"

#include "screen/fonts.h"
#include "screen/palette.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

namespace {

// Cell size in pixels; 80 columns by 25 rows of these fill the 640x400 frame.
constexpr int CELL_WIDTH = 8;
constexpr int CELL_HEIGHT = 16;

using GlyphBits = std::array<uint8_t, CELL_HEIGHT>; // one byte per row, bit 7 the leftmost pixel

// The glyph of each pattern, lowest code first, from the program's own 8x16 table.
const std::map<GlyphBits, uint8_t>& glyph_codes() {
    // Built on the first call and kept; the font tables are loaded before they are read.
    static const std::map<GlyphBits, uint8_t> codes = [] {
        font_tables_load();
        std::map<GlyphBits, uint8_t> map;
        // Walking from 255 down lets a lower code overwrite the entry of a higher one with the
        // same pattern, so every pattern ends up with its lowest code; e.g. if codes 0, 32 and 255
        // are all blank, the blank pattern maps to 0.
        for (int code = 255; code >= 0; --code) {
            GlyphBits bits{};
            // The table holds one byte per pixel, 128 per glyph (8 by 16), and any nonzero byte
            // becomes a set bit.
            for (int y = 0; y < CELL_HEIGHT; ++y)
                for (int x = 0; x < CELL_WIDTH; ++x)
                    if (Font8x16[code * 128 + y * 8 + x]) bits[size_t(y)] |= uint8_t(0x80 >> x);
            map[bits] = uint8_t(code);
        }
        return map;
    }();
    return codes;
}

// The text colour of a captured pixel 0xRRGGBB, or -1.
int text_colour(uint32_t pixel) {
    // The static makes palette_load run once, on the first call.
    static const bool loaded = (palette_load(), true);
    (void)loaded;
    // Only the low 24 bits of a palette entry are compared, and the first index that matches wins.
    for (int i = 0; i < TEXT_COLOURS; ++i)
        if ((DefaultPalette[i] & 0xFFFFFF) == pixel) return i;
    return -1;
}

// The cell's pixels with `colour` as set bits.
GlyphBits bits_of(const WindowCapture& capture, int col, int row, uint32_t colour) {
    // Every pixel of exactly that colour is set, so with two colours the other one becomes the
    // clear bits.
    GlyphBits bits{};
    for (int y = 0; y < CELL_HEIGHT; ++y)
        for (int x = 0; x < CELL_WIDTH; ++x)
            if (capture_pixel(capture, col * CELL_WIDTH + x, row * CELL_HEIGHT + y) == colour)
                bits[size_t(y)] |= uint8_t(0x80 >> x);
    return bits;
}

// One cell; an empty string, or what is wrong with it.
std::string read_cell(const WindowCapture& capture, int col, int row, ScreenCell& cell) {
    // A cell that fails keeps character 0 and colours -1.
    cell = {0, -1, -1};
    std::vector<uint32_t> colours;
    // Gathers the distinct colours in the order they first appear, top row first; the list is
    // never empty, since a cell has 128 pixels.
    for (int y = 0; y < CELL_HEIGHT; ++y)
        for (int x = 0; x < CELL_WIDTH; ++x) {
            uint32_t p = capture_pixel(capture, col * CELL_WIDTH + x, row * CELL_HEIGHT + y);
            if (std::find(colours.begin(), colours.end(), p) == colours.end()) colours.push_back(p);
        }
    char where[64];
    // Row and column are reported 1-based, the way screen_cell and screen_text count.
    snprintf(where, sizeof where, "cell at row %d, column %d: ", row + 1, col + 1);
    if (colours.size() > 2) return std::string(where) + "more than two colours";
    for (uint32_t c : colours)
        if (text_colour(c) < 0) return std::string(where) + "a colour outside the palette";
    // One colour is a blank cell: a space whose background is that colour and with no foreground.
    if (colours.size() == 1) {
        cell = {32, -1, text_colour(colours[0])};
        return {};
    }
    // Either colour may be the foreground; a background is one of the first eight colours, which
    // settles glyphs whose inverse is a glyph too.
    const auto& codes = glyph_codes();
    // Order 0 takes the first-seen colour as the foreground, order 1 the other. A later match
    // replaces an earlier one only when the earlier background lies above 7 and the new one at 7
    // or below; e.g. colours 12 and 1 that match both ways end with background 1 whichever order
    // matched first.
    for (int order = 0; order < 2; ++order) {
        uint32_t fg = colours[size_t(order)], bg = colours[size_t(1 - order)];
        auto found = codes.find(bits_of(capture, col, row, fg));
        if (found == codes.end()) continue;
        ScreenCell candidate{found->second, text_colour(fg), text_colour(bg)};
        if (cell.character == 0 || (cell.bg > 7 && candidate.bg <= 7)) cell = candidate;
    }
    // Neither colour's pattern is a glyph.
    if (cell.character == 0) return std::string(where) + "no glyph has this pattern";
    return {};
}

} // namespace

TextScreen screen_read(const WindowCapture& capture, int cols, int rows) {
    // Cells start value-initialised, so on the size error every cell reads as character 0 with
    // colours 0.
    TextScreen screen{cols, rows, std::vector<ScreenCell>(size_t(cols) * size_t(rows)), {}};
    // A cell reads pixels from col*8 and row*16, so the capture must cover cols*8 by rows*16; a
    // larger capture is read from its top left.
    if (capture.width < cols * CELL_WIDTH || capture.height < rows * CELL_HEIGHT ||
        capture.pixels.empty()) {
        screen.error = "the capture is smaller than the screen";
        return screen;
    }
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col) {
            std::string error = read_cell(capture, col, row,
                                          screen.cells[size_t(row) * size_t(cols) + size_t(col)]);
            // Every cell is still read after a failure; only the first error, in row-major order,
            // is kept.
            if (screen.error.empty()) screen.error = error;
        }
    return screen;
}

std::string screen_text(const TextScreen& screen, int row, int first, int last) {
    std::string text;
    // Row and columns are 1-based through screen_cell; a failed cell adds a 0 byte to the string.
    for (int col = first; col <= last; ++col) text += char(screen_cell(screen, row, col).character);
    return text;
}

std::string row_text(const TextScreen& screen, int row, int first, int last) {
    std::string text = screen_text(screen, row, first, last);
    // For an all-blank range find_last_not_of gives npos, and npos + 1 wraps to 0, so such a row
    // reads as an empty string.
    return text.erase(text.find_last_not_of(' ') + 1);
}

uint8_t screen_canonical(uint8_t code) {
    const auto& codes = glyph_codes();
    // Rebuilds the code's pattern exactly as glyph_codes does, so the lookup below always finds
    // it.
    GlyphBits own{};
    for (int y = 0; y < CELL_HEIGHT; ++y)
        for (int x = 0; x < CELL_WIDTH; ++x)
            if (Font8x16[code * 128 + y * 8 + x]) own[size_t(y)] |= uint8_t(0x80 >> x);
    uint8_t lowest = codes.at(own);
    // A blank glyph gives 32 rather than its lowest code, matching read_cell, which reads every
    // single-colour cell as 32.
    return own == GlyphBits{} ? 32 : lowest;
}

int capture_frame_scale(const WindowCapture& capture) {
    // E.g. 1280x800 gives 2; 1290x800 also divides to 2, but 2 * 640 differs from 1290, so 0;
    // anything narrower than 640 gives 0.
    int scale = capture.width / FRAME_WIDTH;
    if (scale < 1 || capture.width != FRAME_WIDTH * scale || capture.height != FRAME_HEIGHT * scale)
        return 0;
    return scale;
}

bool capture_blocks_whole(const WindowCapture& capture, int scale) {
    // Compares each pixel with the top-left pixel of its block; scale must be at least 1 for the
    // modulo.
    for (int y = 0; y < capture.height; ++y)
        for (int x = 0; x < capture.width; ++x)
            if (capture_pixel(capture, x, y) !=
                capture_pixel(capture, x - x % scale, y - y % scale))
                return false;
    return true;
}

WindowCapture capture_unscaled(const WindowCapture& capture, int scale) {
    // Integer division drops a partial block at the right or bottom edge; the map state carries
    // over.
    WindowCapture frame{capture.width / scale, capture.height / scale, capture.map_state, {}};
    frame.pixels.reserve(size_t(frame.width) * size_t(frame.height));
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            frame.pixels.push_back(capture_pixel(capture, x * scale, y * scale));
    return frame;
}

bool screen_wait(Display* display, Window window, TextScreen& screen,
                 const std::function<bool(const TextScreen&)>& ready, int timeout_ms, int poll_ms) {
    return wait_until(
        [&] {
            WindowCapture capture;
            // A failed capture, a capture at no whole-number scale, or a read with any error
            // counts as not ready, so polling goes on.
            if (!xwin_capture(display, window, capture)) return false;
            int scale = capture_frame_scale(capture);
            if (scale == 0) return false;
            // screen is assigned only once a capture has a whole scale, so after a timeout it
            // holds the last screen that got that far, or its value from before the call.
            screen = screen_read(scale == 1 ? capture : capture_unscaled(capture, scale));
            return screen.error.empty() && ready(screen);
        },
        timeout_ms, poll_ms);
}
