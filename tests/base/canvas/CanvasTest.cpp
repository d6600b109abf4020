#include "base/canvas/Canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace quavera {
namespace {

constexpr TColor kGround = 0x123456;   // the surface before drawing
constexpr TColor kPen = clBlack;
constexpr TColor kBrush = clAqua;

// One character per pixel: '.' untouched, '#' pen, 'o' brush.
std::vector<std::string> picture(const Canvas& canvas)
{
    std::vector<std::string> rows;
    for (int y = 0; y < canvas.Height(); ++y) {
        std::string row;
        for (int x = 0; x < canvas.Width(); ++x) {
            const TColor c = canvas.Pixel(x, y);
            row += c == kGround ? '.' : c == kPen ? '#' : c == kBrush ? 'o' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

Canvas blank(int width, int height)
{
    Canvas canvas(width, height, kGround);
    canvas.SetPenColor(kPen);
    canvas.SetBrushColor(kBrush);
    return canvas;
}

Canvas line(int width, int height, int x0, int y0, int x1, int y1)
{
    Canvas canvas = blank(width, height);
    canvas.MoveTo(x0, y0);
    canvas.LineTo(x1, y1);
    return canvas;
}

TEST(CanvasRectangle, OutlinesWithThePenAndFillsWithTheBrush)
{
    Canvas canvas = blank(8, 6);
    canvas.Rectangle(1, 1, 7, 5);
    EXPECT_EQ(picture(canvas), (std::vector<std::string>{
                                   "........",
                                   ".######.",
                                   ".#oooo#.",
                                   ".#oooo#.",
                                   ".######.",
                                   "........",
                               }));
}

TEST(CanvasRectangle, IsClippedToTheSurface)
{
    Canvas canvas = blank(6, 4);
    canvas.Rectangle(-2, 1, 4, 10);
    EXPECT_EQ(picture(canvas), (std::vector<std::string>{
                                   "......",
                                   "####..",
                                   "ooo#..",
                                   "ooo#..",
                               }));
}

TEST(CanvasRectangle, SwappedCornersDrawTheSameAndEmptyDrawsNothing)
{
    Canvas forward = blank(6, 5), swapped = blank(6, 5), empty = blank(6, 5);
    forward.Rectangle(1, 1, 5, 4);
    swapped.Rectangle(5, 4, 1, 1);
    empty.Rectangle(2, 1, 2, 4);
    empty.Rectangle(1, 3, 5, 3);
    EXPECT_EQ(picture(swapped), picture(forward));
    EXPECT_EQ(picture(empty), picture(blank(6, 5)));
}

// The same rectangle again covers every line drawn over the last one, however the lines
// lay: the canvas refills only where they went, so one it missed would leave its pixels.
TEST(CanvasRectangle, TheSameRectangleAgainCoversEveryLineDrawnSince)
{
    struct Line {
        int x0, y0, x1, y1;
    };
    struct Case {
        const char* name;
        std::vector<Line> lines;
    };
    std::vector<Line> manyFlat;
    for (int y = 3; y < 60; y += 3) manyFlat.push_back({0, y, 40 + y, y});
    const std::vector<Case> cases = {
        {"steep, across a boundary of eight columns", {{7, 10, 8, 150}, {15, 150, 16, 3}}},
        {"flat across the width", {{0, 50, 255, 50}, {-20, 51, 300, 52}}},
        {"diagonal", {{0, 0, 255, 159}, {255, 0, 0, 159}}},
        {"more flat lines than are kept apart", manyFlat},
        {"partly off the surface", {{-50, 80, 30, 90}, {250, -40, 260, 200}, {100, 150, 120, 400}}},
        {"on the outline", {{0, 0, 0, 160}, {0, 159, 256, 159}}},
        {"a point's neighbour and a short run", {{100, 100, 101, 100}, {31, 7, 33, 8}}},
    };
    for (const Case& c : cases) {
        Canvas canvas = blank(256, 160);
        canvas.Rectangle(0, 0, 256, 160);
        canvas.SetPenColor(clRed);
        for (const Line& l : c.lines) {
            canvas.MoveTo(l.x0, l.y0);
            canvas.LineTo(l.x1, l.y1);
        }
        canvas.SetPenColor(kPen);
        canvas.Rectangle(0, 0, 256, 160);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 256; ++x) {
                const TColor expected = x == 0 || x == 255 || y == 0 || y == 159 ? kPen : kBrush;
                ASSERT_EQ(canvas.Pixel(x, y), expected) << c.name << " at " << x << "," << y;
            }
    }
}

TEST(CanvasLine, LeavesTheEndPointUndrawnAndMovesThePen)
{
    Canvas canvas = blank(6, 3);
    canvas.MoveTo(1, 1);
    canvas.LineTo(4, 1);
    EXPECT_EQ(canvas.PenX(), 4);
    EXPECT_EQ(canvas.PenY(), 1);
    canvas.LineTo(4, 1);   // length zero: nothing
    EXPECT_EQ(picture(canvas), (std::vector<std::string>{
                                   "......",
                                   ".###..",
                                   "......",
                               }));
}

struct TieCase {
    const char* name;
    int x0, y0, x1, y1;
    std::vector<std::string> expected;
};

void PrintTo(const TieCase& c, std::ostream* os) { *os << c.name; }

// Where the exact line passes midway between two pixels the larger coordinate wins,
// whichever way the line runs.
const TieCase kTieCases[] = {
    {"FlatDownRight", 0, 0, 4, 2, {"#....", ".##..", "...#."}},
    {"FlatUpLeft", 4, 2, 0, 0, {".....", ".##..", "...##"}},
    {"FlatUpRight", 0, 2, 4, 0, {".....", "..##.", "##..."}},
    {"SteepDownRight", 0, 0, 2, 4, {"#..", ".#.", ".#.", "..#", "..."}},
    {"SteepUpLeft", 2, 4, 0, 0, {"...", ".#.", ".#.", "..#", "..#"}},
    {"SteepDownLeft", 2, 0, 0, 4, {"..#", "..#", ".#.", ".#.", "..."}},
    {"Diagonal", 0, 0, 3, 3, {"#...", ".#..", "..#.", "...."}},
    {"ThirdsHaveNoTie", 0, 0, 3, 1, {"##..", "..#.", "...."}},
};

class CanvasTie : public ::testing::TestWithParam<TieCase> {};

TEST_P(CanvasTie, TakesTheLargerCoordinate)
{
    const TieCase& c = GetParam();
    const int width = static_cast<int>(c.expected[0].size());
    const int height = static_cast<int>(c.expected.size());
    EXPECT_EQ(picture(line(width, height, c.x0, c.y0, c.x1, c.y1)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Canvas, CanvasTie, ::testing::ValuesIn(kTieCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasLine, ClippedLinesMatchTheSameLinesDrawnWhole)
{
    // The same line on a surface large enough to hold it, cropped, is the reference.
    constexpr int kWidth = 16, kHeight = 10, kRoom = 400, kOffset = 200;
    std::mt19937 random(160);
    std::uniform_int_distribution<int> coordinate(-150, 150);
    for (int round = 0; round < 3000; ++round) {
        const int x0 = coordinate(random), y0 = coordinate(random);
        const int x1 = round % 3 ? coordinate(random) : coordinate(random) / 20 + 8;
        const int y1 = round % 3 ? coordinate(random) : coordinate(random) / 20 + 5;
        const Canvas clipped = line(kWidth, kHeight, x0, y0, x1, y1);
        const Canvas whole = line(kRoom, kRoom, x0 + kOffset, y0 + kOffset, x1 + kOffset, y1 + kOffset);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(clipped.Pixel(x, y), whole.Pixel(x + kOffset, y + kOffset))
                    << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ") at " << x << "," << y;
    }
}

TEST(CanvasLine, EveryPixelIsTheNearestOnTheMinorAxisThroughRandomLines)
{
    // The raster rule evaluated pixel by pixel for each step along the major axis: the
    // minor coordinate nearest the exact line, floor(minor0 + k * dMinor / dMajor + 1/2),
    // which takes the larger coordinate at a tie. Lines of every slope, steep plot traces
    // and flat ones, wholly and partly on the surface.
    constexpr int kWidth = 40, kHeight = 30;
    std::mt19937 random(512);
    std::uniform_int_distribution<int> coordinate(-20, 60);
    std::uniform_int_distribution<int> nearby(-3, 3);
    auto floorDiv = [](long long n, long long d) { return n / d - ((n % d != 0) && ((n < 0) != (d < 0))); };
    for (int round = 0; round < 4000; ++round) {
        const int x0 = coordinate(random), y0 = coordinate(random);
        // A third of them as a plot's trace runs: the next column, anywhere up or down.
        const int x1 = round % 3 ? coordinate(random) : x0 + 1 + nearby(random) / 3;
        const int y1 = coordinate(random);
        const Canvas drawn = line(kWidth, kHeight, x0, y0, x1, y1);
        const long long dx = x1 - x0, dy = y1 - y0;
        const bool xMajor = std::llabs(dx) >= std::llabs(dy);
        const long long b = xMajor ? std::llabs(dx) : std::llabs(dy);
        const long long dMinor = xMajor ? dy : dx;
        std::vector<std::string> rows(kHeight, std::string(kWidth, '.'));
        for (long long k = 0; k < b; ++k) {
            const long long major = (xMajor ? x0 : y0) + (xMajor ? (dx > 0 ? k : -k) : (dy > 0 ? k : -k));
            const long long minor = (xMajor ? y0 : x0) + floorDiv(2 * k * dMinor + b, 2 * b);
            const long long x = xMajor ? major : minor, y = xMajor ? minor : major;
            if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
                rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
        }
        ASSERT_EQ(picture(drawn), rows) << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ")";
    }
}

TEST(CanvasLine, FarEndsAreClippedWithoutOverflow)
{
    const int far = 1 << 30;
    EXPECT_EQ(picture(line(5, 3, -far, 1, far, 1)), (std::vector<std::string>{".....", "#####", "....."}));
    EXPECT_EQ(picture(line(5, 3, 2, -far, 2, far)), (std::vector<std::string>{"..#..", "..#..", "..#.."}));
    EXPECT_EQ(picture(line(5, 3, 300, -82, 301, -80)), picture(blank(5, 3)));
    EXPECT_EQ(picture(line(5, 3, 2, -1, 3, -82)), picture(blank(5, 3)));
}


// The layout of an X screen of depth 24 and of Qt's RGB32 images: 0xFFRRGGBB.
constexpr PixelLayout kScreenLayout{16, 8, 0, 0xFF000000u};

TEST(CanvasLayout, HoldsPixelsInTheScreensLayoutAndReadsColoursBack)
{
    Canvas canvas(3, 3, clBlue, kScreenLayout);
    EXPECT_EQ(canvas.Pixels()[0], 0xFF0000FFu);
    canvas.SetPenColor(clRed);
    canvas.SetBrushColor(clAqua);
    EXPECT_EQ(canvas.PenColor(), clRed);
    EXPECT_EQ(canvas.BrushColor(), clAqua);
    canvas.Rectangle(0, 0, 3, 3);
    EXPECT_EQ(canvas.Pixels()[0], 0xFFFF0000u);  // the outline: red
    EXPECT_EQ(canvas.Pixels()[4], 0xFF00FFFFu);  // the middle: aqua
    EXPECT_EQ(canvas.Pixel(0, 0), clRed);
    EXPECT_EQ(canvas.Pixel(1, 1), clAqua);

    // Taken back to colour values, every pixel, the pen and the brush keep their colours.
    canvas.SetLayout(kColorValueLayout);
    EXPECT_EQ(canvas.Pixels()[0], 0x0000FFu);
    EXPECT_EQ(canvas.Pixels()[4], 0xFFFF00u);
    EXPECT_EQ(canvas.PenColor(), clRed);
    canvas.SetPenColor(clBlue);
    canvas.MoveTo(0, 1);
    canvas.LineTo(3, 1);
    EXPECT_EQ(canvas.Pixels()[4], 0xFF0000u);
    canvas.SetBrushColor(0x123456);
    canvas.SetLayout(kScreenLayout);
    EXPECT_EQ(canvas.Pixels()[4], 0xFF0000FFu);
    EXPECT_EQ(canvas.Pixels()[7], 0xFFFF0000u);
    EXPECT_EQ(canvas.PenColor(), clBlue);
    EXPECT_EQ(canvas.BrushColor(), TColor{0x123456});
}

} // namespace
} // namespace quavera

namespace quavera {
namespace {

// Every pixel that differs from `before` lies in one of `areas`, which lie on the surface.
void expectChangesWithin(const std::vector<std::uint32_t>& before, const Canvas& canvas,
                         const std::vector<CanvasArea>& areas, const std::string& step)
{
    for (const CanvasArea& a : areas) {
        ASSERT_TRUE(a.x1 >= 0 && a.x1 < a.x2 && a.x2 <= canvas.Width() && a.y1 >= 0 && a.y1 < a.y2 &&
                    a.y2 <= canvas.Height())
            << step << ": area " << a.x1 << "," << a.y1 << " to " << a.x2 << "," << a.y2;
    }
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * canvas.Width() + x;
            if (before[i] == canvas.Pixels()[i])
                continue;
            const bool within = std::any_of(areas.begin(), areas.end(), [x, y](const CanvasArea& a) {
                return a.x1 <= x && x < a.x2 && a.y1 <= y && y < a.y2;
            });
            ASSERT_TRUE(within) << step << ": pixel " << x << "," << y << " changed outside the areas";
        }
}

long long pixelsIn(const std::vector<CanvasArea>& areas)
{
    long long sum = 0;
    for (const CanvasArea& a : areas) sum += static_cast<long long>(a.x2 - a.x1) * (a.y2 - a.y1);
    return sum;
}

TEST(CanvasChanges, AFreshCanvasHasChangedEverywhereThenNowhere)
{
    Canvas canvas = blank(20, 10);
    const std::vector<CanvasArea> whole{{0, 0, 20, 10}};
    EXPECT_EQ(canvas.TakeChanges(), whole);
    EXPECT_TRUE(canvas.TakeChanges().empty());
    canvas.SetLayout(PixelLayout{16, 8, 0, 0xFF000000u});
    EXPECT_EQ(canvas.TakeChanges(), whole) << "every pixel is written anew in another layout";
    Canvas empty(0, 0);
    EXPECT_TRUE(empty.TakeChanges().empty());
}

// A plot's round: the same rectangle, a thin trace. What changed is where the last trace
// was and where the new one is, not the whole surface.
TEST(CanvasChanges, APlotsRoundChangesWhereTheTracesWentOnly)
{
    Canvas canvas = blank(256, 160);
    canvas.Rectangle(0, 0, 256, 160);
    canvas.MoveTo(100, 20);
    canvas.LineTo(100, 140); // a column: one piece of eight columns, 120 rows
    canvas.TakeChanges();

    std::vector<std::uint32_t> before = canvas.Pixels();
    canvas.Rectangle(0, 0, 256, 160); // clears the column again
    canvas.MoveTo(30, 60);
    canvas.LineTo(30, 70);
    std::vector<CanvasArea> areas = canvas.TakeChanges();
    expectChangesWithin(before, canvas, areas, "second round");
    EXPECT_LE(pixelsIn(areas), 8 * 120 + 8 * 11);

    // A flat line across the surface is one row, not every piece's full height (the lines
    // since the last rectangle are told again, until the next one).
    before = canvas.Pixels();
    canvas.MoveTo(0, 150);
    canvas.LineTo(256, 150);
    areas = canvas.TakeChanges();
    expectChangesWithin(before, canvas, areas, "flat line");
    EXPECT_LE(pixelsIn(areas), 256 + 8 * 11);
}

// Drawing without asking, asking without drawing, lines on and off the surface, other
// rectangles, layouts: after every step every changed pixel lies in what the canvas says.
TEST(CanvasChanges, EveryChangedPixelIsReportedThroughRandomDrawing)
{
    std::mt19937 random(20261221);
    auto uniform = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    Canvas canvas = blank(64, 40);
    canvas.TakeChanges();
    std::vector<std::uint32_t> before = canvas.Pixels();
    for (int step = 0; step < 3000; ++step) {
        switch (uniform(0, 9)) {
        case 0:
        case 1:
            canvas.Rectangle(0, 0, 64, 40); // the plot's clearing
            break;
        case 2:
            canvas.Rectangle(uniform(-10, 70), uniform(-10, 50), uniform(-10, 70), uniform(-10, 50));
            break;
        case 3:
            canvas.SetPenColor(uniform(0, 1) ? clRed : kPen);
            break;
        case 4:
            canvas.SetBrushColor(uniform(0, 1) ? kBrush : clBlue);
            break;
        case 5:
            if (uniform(0, 20) == 0)
                canvas.SetLayout(uniform(0, 1) ? PixelLayout{16, 8, 0, 0xFF000000u} : kColorValueLayout);
            break;
        case 6: // flat lines, many of them at times
            canvas.MoveTo(uniform(-20, 80), uniform(-5, 45));
            canvas.LineTo(uniform(-20, 80), canvas.PenY() + uniform(-1, 1));
            break;
        default:
            canvas.MoveTo(uniform(-30, 90), uniform(-30, 70));
            canvas.LineTo(uniform(-30, 90), uniform(-30, 70));
            break;
        }
        if (uniform(0, 3) == 0) {
            const std::vector<CanvasArea> areas = canvas.TakeChanges();
            expectChangesWithin(before, canvas, areas, "step " + std::to_string(step));
            if (HasFatalFailure())
                return;
            before = canvas.Pixels();
        }
    }
}

} // namespace
} // namespace quavera
