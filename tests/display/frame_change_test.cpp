// A frame's change: rectangles joined where there are more than a change holds, always covering
// every rectangle added, and copied pixel for pixel.
#include "display/frame_change.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool covers(const PixelRect& outer, const PixelRect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top &&
           inner.left + inner.width <= outer.left + outer.width &&
           inner.top + inner.height <= outer.top + outer.height;
}

bool change_covers(const FrameChange& change, const PixelRect& rect) {
    for (int32_t i = 0; i < change.count; ++i)
        if (covers(change.rects[i], rect)) return true;
    return false;
}

// Past four rectangles the two nearest are joined, whichever order they come in; every rectangle
// added stays covered, and an empty one adds nothing.
TEST(FrameChange, JoinsTheRectanglesThatWasteTheLeast) {
    const std::vector<PixelRect> rects = {
        {0, 0, 8, 16}, {600, 380, 8, 16}, {8, 0, 8, 16}, {0, 380, 8, 16}, {600, 0, 8, 16}};
    FrameChange change{};
    change_add_rect(change, {5, 5, 0, 10});
    EXPECT_EQ(change.count, 0) << "an empty rectangle";
    for (const PixelRect& r : rects) change_add_rect(change, r);
    ASSERT_EQ(change.count, FRAME_CHANGE_RECTS);
    for (const PixelRect& r : rects) EXPECT_TRUE(change_covers(change, r));
    EXPECT_TRUE(change_covers(change, {0, 0, 16, 16})) << "the two neighbours became one";

    FrameChange all{};
    change_add(all, change);
    change_add(all, {1, {{0, 0, 640, 400}}});
    EXPECT_EQ(all.count, FRAME_CHANGE_RECTS);
    EXPECT_TRUE(change_covers(all, {0, 0, 640, 400})) << "joined with one it holds, no waste";
}

TEST(FrameChange, SpansOfRedrawnCellsBecomeRowsOfPixels) {
    const RedrawnSpan spans[] = {{2, 4}, {80, -1}, {0, 0}};
    FrameChange change = change_of_spans(spans, 3, 8, 16);
    ASSERT_EQ(change.count, 2);
    EXPECT_TRUE(change_covers(change, {16, 0, 24, 16}));
    EXPECT_TRUE(change_covers(change, {0, 32, 8, 16}));
    EXPECT_FALSE(change_covers(change, {0, 16, 8, 16})) << "a row without a redrawn cell";
}

TEST(FrameChange, CopiesOnlyTheChangedPixels) {
    constexpr int W = 6, H = 4;
    std::vector<uint32_t> from(W * H), to(W * H, 0);
    for (int i = 0; i < W * H; ++i) from[size_t(i)] = uint32_t(i + 1);
    change_copy_pixels(to.data(), from.data(), W, {1, {{1, 1, 3, 2}}});
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
            EXPECT_EQ(to[size_t(y * W + x)], inside ? from[size_t(y * W + x)] : 0u)
                << x << "," << y;
        }
}

} // namespace
