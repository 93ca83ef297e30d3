// The screen and its pages: making the text screen and changing its size, copying pages, and
// choosing the destination, the source and the display page (screen/images.h has the records and
// tables). Program thread only; the display side is held off while the pages are rebuilt.
#pragma once

#include <cstdint>

// 1 while scr_locate may still switch the start-up screen to 50 rows, once.
extern int32_t auto_tall_allowed;

// A text size asked for by scr_width and taken by the next scr_screen; -1 when unset.
struct TextSize {
    int32_t columns;
    int32_t rows;
    int32_t font;
};
extern TextSize pending_text_size;

// Bits of scr_screen's `passed`.
inline constexpr int32_t SCREEN_MODE = 1;
// Bits of scr_width's `passed`.
inline constexpr int32_t WIDTH_COLUMNS = 1;
inline constexpr int32_t WIDTH_ROWS = 2;
// Bit of scr_image_width's `passed`.
inline constexpr int32_t IMAGE_WIDTH_HANDLE = 1;

// Makes the screen (mode 0, text, when `passed`; other modes raise error 5). It is re-created
// only when there is none, its mode changes, or scr_width left a size pending: eight pages, in
// the VideoTextBlock as far as they fit, all blank, page 0 destination, source and display page.
// With the threads running the display side is held off while the pages change.
void scr_screen(int32_t mode, int32_t passed);

// Changes the text size of the screen (`target` 0). `passed`: WIDTH_COLUMNS, WIDTH_ROWS. Picks
// the font from the rows (8 above 49, 14 above 42, else 16; the double-width one for 40 columns
// or fewer) and re-creates the screen unless it already has that size and font.
void scr_width(int32_t target, int32_t columns, int32_t rows, int32_t passed);

// Copies the cells of one page or image into another of the same size and depth; cursor,
// colours and print window of the destination stay as they are. A bad handle raises error 5.
void scr_pcopy(int32_t source, int32_t dest);

void scr_set_dest(int32_t page_or_handle);
void scr_set_source(int32_t page_or_handle);
int32_t scr_get_dest();    // handle of the destination
int32_t scr_get_display(); // handle of the display page

// Width of an image (columns for text); of the destination unless `passed` has IMAGE_WIDTH_HANDLE.
int32_t scr_image_width(int32_t page_or_handle, int32_t passed);
