// What a cell's character stands for as text, for the front ends that show the screen as text
// (a terminal, plain lines): the Unicode character of its glyph, the fonts being in the order of
// code page 437, and a character of ASCII that stands in for it where text must be ASCII. The
// glyphs 0 and 255 are blanks and read as spaces; every other code has a visible character.
#pragma once

#include <cstdint>

// The Unicode character of glyph `code`.
uint32_t cell_text_character(uint8_t code);

// A printable ASCII character (32 to 126) for glyph `code`: itself from 32 to 126, else the letter
// without its accent, a line or a corner for the line drawings, a shape that looks alike.
char cell_text_stand_in(uint8_t code);

// Writes `character` (below 0x110000) as UTF-8 into `out`; returns the number of bytes, 1 to 4.
int cell_text_utf8(uint32_t character, char out[4]);
