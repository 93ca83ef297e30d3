// The plain text front end's input: how it gathers the player's lines and types them.
#include "plain/input_lines.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// The first call takes only "look\r\n", six bytes, and leaves "north\n" for a later call, so one
// call never completes more than one line.
TEST(PlainInputLines, GatherOneLineAtATimeWithinBounds) {
    PlainLine line{{}, false};
    std::string input = "look\r\nnorth\n";
    size_t taken = plain_take_bytes(line, input.data(), input.size());
    EXPECT_EQ(taken, 6u) << "up to and including the new line";
    EXPECT_TRUE(line.complete);
    EXPECT_EQ(line.bytes, "look") << "a carriage return before the new line is dropped";

    // A line fed in pieces keeps what it has so far. "no" is taken whole without completing it,
    // and the second call takes "rth\n", four of its five bytes, leaving "x" for the next line.
    PlainLine part{{}, false};
    EXPECT_EQ(plain_take_bytes(part, "no", 2), 2u);
    EXPECT_FALSE(part.complete);
    EXPECT_EQ(plain_take_bytes(part, "rth\nx", 5), 4u);
    EXPECT_EQ(part.bytes, "north");

    PlainLine long_line{{}, false};
    std::string megabyte(1 << 20, 'a');
    // The return values are not checked here: eight megabytes without a new line leave the line
    // capped at PLAIN_LINE_BYTES, and the new line still completes it.
    for (int i = 0; i < 8; ++i) plain_take_bytes(long_line, megabyte.data(), megabyte.size());
    EXPECT_EQ(long_line.bytes.size(), PLAIN_LINE_BYTES) << "a line keeps what the row can use";
    EXPECT_EQ(plain_take_bytes(long_line, "\n", 1), 1u);
    EXPECT_TRUE(long_line.complete);
}

TEST(PlainInputLines, ALinesCharactersTypeTheirKeys) {
    struct KeysCase {
        const char* what;
        std::string line;
        bool utf8;
        std::vector<WindowKey> keys;
    };
    // c takes shift before ctrl, but WindowKey holds ctrl before shift, so the braces swap them.
    // Both test cases and this helper mark an uppercase letter or '!' as shifted, as typing them
    // needs.
    auto c = [](int byte, bool shift = false, bool ctrl = false) {
        return WindowKey{WINDOW_KEY_CHARACTER, byte, ctrl, shift};
    };
    const KeysCase cases[] = {
        {"letters", "gO", true, {c('g'), c('O', true)}},
        {"control bytes as a keyboard types them",
         std::string("\x01\x1b\x7f\0", 4),
         true,
         {c(1, false, true), c(27), c(8), c('2', false, true)}},
        {"UTF-8: a Latin-1 letter is its byte, beyond Latin-1 nothing",
         "\xC3\xA9\xE2\x98\xBA!",
         true,
         {c(0xE9), c('!', true)}},
        {"invalid UTF-8 is skipped byte by byte",
         "\xC3(\xE2\x82\xFF\x80z",
         true,
         {c('(', true), c('z')}},
        {"overlong forms and surrogates are no characters",
         "\xC0\xAF\xED\xA0\x80y",
         true,
         {c('y')}},
        {"without UTF-8, bytes beyond ASCII are nothing", "\xC3\xA9z", false, {c('z')}},
    };
    for (const KeysCase& k : cases) {
        SCOPED_TRACE(k.what);
        // Every case uses the row's limit PLAIN_LINE_KEYS; the last check shows it caps the count.
        std::vector<WindowKey> keys = plain_line_keys(k.line, k.utf8, PLAIN_LINE_KEYS);
        // ASSERT rather than EXPECT, so the loop below never indexes past the shorter vector.
        ASSERT_EQ(keys.size(), k.keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i].kind, k.keys[i].kind) << i;
            EXPECT_EQ(keys[i].value, k.keys[i].value) << i;
            EXPECT_EQ(keys[i].ctrl, k.keys[i].ctrl) << i;
            EXPECT_EQ(keys[i].shift, k.keys[i].shift) << i;
        }
    }
    EXPECT_EQ(plain_line_keys(std::string(500, 'x'), true, PLAIN_LINE_KEYS).size(), PLAIN_LINE_KEYS)
        << "no more keys than fit the row";
}
