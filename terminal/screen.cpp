#include "terminal/screen.h"

#include "display/cell_text.h"
#include "display/frame_ring.h"
#include "display/front_end.h"
#include "platform/message_box.h"
#include "platform/text_stream.h"

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <curses.h>
#include <string>
#include <vector>

namespace {

constexpr uint8_t ATTR_BLINK = 0x80;
// How long the library waits for the rest of a key's sequence after Esc.
constexpr int ESCAPE_DELAY_MS = 25;
constexpr int PALETTE_COLOURS = 16;

// How the attributes' colours are shown.
enum ColourMode { NO_COLOURS, ANSI_8, ANSI_16, PALETTE_256, DIRECT };

// xterm's colour cube: the levels of each of red, green and blue, colours 16 to 231; then 24
// greys from 8 in steps of 10, colours 232 to 255. Colours 0 to 15 are the terminal's own, whose
// values are not known.
constexpr int CUBE_LEVELS[] = {0, 95, 135, 175, 215, 255};
constexpr int CUBE_FIRST = 16;
constexpr int GREYS_FIRST = 232;
constexpr int GREYS = 24;

struct Rgb {
    int red, green, blue;
};

Rgb rgb_of(uint32_t colour) {
    return {int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF)};
}

int distance(const Rgb& a, const Rgb& b) {
    return (a.red - b.red) * (a.red - b.red) + (a.green - b.green) * (a.green - b.green) +
           (a.blue - b.blue) * (a.blue - b.blue);
}

// The nearest of the 240 colours of known value among the terminal's 256.
int nearest_of_256(uint32_t colour) {
    Rgb want = rgb_of(colour);
    int best = CUBE_FIRST, best_distance = 1 << 30;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) {
                int d = distance(want, {CUBE_LEVELS[r], CUBE_LEVELS[g], CUBE_LEVELS[b]});
                if (d < best_distance) {
                    best_distance = d;
                    best = CUBE_FIRST + 36 * r + 6 * g + b;
                }
            }
    for (int i = 0; i < GREYS; ++i) {
        int level = 8 + 10 * i;
        int d = distance(want, {level, level, level});
        if (d < best_distance) {
            best_distance = d;
            best = GREYS_FIRST + i;
        }
    }
    return best;
}

// The ANSI colour of a text colour: the two orders differ in red and blue.
int ansi_of(int text_colour) {
    return (text_colour & 8) | (text_colour & 1) << 2 | (text_colour & 2) | (text_colour & 4) >> 2;
}

struct ScreenState {
    ColourMode colours;
    bool utf8;
    const char* cursor_style; // the description's Ss, or null
    // The terminal's colour of each text colour, for the frame's colours as last seen.
    uint32_t frame_colours[PALETTE_COLOURS];
    int colour_numbers[PALETTE_COLOURS];
    int pairs[PALETTE_COLOURS][8]; // colour pair of foreground by background; 0: not made yet
    // What was drawn last, to draw only what changed.
    std::vector<uint8_t> drawn_cells;
    int drawn_width;
    uint8_t drawn_blink_phase;
    bool whole;       // the next frame is drawn whole
    int cursor_shape; // the style last set, 0 for none
    int hidden_row;   // the frame's row the terminal does not show (0-based), -1 for none
};
ScreenState state = {NO_COLOURS, false, nullptr, {}, {}, {}, {}, 0, 0, true, 0, -1};

