// A page's cells read back as the program thread wrote them: one cell, or a row as text, for the
// tests that run the screen without a window.
#pragma once

#include "runtime/shared_bytes.h"
#include "screen/images.h"

#include <cstdint>
#include <string>

// The cell at row, column (1-based) of an image: code in the low byte, attribute in the high one.
inline uint16_t cell_of(const ImageRecord* image, int32_t row, int32_t col) {
    return shared_load_cell(image->data + ((row - 1) * image->width + (col - 1)) * 2);
}

// A row of an image as text, trailing blanks removed.
inline std::string row_text(const ImageRecord* image, int32_t row) {
    std::string text;
    for (int32_t col = 1; col <= image->width; ++col) text += char(cell_of(image, row, col) & 0xFF);
    return text.erase(text.find_last_not_of(' ') + 1);
}
