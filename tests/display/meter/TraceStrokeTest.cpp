// A trace stroked into pixels: a line through pixel centres covers one row (or column) of
// them whole, a slanted one shares each step between two pixels, nothing outside the clip is
// touched, and the cover holds every pixel a stroke changed. On a white 48 x 40 picture, the
// clip (4, 4) to (44, 36).

#include "display/meter/TraceStroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace quavera::meter {
namespace {

constexpr int kWidth = 48, kHeight = 40;
constexpr Box kClip{4, 4, 40, 32};
constexpr std::uint32_t kWhite = 0xffffffffu, kBlack = 0xff000000u;

struct Picture {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kWidth * kHeight, kWhite);
    PixelRows rows() { return {pixels.data(), kWidth, kHeight, kWidth}; }
    // How much darker than white (0..255, by the green byte) the pixel is.
    int ink(int x, int y) const { return 255 - int((pixels[std::size_t(y * kWidth + x)] >> 8) & 0xff); }
};

Picture stroked(const std::vector<TracePoint>& points, std::uint32_t colour = kBlack)
{
    Picture picture;
    strokePolyline(picture.rows(), points, colour, kClip);
    return picture;
}

TEST(TraceStroke, ALineThroughPixelCentresCoversOneRowOrColumnWhole)
{
    const struct {
        const char* name;
        std::vector<TracePoint> points;
        Box covered; // the pixels wholly inked; none beside them
    } cases[] = {
        {"across", {{10.5, 12.5}, {30.5, 12.5}}, {10, 12, 21, 1}},
        {"down", {{20.5, 8.5}, {20.5, 30.5}}, {20, 8, 1, 23}},
        {"across, drawn backwards", {{30.5, 12.5}, {10.5, 12.5}}, {10, 12, 21, 1}},
        {"down and on, two segments", {{20.5, 8.5}, {20.5, 18}, {20.5, 30.5}}, {20, 8, 1, 23}},
    };
    for (const auto& test : cases) {
        const Picture picture = stroked(test.points);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool inside = x >= test.covered.x && x < test.covered.right() && y >= test.covered.y &&
                                    y < test.covered.bottom();
                ASSERT_EQ(picture.ink(x, y), inside ? 255 : 0) << test.name << " at " << x << ", " << y;
            }
    }
}

TEST(TraceStroke, ASlantedLineSharesEachStepBetweenTwoPixels)
{
    // Steep: 2 across over 20 down; each row's ink adds up to one pixel's, in two neighbours.
    const Picture steep = stroked({{10.5, 8.5}, {12.5, 28.5}});
    for (int y = 9; y < 28; ++y) {
        int ink = 0, touched = 0;
        for (int x = 0; x < kWidth; ++x) {
            ink += steep.ink(x, y);
            touched += steep.ink(x, y) > 0;
        }
        EXPECT_NEAR(ink, 255, 2) << "row " << y;
        EXPECT_LE(touched, 2) << "row " << y;
    }
    // Near the centre of row 18 it crosses the centre of column 11; near that of row 23, the
    // boundary between columns 11 and 12: about half each. (Each step is taken half a step
    // back, at the top of its row, as Qt's own antialiased pens do.)
    EXPECT_GE(steep.ink(11, 18), 230);
    EXPECT_NEAR(steep.ink(11, 23), 128, 20);
    EXPECT_NEAR(steep.ink(12, 23), 128, 20);
    // Where two segments meet inside a pixel each takes its part of it, and the pixel shows
    // both over each other: a quarter of the ink gets there twice.
    const Picture joined = stroked({{10.5, 12.5}, {20.5, 12.5}, {30.5, 12.5}});
    EXPECT_EQ(joined.ink(19, 12), 255);
    EXPECT_NEAR(joined.ink(20, 12), 191, 2);
    EXPECT_EQ(joined.ink(21, 12), 255);
    // A colour half transparent leaves half the ink.
    const Picture faint = stroked({{10.5, 12.5}, {30.5, 12.5}}, 0x80000000u);
    EXPECT_NEAR(faint.ink(20, 12), 128, 2);
}

TEST(TraceStroke, NothingOutsideTheClipIsTouched)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<TracePoint>> strokes = {
        {{-20, -20}, {60, 50}},           // across the whole picture
        {{0, 20}, {46, 21}, {47, 39.5}},  // from outside the left edge, along past the right
        {{10, 36}, {40, 36}},             // on the clip's bottom edge, one past its last row
        {{-inf, 20}, {20, 20}, {30, std::nan("")}}, // no point where there is none
        {{-1e12, 5}, {1e12, 30}},         // far beyond it both ways
    };
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const Picture picture = stroked(strokes[i]);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (x < kClip.x || x >= kClip.right() || y < kClip.y || y >= kClip.bottom()) {
                    ASSERT_EQ(picture.ink(x, y), 0) << "stroke " << i << " at " << x << ", " << y;
                }
    }
    // What lies inside is drawn up to the edges.
    int column = 0;
    for (int y = 0; y < kHeight; ++y)
        column += stroked(strokes[0]).ink(20, y);
    EXPECT_NEAR(column, 255, 2);
    EXPECT_GT(stroked(strokes[1]).ink(kClip.x, 20), 100);
}

TEST(TraceStroke, TheCoverHoldsEveryPixelAStrokeChanges)
{
    // Traces as a spectrum's look: a point a column or so apart, rising and falling at random.
    unsigned seed = 2024;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return double(seed >> 8) / double(1u << 24);
    };
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<TracePoint> points;
        for (double x = 1 + 3 * next(); x < 47; x += 0.3 + 3 * next())
            points.push_back({x, 2 + 36 * next()});
        const Picture picture = stroked(points);
        StrokeCover cover(kClip, 8);
        cover.add(points);
        const std::vector<Box> boxes = cover.boxes();
        for (const Box& box : boxes) {
            EXPECT_GE(box.x, kClip.x);
            EXPECT_GE(box.y, kClip.y);
            EXPECT_LE(box.right(), kClip.right());
            EXPECT_LE(box.bottom(), kClip.bottom());
            EXPECT_GT(box.width * box.height, 0);
        }
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (picture.ink(x, y) == 0)
                    continue;
                bool held = false;
                for (const Box& box : boxes)
                    held = held || (x >= box.x && x < box.right() && y >= box.y && y < box.bottom());
                ASSERT_TRUE(held) << "trial " << trial << " at " << x << ", " << y;
            }
    }
    // A cover added to another holds both: a trace that leaves a band still has it restored.
    StrokeCover low(kClip, 8), high(kClip, 8);
    low.add(std::vector<TracePoint>{{5, 30}, {12, 30}});
    high.add(std::vector<TracePoint>{{5, 8}, {12, 8}});
    low.add(high);
    ASSERT_EQ(low.boxes().size(), 2u);
    EXPECT_LE(low.boxes()[0].y, 6);
    EXPECT_GE(low.boxes()[0].bottom(), 32);
}

} // namespace
} // namespace quavera::meter