const char* capability(const char* name) {
    char* value = tigetstr(name);
    return value == nullptr || value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

int terminal_colour(uint32_t colour, int text_colour) {
    switch (state.colours) {
    case DIRECT: {
        int rgb = int(colour & 0xFFFFFF);
        // The direct-colour descriptions take the numbers below 8 for the ANSI colours.
        return rgb > 0 && rgb < 8 ? 8 : rgb;
    }
    case PALETTE_256: return nearest_of_256(colour);
    case ANSI_16: return ansi_of(text_colour);
    case ANSI_8: return ansi_of(text_colour) & 7;
    case NO_COLOURS: return 0;
    }
    return 0;
}

// The colour numbers of the frame's colours, worked out again when they change.
void take_colours(const DisplayFrame& frame) {
    if (std::equal(frame.colours, frame.colours + PALETTE_COLOURS, state.frame_colours)) return;
    std::copy_n(frame.colours, PALETTE_COLOURS, state.frame_colours);
    for (int i = 0; i < PALETTE_COLOURS; ++i)
        state.colour_numbers[i] = terminal_colour(frame.colours[i], i);
    for (auto& row : state.pairs) std::fill(std::begin(row), std::end(row), 0);
    state.whole = true;
}

// The colour pair of a foreground on a background (text colours), made on first use.
int pair_of(int fg, int bg) {
    if (state.colours == NO_COLOURS) return 0;
    int& pair = state.pairs[fg][bg];
    if (pair == 0) pair = alloc_pair(state.colour_numbers[fg], state.colour_numbers[bg]);
    return pair > 0 ? pair : 0;
}

// A cell in its colours. Text in the colour of its background cannot be seen: it is drawn as a
// blank of that background, so that it needs no colour pair of its own (a terminal of 8 colours
// has pairs for the others only).
void put_cell(int row, int col, uint8_t code, int fg, int bg) {
    if (fg == bg) {
        code = ' ';
        fg = bg == 7 ? 0 : 7;
    }
    wchar_t text[2] = {wchar_t(state.utf8 ? cell_text_character(code)
                                          : uint32_t(uint8_t(cell_text_stand_in(code)))),
                       0};
    attr_t attributes = A_NORMAL;
    if ((state.colours == ANSI_8 || state.colours == NO_COLOURS) && fg >= 8) attributes |= A_BOLD;
    int pair = pair_of(fg, bg);
    cchar_t cell;
    setcchar(&cell, text, attributes, 0, &pair);
    mvadd_wch(row, col, &cell);
}

// The cursor's style from its shape: a block for a tall shape, an underline for a low one.
constexpr int STYLE_BLINKING_BLOCK = 1;
constexpr int STYLE_BLINKING_UNDERLINE = 3;

int cursor_style(const CellCursor& cursor) {
    bool tall = cursor.end < cursor.start || cursor.end - cursor.start >= 3;
    return tall ? STYLE_BLINKING_BLOCK : STYLE_BLINKING_UNDERLINE;
}

// Whether row `row` of the frame shows nothing: blank glyphs, all on one background.
bool row_blank(const DisplayFrame& frame, int row) {
    const uint8_t* cells = frame.cells + size_t(row) * size_t(frame.width) * 2;
    for (int x = 0; x < frame.width; ++x)
        if (cell_text_character(cells[2 * x]) != ' ' ||
            (cells[2 * x + 1] & 0x70) != (cells[1] & 0x70))
            return false;
    return true;
}

// The row that a terminal with one row fewer than the screen leaves out (the rule in screen.h), -1
// when it has room for every row. It depends on the frame alone, so the view moves only when the
// screen's text or the shown cursor does, once, and never back and forth by itself.
int hidden_row_of(const DisplayFrame& frame) {
    if (LINES >= frame.height) return -1;
    int cursor_row = frame.cursor.visible ? frame.cursor.row : -1;
    for (int row = frame.height - 1; row >= 0; --row)
        if (row != cursor_row && row_blank(frame, row)) return row;
    return cursor_row == 0 ? 1 : 0;
}

// The terminal's row of the frame's row `row` (not the hidden one).
int view_row(int row) {
    return state.hidden_row >= 0 && row > state.hidden_row ? row - 1 : row;
}

void place_cursor(const DisplayFrame& frame) {
    const CellCursor& cursor = frame.cursor;
    int row = view_row(cursor.row);
    bool shown = cursor.visible && cursor.row >= 0 && cursor.row < frame.height &&
                 cursor.row != state.hidden_row && row < LINES && cursor.col >= 0 &&
                 cursor.col < std::min(frame.width, COLS);
    curs_set(shown ? 1 : 0);
    if (!shown) return;
    move(row, cursor.col);
    int style = cursor_style(cursor);
    if (state.cursor_style != nullptr && style != state.cursor_shape) {
        putp(tiparm(state.cursor_style, style));
        state.cursor_shape = style;
    }
}

// The look of the box: attributes and a colour pair.
struct BoxFace {
    attr_t attributes;
    int pair;
};

// One cell of the box: a line-drawing glyph of the terminal library, or a blank for null.
void put_box_glyph(int row, int col, const cchar_t* glyph, BoxFace face) {
    if (row >= LINES || col >= COLS) return;
    wchar_t text[CCHARW_MAX + 1] = {L' ', 0};
    attr_t glyph_attributes = A_NORMAL;
    short glyph_pair = 0;
    if (glyph != nullptr) getcchar(glyph, text, &glyph_attributes, &glyph_pair, nullptr);
    cchar_t cell;
    setcchar(&cell, text, face.attributes | (glyph_attributes & A_ALTCHARSET), 0, &face.pair);
    mvadd_wch(row, col, &cell);
}

// Text in the box, at most `limit` characters; anything but printable ASCII shows as '?'.
void put_box_text(int row, int col, const std::string& text, int limit, BoxFace face) {
    for (int i = 0; i < int(text.size()) && i < limit && col + i < COLS && row < LINES; ++i) {
        char c = text[size_t(i)];
        wchar_t glyph[2] = {wchar_t(c >= ' ' && c <= '~' ? c : '?'), 0};
        cchar_t cell;
        setcchar(&cell, glyph, face.attributes, 0, &face.pair);
        mvadd_wch(row, col + i, &cell);
    }
}

// Splits at the new lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

} // namespace

