// The player's lines: the bytes of standard input gathered one line at a time, kept to what a
// line can give the game, and the keys a line types.
#pragma once

#include "platform/window_keys.h"

#include <cstddef>
#include <string>
#include <vector>

// The keys a line types at the prompt: what fits the command row after the prompt "> ".
inline constexpr size_t PLAIN_LINE_KEYS = 78;
// The bytes of a line that are kept: enough for PLAIN_LINE_KEYS characters of four bytes each.
inline constexpr size_t PLAIN_LINE_BYTES = 1024;

struct PlainLine {
    std::string bytes; // the line so far, without its new line; at most PLAIN_LINE_BYTES
    bool complete;     // its new line has come
};

// Takes bytes of standard input into an incomplete `line`, up to and including its new line;
// returns how many it took (the rest belongs to the lines after it). A line's bytes past
// PLAIN_LINE_BYTES are dropped, and so is a carriage return before the new line.
size_t plain_take_bytes(PlainLine& line, const char* bytes, size_t size);

// The keys of a line's characters (key_typing_character_key), at most `limit`: the line is read as
// UTF-8 when `utf8`, else as ASCII; bytes that make no character and characters without a key are
// skipped.
std::vector<WindowKey> plain_line_keys(const std::string& line, bool utf8, size_t limit);
