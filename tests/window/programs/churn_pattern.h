// The churn the key_echo program shows in its "churn" mode, shared with the tests that read its
// end back from the window: a fixed sequence of passes, each writing a few cells of rows 2 to 24
// in various colours (some passes rub a stretch of a row out), a pass counter on row 1 and the
// cursor in a new place, thirty passes a second, each text presented at once. At the end the cursor
// is hidden and row 1 reads CHURN_DONE. The page it leaves is worked out here for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int CHURN_PASSES = 120;
inline constexpr char CHURN_DONE[] = "CHURN DONE";
inline constexpr int CHURN_COUNTER_COLUMN = 60;

struct ChurnText {
    int row; // 1-based
    int col;
    std::string text;
    int fg; // 0 to 15
    int bg; // 0 to 7
};

struct ChurnPass {
    std::vector<ChurnText> texts; // in the order they are printed
    int cursor_row;
    int cursor_col;
};

// Pass `pass` of the churn: the same texts for the same pass, every time.
inline ChurnPass churn_pass(int pass) {
    uint32_t state = 2463534242u ^ uint32_t(pass * 2654435761u);
    auto next = [&](uint32_t n) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return int(state % n);
    };
    ChurnPass p;
    char counter[16];
    snprintf(counter, sizeof counter, "PASS %04d", pass);
    p.texts.push_back({1, CHURN_COUNTER_COLUMN, counter, 14, 0});
    for (int i = 1 + next(4); i > 0; --i) {
        int row = 2 + next(23), col = 1 + next(70), length = 1 + next(10);
        std::string text;
        if (next(5) == 0)
            text.assign(size_t(length), ' '); // rubbed out
        else
            for (int c = 0; c < length; ++c) text += char(33 + next(94));
        p.texts.push_back({row, col, text, next(16), next(8)});
    }
    p.cursor_row = 2 + next(23);
    p.cursor_col = 1 + next(80);
    return p;
}

struct ChurnCell {
    char character;
    int fg;
    int bg;
};

// The page the whole churn leaves, 80 x 25 cells row by row: everything printed on a blank page
// of grey on black, and CHURN_DONE in bright white on blue from row 1, column 1.
inline std::vector<ChurnCell> churn_final_page() {
    std::vector<ChurnCell> page(80 * 25, ChurnCell{' ', 7, 0});
    auto print = [&](const ChurnText& t) {
        for (size_t i = 0; i < t.text.size(); ++i)
            page[size_t(t.row - 1) * 80 + size_t(t.col - 1) + i] = {t.text[i], t.fg, t.bg};
    };
    for (int pass = 0; pass < CHURN_PASSES; ++pass)
        for (const ChurnText& t : churn_pass(pass).texts) print(t);
    print({1, 1, CHURN_DONE, 15, 1});
    return page;
}