bool terminal_screen_take() {
    if (newterm(nullptr, stdout, stdin) == nullptr) return false;
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(ESCAPE_DELAY_MS);
    typeahead(-1); // keys are read when they come, not looked for at every drawing
    curs_set(0);
    state.utf8 = text_stream_utf8();
    state.cursor_style = capability("Ss");
    // NO_COLOR set and not empty: the player wants the terminal's own colours, so the colours
    // are never started and no colour is ever sent; bright text shows bold, the box in reverse.
    const char* no_colour = getenv("NO_COLOR");
    bool own_colours = no_colour != nullptr && no_colour[0] != '\0';
    state.colours = NO_COLOURS;
    if (!own_colours && has_colors() && start_color() == OK) {
        if (tigetflag("RGB") > 0 && COLORS >= 0x1000000)
            state.colours = DIRECT;
        else if (COLORS >= 256)
            state.colours = PALETTE_256;
        else if (COLORS >= 16)
            state.colours = ANSI_16;
        else if (COLORS >= 8)
            state.colours = ANSI_8;
    }
    std::fill(std::begin(state.frame_colours), std::end(state.frame_colours), 0xFFFFFFFF);
    state.whole = true;
    return true;
}

void terminal_screen_give_back() {
    if (const char* reset_cursor = capability("Se")) putp(reset_cursor);
    curs_set(1);
    endwin();
    fflush(stdout);
    state.cursor_shape = 0;
}

void terminal_screen_take_again() {
    reset_prog_mode();
    terminal_screen_invalidate();
}

std::string terminal_screen_restore_bytes() {
    std::string bytes;
    for (const char* name : {"sgr0", "Se", "cnorm", "rmkx", "rmcup"}) {
        const char* value = capability(name);
        for (const char* c = value; c != nullptr && *c != '\0'; ++c) {
            if (c[0] == '$' && c[1] == '<') { // a padding mark, for the library's output only
                while (*c != '\0' && *c != '>') ++c;
                if (*c == '\0') break;
                continue;
            }
            bytes += *c;
        }
    }
    return bytes;
}

void terminal_screen_follow_size(int* columns, int* rows) {
    int new_columns = COLS, new_rows = LINES;
    if (text_stream_terminal_size(&new_columns, &new_rows) &&
        (new_columns != COLS || new_rows != LINES))
        resizeterm(new_rows, new_columns);
    *columns = COLS;
    *rows = LINES;
}

void terminal_screen_show() {
    refresh();
}

void terminal_screen_invalidate() {
    clearok(curscr, TRUE);
    state.whole = true;
}

