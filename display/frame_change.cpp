/*
 * Keeps a frame's change within FRAME_CHANGE_RECTS rectangles: change_add_rect merges the pair
 * whose union wastes least area, change_add and change_of_spans feed rectangles through it, and
 * change_copy_pixels copies the covered rows between frame buffers.
 */
#include "display/frame_change.h"

#include <algorithm>
#include <cstring>

namespace {

// In 64 bits, so width times height of a large rectangle cannot overflow.
int64_t area(const PixelRect& r) {
    return int64_t(r.width) * r.height;
}

} // namespace

// Works on right and bottom edges: {0,0,8,16} and {16,0,8,16} give {0,0,24,16}.
PixelRect change_rect_union(const PixelRect& a, const PixelRect& b) {
    int32_t left = std::min(a.left, b.left), top = std::min(a.top, b.top);
    int32_t right = std::max(a.left + a.width, b.left + b.width);
    int32_t bottom = std::max(a.top + a.height, b.top + b.height);
    return {left, top, right - left, bottom - top};
}

void change_add_rect(FrameChange& change, PixelRect rect) {
    if (rect.width <= 0 || rect.height <= 0) return;
    // One spare entry: while change.count stays within FRAME_CHANGE_RECTS, the loop below runs at
    // most once.
    PixelRect rects[FRAME_CHANGE_RECTS + 1];
    int32_t count = change.count;
    std::copy(change.rects, change.rects + count, rects);
    rects[count++] = rect;
    while (count > FRAME_CHANGE_RECTS) {
        int32_t join_a = 0, join_b = 1;
        int64_t least_waste = INT64_MAX;
        for (int32_t a = 0; a < count; ++a)
            for (int32_t b = a + 1; b < count; ++b) {
                // Overlapping rectangles can give a negative waste, so they win over disjoint
                // ones, whose waste is never below zero.
                int64_t waste =
                    area(change_rect_union(rects[a], rects[b])) - area(rects[a]) - area(rects[b]);
                if (waste < least_waste) {
                    least_waste = waste;
                    join_a = a;
                    join_b = b;
                }
            }
        rects[join_a] = change_rect_union(rects[join_a], rects[join_b]);
        // The last rectangle takes the joined one's place; when join_b is the last, it is simply
        // dropped.
        rects[join_b] = rects[--count];
    }
    std::copy(rects, rects + count, change.rects);
    change.count = count;
}

void change_add(FrameChange& change, const FrameChange& more) {
    for (int32_t i = 0; i < more.count; ++i) change_add_rect(change, more.rects[i]);
}

FrameChange change_of_spans(const RedrawnSpan* spans, int32_t rows, int32_t cell_width,
                            int32_t cell_height) {
    FrameChange change{};
    // Columns 2 to 5 of row 3, with 8 by 16 cells, give {16, 48, 32, 16}.
    for (int32_t y = 0; y < rows; ++y)
        if (spans[y].first <= spans[y].last)
            change_add_rect(change,
                            {spans[y].first * cell_width, y * cell_height,
                             (spans[y].last - spans[y].first + 1) * cell_width, cell_height});
    return change;
}

void change_copy_pixels(uint32_t* to, const uint32_t* from, int32_t width,
                        const FrameChange& change) {
    for (int32_t i = 0; i < change.count; ++i) {
        const PixelRect& r = change.rects[i];
        for (int32_t y = r.top; y < r.top + r.height; ++y) {
            // Offsets are reckoned in size_t so that row times width cannot overflow; each pixel
            // is 4 bytes.
            size_t at = size_t(y) * size_t(width) + size_t(r.left);
            memcpy(to + at, from + at, size_t(r.width) * 4);
        }
    }
}
