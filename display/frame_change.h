// A frame's change: the rectangles of pixels in which a frame differs from the frame the window
// drew before it. Pure functions of rectangles and pixel buffers, shared by the composer, which
// records the change of every frame it publishes, and the window, which copies only the change
// to its picture.
#pragma once

#include <cstdint>

// A rectangle of a frame, in frame pixels.
struct PixelRect {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};

// Where a frame differs from the last frame the window had drawn when it was composed: a few
// rectangles that together cover every changed pixel (they may cover more). A frame composed
// while its predecessor was still undrawn also covers its predecessor's change, so that the
// window, drawing only the newest frame, misses no change of a frame it skipped.
inline constexpr int32_t FRAME_CHANGE_RECTS = 4;
struct FrameChange {
    int32_t count; // rectangles in use; 0: the frame shows what its predecessor showed
    PixelRect rects[FRAME_CHANGE_RECTS];
};

// The columns of one row of cells that were redrawn: first > last when none was.
struct RedrawnSpan {
    int32_t first;
    int32_t last;
};

// The smallest rectangle that holds both.
PixelRect change_rect_union(const PixelRect& a, const PixelRect& b);

// Adds `rect` to `change` (an empty rectangle adds nothing). Past FRAME_CHANGE_RECTS rectangles
// the two whose joint bounding box wastes the least area are joined into it.
void change_add_rect(FrameChange& change, PixelRect rect);

// Adds every rectangle of `more` to `change`.
void change_add(FrameChange& change, const FrameChange& more);

// The change of `rows` rows of cells of cell_width by cell_height pixels, of which `spans` says
// which columns were redrawn.
FrameChange change_of_spans(const RedrawnSpan* spans, int32_t rows, int32_t cell_width,
                            int32_t cell_height);

// Copies the pixels of `change` from `from` to `to`, two buffers of frames `width` pixels wide.
void change_copy_pixels(uint32_t* to, const uint32_t* from, int32_t width,
                        const FrameChange& change);