void terminal_draw_frame(const DisplayFrame& frame) {
    take_colours(frame);
    size_t cell_bytes = size_t(frame.width) * size_t(frame.height) * 2;
    if (state.drawn_cells.size() != cell_bytes || state.drawn_width != frame.width) {
        state.drawn_cells.assign(cell_bytes, 0);
        state.drawn_width = frame.width;
        state.whole = true;
    }
    int hidden_row = hidden_row_of(frame);
    if (hidden_row != state.hidden_row) {
        state.hidden_row = hidden_row;
        state.whole = true; // the library sends only the rows that moved
    }
    if (state.whole) erase();
    bool blink_changed = frame.blink_phase != state.drawn_blink_phase;
    int cols = std::min(frame.width, COLS);
    for (int y = 0; y < frame.height; ++y) {
        if (y == hidden_row || view_row(y) >= LINES) continue;
        for (int x = 0; x < cols; ++x) {
            size_t at = (size_t(y) * size_t(frame.width) + size_t(x)) * 2;
            uint8_t code = frame.cells[at], attr = frame.cells[at + 1];
            bool changed = code != state.drawn_cells[at] || attr != state.drawn_cells[at + 1];
            if (!state.whole && !changed && !((attr & ATTR_BLINK) && blink_changed)) continue;
            int fg = attr & 15, bg = attr >> 4 & 7;
            if ((attr & ATTR_BLINK) && frame.blink_phase) fg = bg;
            put_cell(view_row(y), x, code, fg, bg);
        }
    }
    std::copy_n(frame.cells, cell_bytes, state.drawn_cells.begin());
    state.drawn_blink_phase = frame.blink_phase;
    state.whole = false;
    place_cursor(frame);
}

void terminal_draw_too_small(int columns, int rows, int width, int height) {
    erase();
    curs_set(0);
    std::string text = "Empty Streets needs a terminal of " + std::to_string(width) + " by " +
                       std::to_string(height) + " cells; this one is " + std::to_string(columns) +
                       " by " + std::to_string(rows) + ".";
    // Word by word into the terminal's width.
    int row = 0;
    std::string line;
    size_t start = 0;
    while (start < text.size() && row < rows) {
        size_t end = text.find(' ', start);
        std::string word = text.substr(start, end == std::string::npos ? end : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && int(line.size() + 1 + word.size()) > columns) {
            mvaddnstr(row++, 0, line.c_str(), columns);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (row < rows && !line.empty()) mvaddnstr(row, 0, line.c_str(), columns);
    state.whole = true;
}

void terminal_draw_box(const FrontEndBox& box, int focused, int width, int height) {
    std::vector<std::string> text = lines_of(box.text);
    std::vector<std::string> buttons = box.buttons == MESSAGE_BOX_YES_NO
                                           ? std::vector<std::string>{"Yes", "No"}
                                           : std::vector<std::string>{"OK"};
    int buttons_width = 0;
    for (const std::string& b : buttons) buttons_width += int(b.size()) + 4 + 2;
    int inner = std::max<int>(int(box.caption.size()) + 2, buttons_width);
    for (const std::string& line : text) inner = std::max(inner, int(line.size()));
    int area_width = std::min(width, COLS), area_height = std::min(height, LINES);
    int box_width = std::min(inner + 4, area_width), box_height = int(text.size()) + 4;
    int top = std::max(0, (area_height - box_height) / 2);
    int left = std::max(0, (area_width - box_width) / 2);
    int right = left + box_width - 1, bottom = top + box_height - 1;

    // Black on light grey, as the window's boxes; the focused button in reverse.
    BoxFace face{A_NORMAL, state.colours == NO_COLOURS
                               ? 0
                               : alloc_pair(state.colour_numbers[0], state.colour_numbers[7])};
    if (face.pair <= 0) face = {A_REVERSE, 0};
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const cchar_t* line = y == top || y == bottom ? WACS_HLINE : WACS_VLINE;
            if (y == top) line = x == left ? WACS_ULCORNER : x == right ? WACS_URCORNER : line;
            if (y == bottom) line = x == left ? WACS_LLCORNER : x == right ? WACS_LRCORNER : line;
            bool edge = y == top || y == bottom || x == left || x == right;
            put_box_glyph(y, x, edge ? line : nullptr, face);
        }
    std::string title = " " + box.caption + " ";
    put_box_text(top, left + std::max(1, (box_width - int(title.size())) / 2), title, box_width - 2,
                 face);
    for (size_t i = 0; i < text.size(); ++i)
        put_box_text(top + 1 + int(i), left + 2, text[i], box_width - 4, face);
    int x = left + (box_width - buttons_width + 2) / 2;
    for (size_t i = 0; i < buttons.size(); ++i) {
        std::string label = "[ " + buttons[i] + " ]";
        BoxFace button = face;
        if (int(i) == focused) button.attributes ^= A_REVERSE;
        put_box_text(bottom - 1, x, label, box_width - 2, button);
        x += int(label.size()) + 2;
    }
    curs_set(0);
    state.whole = true;
}
