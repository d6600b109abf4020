// Where the plot's legend stands: a grid of 400 x 200 at (64, 10), a legend of 120 x 36,
// 6 px in from the edges.

#include "display/meter/LegendPlace.h"

#include <gtest/gtest.h>

#include <vector>

namespace quavera::meter {
namespace {

constexpr Box kGrid{64, 10, 400, 200};
constexpr Extent kLegend{120, 36};

TEST(LegendPlace, BoxesInTheCorners)
{
    EXPECT_EQ(legendBox(kGrid, kLegend, Corner::TopRight, 6), (Box{338, 16, 120, 36}));
    EXPECT_EQ(legendBox(kGrid, kLegend, Corner::TopLeft, 6), (Box{70, 16, 120, 36}));
    EXPECT_EQ(legendBox(kGrid, kLegend, Corner::BottomRight, 6), (Box{338, 168, 120, 36}));
    EXPECT_EQ(legendBox(kGrid, kLegend, Corner::BottomLeft, 6), (Box{70, 168, 120, 36}));
}

TEST(LegendPlace, TheCornerLeavesTheMarksInView)
{
    // A harmonic's mark and number (24 x 24) at the top right, as at a range of 160 dB;
    // one at the top left; one at the bottom right.
    const Box topRight{400, 20, 24, 24}, topLeft{100, 30, 24, 24}, bottomRight{420, 180, 24, 24};
    const struct {
        const char* name;
        std::vector<Box> marks;
        Corner current;
        Corner expected;
    } cases[] = {
        {"nothing under it: top right", {}, Corner::TopRight, Corner::TopRight},
        {"a mark under it: top left", {topRight}, Corner::TopRight, Corner::TopLeft},
        {"top left taken too: bottom right", {topRight, topLeft}, Corner::TopRight, Corner::BottomRight},
        {"three corners taken: bottom left", {topRight, topLeft, bottomRight}, Corner::TopRight, Corner::BottomLeft},
        {"moved once, it stays while clear", {}, Corner::TopLeft, Corner::TopLeft},
        {"a mark outside every corner", {{250, 100, 24, 24}}, Corner::TopRight, Corner::TopRight},
    };
    for (const auto& c : cases)
        EXPECT_EQ(legendCorner(kGrid, kLegend, 6, c.marks, c.current), c.expected) << c.name;
    // Every corner under a mark: the one that covers least (top left, 4 x 22 px of a mark).
    const std::vector<Box> everywhere{{330, 10, 140, 50}, {186, 30, 24, 24}, {330, 160, 140, 50}, {60, 160, 140, 50}};
    EXPECT_EQ(legendCorner(kGrid, kLegend, 6, everywhere, Corner::TopRight), Corner::TopLeft);
}

} // namespace
} // namespace quavera::meter
