// What a cell's character stands for as text: the glyphs' Unicode characters, their ASCII
// stand-ins, and UTF-8.
#include "display/cell_text.h"

#include <gtest/gtest.h>
#include <string>

TEST(CellText, GlyphsReadAsTheirCharacters) {
    struct GlyphCase {
        uint8_t code;
        uint32_t character;
        char stand_in;
    };
    const GlyphCase cases[] = {
        {0, 0x20, ' '},                                             // a blank glyph
        {1, 0x263A, 'o'},                                           // the smiling face
        {'A', 'A', 'A'},    {'~', '~', '~'},    {127, 0x2302, '^'}, // the house
        {130, 0xE9, 'e'},                                           // e with acute
        {176, 0x2591, '#'},                                         // light shade
        {179, 0x2502, '|'}, {196, 0x2500, '-'}, {218, 0x250C, '+'}, {225, 0xDF, 'B'}, // sharp s
        {255, 0x20, ' '}, // the other blank glyph
    };
    for (const GlyphCase& c : cases) {
        SCOPED_TRACE(int(c.code));
        EXPECT_EQ(cell_text_character(c.code), c.character);
        EXPECT_EQ(cell_text_stand_in(c.code), c.stand_in);
    }
    for (int code = 0; code < 256; ++code) {
        char c = cell_text_stand_in(uint8_t(code));
        EXPECT_TRUE(c >= ' ' && c <= '~') << code << " stands in as a printable character";
        EXPECT_GE(cell_text_character(uint8_t(code)), 0x20u) << code << " is no control";
    }
}

TEST(CellText, CharactersAreWrittenAsUtf8) {
    struct Utf8Case {
        uint32_t character;
        std::string bytes;
    };
    // The cases sit at the UTF-8 length steps: 0x7F/0x80 is the one-to-two-byte step, 0x7FF/0x800
    // two-to-three, and 0xFFFF/0x10000 three-to-four.
    const Utf8Case cases[] = {
        {'A', "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x263A, "\xE2\x98\xBA"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
    };
    for (const Utf8Case& c : cases) {
        // Four bytes hold the longest UTF-8 sequence; only the n bytes reported written are
        // compared.
        char out[4];
        int n = cell_text_utf8(c.character, out);
        EXPECT_EQ(std::string(out, size_t(n)), c.bytes) << c.character;
    }
}
