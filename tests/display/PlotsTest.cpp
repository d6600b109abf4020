#include "display/Plots.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace quavera {
namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 160;
constexpr TColor kStartupPicture = 0x3366CC;   // whatever the surface showed before
constexpr std::int32_t kOffSurface = 256;      // a cursor column that draws no line

class PlotTest : public ::testing::Test {
protected:
    Canvas canvas{kWidth, kHeight, kStartupPicture};
};

SpectrumArray flatSpectrum(double value)
{
    SpectrumArray values{};
    for (int k = 1; k <= 512; ++k) values[k] = value;
    return values;
}

// Rows of column x holding colour, among rows first..last.
std::set<int> rowsOf(const Canvas& canvas, int x, TColor colour, int first = 0, int last = kHeight - 1)
{
    std::set<int> rows;
    for (int y = first; y <= last; ++y)
        if (canvas.Pixel(x, y) == colour) rows.insert(y);
    return rows;
}

std::set<int> rangeOf(int first, int last)
{
    std::set<int> rows;
    for (int y = first; y <= last; ++y) rows.insert(y);
    return rows;
}

// Columns black from top to bottom.
std::set<int> solidBlackColumns(const Canvas& canvas)
{
    std::set<int> columns;
    for (int x = 0; x < canvas.Width(); ++x)
        if (rowsOf(canvas, x, clBlack).size() == static_cast<std::size_t>(canvas.Height())) columns.insert(x);
    return columns;
}

// ---- Spectrum plot ----

using SpectrumPlot = PlotTest;

TEST_F(SpectrumPlot, ClearsToAquaWithABlackOutline)
{
    drawSpectrum(canvas, flatSpectrum(0), kOffSurface);
    for (int x = 0; x < kWidth; ++x) {
        ASSERT_EQ(canvas.Pixel(x, 0), clBlack) << x;
        ASSERT_EQ(canvas.Pixel(x, kHeight - 1), clBlack) << x;
        for (int y = 1; y < kHeight - 1; ++y) {
            const bool outline = x == 0 || x == kWidth - 1;
            const bool trace = y == 144 || (x == 1 && y >= 72 && y < 144);
            ASSERT_EQ(canvas.Pixel(x, y), outline || trace ? clBlack : clAqua) << x << "," << y;
        }
    }
}

TEST_F(SpectrumPlot, FirstSegmentRunsFromTheTopLeftCorner)
{
    // From (0, 0) to (1, 144): the upper half in column 0, from the midway tie on in column 1.
    drawSpectrum(canvas, flatSpectrum(0), kOffSurface);
    EXPECT_EQ(rowsOf(canvas, 1, clBlack, 1, 158), rangeOf(72, 144));

    drawSpectrum(canvas, flatSpectrum(1.0), kOffSurface);   // to (1, 134): the tie at row 67
    EXPECT_EQ(rowsOf(canvas, 1, clBlack, 1, 158), rangeOf(67, 134));
}

struct RowCase {
    const char* name;
    double value;
    std::set<int> rows;   // black rows of an inner column, outline rows left out
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

const RowCase kRowCases[] = {
    {"Zero", 0.0, {144}},
    {"QuarterTiesToEven142", 0.25, {142}},
    {"ThreeQuartersTiesToEven136", 0.75, {136}},
    {"FiveQuartersTiesToEven132", 1.25, {132}},
    {"One", 1.0, {134}},
    {"OneRowBelowTheTop", 14.3, {1}},
    {"TopRowIsTheOutline", 14.4, {}},
    {"FullScaleIsAboveTheSurface", 22.627417, {}},
};

class SpectrumRows : public SpectrumPlot, public ::testing::WithParamInterface<RowCase> {};

TEST_P(SpectrumRows, FlatSpectrumPlotsOnItsRow)
{
    const RowCase& c = GetParam();
    drawSpectrum(canvas, flatSpectrum(c.value), kOffSurface);
    for (int x = 2; x < kWidth - 1; ++x) ASSERT_EQ(rowsOf(canvas, x, clBlack, 1, 158), c.rows) << x;
}

INSTANTIATE_TEST_SUITE_P(Spectrum, SpectrumRows, ::testing::ValuesIn(kRowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpectrumPlot, PeakShowsInItsColumn)
{
    SpectrumArray values{};
    values[129] = values[385] = 5.656854;   // row round(87.43146) = 87
    drawSpectrum(canvas, values, kOffSurface);
    // 57 rows up and down again: each column takes its half of both steep segments.
    EXPECT_EQ(rowsOf(canvas, 129, clBlack, 1, 158), rangeOf(87, 115));
    EXPECT_EQ(rowsOf(canvas, 128, clBlack, 1, 158), rangeOf(116, 144));
    EXPECT_EQ(rowsOf(canvas, 130, clBlack, 1, 158), rangeOf(116, 144));
    EXPECT_EQ(rowsOf(canvas, 129 + 2, clBlack, 1, 158), (std::set<int>{144}));
}

TEST_F(SpectrumPlot, SlotsBeyond255ChangeNothingOnTheSurface)
{
    drawSpectrum(canvas, flatSpectrum(0), kOffSurface);
    const std::vector<TColor> quiet = canvas.Pixels();

    SpectrumArray wild{};
    std::mt19937 random(256);
    std::uniform_real_distribution<double> magnitude(0, 22.63);
    for (int k = 256; k <= 512; ++k) wild[k] = magnitude(random);
    drawSpectrum(canvas, wild, kOffSurface);
    EXPECT_EQ(canvas.Pixels(), quiet);
}

TEST_F(SpectrumPlot, SegmentTowardsSlot256ColoursColumn255)
{
    // One column wider, column 255 is inside the outline and shows that segment: from
    // (255, 144) up to (256, 134), the rows before the midway tie.
    Canvas wider(kWidth + 1, kHeight, kStartupPicture);
    SpectrumArray values{};
    values[256] = 1.0;
    drawSpectrum(wider, values, kOffSurface);
    EXPECT_EQ(rowsOf(wider, 255, clBlack, 1, 158), rangeOf(140, 144));
}

struct CursorCase {
    std::int32_t position;
    std::set<int> solidColumns;
};

void PrintTo(const CursorCase& c, std::ostream* os)
{
    *os << "cursor at " << c.position << ", solid columns";
    for (int column : c.solidColumns) *os << ' ' << column;
}

// "At128", "AtMinus5": the cursor's position names the case.
std::string cursorCaseName(const ::testing::TestParamInfo<CursorCase>& info)
{
    const std::int32_t position = info.param.position;
    return (position < 0 ? "AtMinus" : "At") + std::to_string(position < 0 ? -position : position);
}

class SpectrumCursor : public SpectrumPlot, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(SpectrumCursor, DrawsAFullHeightLineOnTheSurfaceOnly)
{
    drawSpectrum(canvas, flatSpectrum(0.5), GetParam().position);
    EXPECT_EQ(solidBlackColumns(canvas), GetParam().solidColumns);
}

INSTANTIATE_TEST_SUITE_P(Spectrum, SpectrumCursor,
                         ::testing::Values(CursorCase{0, {0, 255}}, CursorCase{1, {0, 1, 255}},
                                           CursorCase{128, {0, 128, 255}}, CursorCase{255, {0, 255}},
                                           CursorCase{256, {0, 255}}, CursorCase{-5, {0, 255}}),
                         cursorCaseName);

TEST_F(SpectrumPlot, CoversTheStartupPicture)
{
    drawSpectrum(canvas, flatSpectrum(3.0), kOffSurface);
    for (TColor c : canvas.Pixels()) ASSERT_NE(c, kStartupPicture);
    EXPECT_EQ(canvas.PenColor(), clBlack);
}

// ---- Waveform plot ----

using WaveformPlot = PlotTest;

std::vector<std::uint8_t> constantBlock(std::uint8_t value, std::size_t size = 2048)
{
    return std::vector<std::uint8_t>(size, value);
}

Canvas waveform(const std::vector<std::uint8_t>& block, std::int32_t size)
{
    Canvas canvas(kWidth, kHeight, kStartupPicture);
    drawWaveform(canvas, block.data(), size, kOffSurface);
    return canvas;
}

TEST_F(WaveformPlot, SilenceGivesFrameGridAndFlatTrace)
{
    const auto block = constantBlock(128);
    drawWaveform(canvas, block.data(), 2048, kOffSurface);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            TColor expected = clAqua;
            if (y == 16 || y == 144) expected = x == kWidth - 1 ? clBlack : clBlue;   // grid over the outline, end undrawn
            else if (y == 0 || y == 80 || y == 159 || x == 0 || x == kWidth - 1) expected = clBlack;
            ASSERT_EQ(canvas.Pixel(x, y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(canvas.PenColor(), clBlack);
}

struct ByteRowCase {
    std::uint8_t byte;
    int row;
};

void PrintTo(const ByteRowCase& c, std::ostream* os) { *os << "byte " << int(c.byte) << " on row " << c.row; }

class WaveformRounding : public WaveformPlot, public ::testing::WithParamInterface<ByteRowCase> {};

TEST_P(WaveformRounding, ByteLandsOnItsRow)
{
    const auto block = constantBlock(GetParam().byte);
    drawWaveform(canvas, block.data(), 2048, kOffSurface);
    for (int x = 1; x < kWidth - 1; ++x)
        ASSERT_EQ(rowsOf(canvas, x, clBlack, 1, 158), (std::set<int>{GetParam().row})) << x;
}

INSTANTIATE_TEST_SUITE_P(Waveform, WaveformRounding,
                         ::testing::Values(ByteRowCase{128, 80}, ByteRowCase{129, 80}, ByteRowCase{131, 78},
                                           ByteRowCase{133, 78}, ByteRowCase{127, 80}, ByteRowCase{125, 82},
                                           ByteRowCase{255, 16}, ByteRowCase{0, 144}, ByteRowCase{1, 144},
                                           ByteRowCase{192, 48}),
                         [](const auto& info) {
                             return "Byte" + std::to_string(info.param.byte) + "OnRow" + std::to_string(info.param.row);
                         });

TEST_F(WaveformPlot, FirstSegmentRisesFromTheZeroLine)
{
    auto block = constantBlock(128);
    block[0] = 255;
    drawWaveform(canvas, block.data(), 2048, kOffSurface);
    EXPECT_EQ(canvas.Pixel(0, 16), clBlack);    // the trace reaches the maximum line
    EXPECT_EQ(canvas.Pixel(0, 144), clBlue);
    EXPECT_EQ(rowsOf(canvas, 1, clBlack, 1, 158), rangeOf(48, 80));

    block[0] = 0;
    drawWaveform(canvas, block.data(), 2048, kOffSurface);
    EXPECT_EQ(canvas.Pixel(0, 144), clBlack);
    EXPECT_EQ(canvas.Pixel(0, 16), clBlue);
    EXPECT_EQ(rowsOf(canvas, 1, clBlack, 1, 158), rangeOf(80, 112));
}

TEST_F(WaveformPlot, OnlyEveryEighthByteAndNoLengthAbove2040Matter)
{
    std::mt19937 random(2041);
    std::vector<std::uint8_t> block(2048);
    for (auto& b : block) b = static_cast<std::uint8_t>(random());
    const std::vector<TColor> reference = waveform(block, 2048).Pixels();

    auto between = block;
    for (std::size_t i = 0; i < between.size(); ++i)
        if (i % 8) between[i] = static_cast<std::uint8_t>(random());
    EXPECT_EQ(waveform(between, 2048).Pixels(), reference);
    for (std::int32_t size : {2041, 2044, 2047})
        EXPECT_EQ(waveform(block, size).Pixels(), reference) << size;
}

TEST_F(WaveformPlot, ShortBlockEndsOnTheZeroLine)
{
    // Bytes past the block's length would plot on the minimum line if they were read.
    auto buffer = constantBlock(0);
    std::fill(buffer.begin(), buffer.begin() + 1000, 255);
    const Canvas shortBlock = waveform(buffer, 1000);

    auto padded = constantBlock(128);
    std::fill(padded.begin(), padded.begin() + 1000, 255);
    EXPECT_EQ(shortBlock.Pixels(), waveform(padded, 2048).Pixels());
    EXPECT_EQ(shortBlock.Pixel(124, 16), clBlack);   // byte 992, the last one inside
    EXPECT_EQ(shortBlock.Pixel(125, 80), clBlack);   // byte 1000 lies beyond

    Canvas empty(kWidth, kHeight, kStartupPicture);
    drawWaveform(empty, nullptr, 0, kOffSurface);
    EXPECT_EQ(empty.Pixels(), waveform(constantBlock(128), 2048).Pixels());
}

class WaveformCursor : public WaveformPlot, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(WaveformCursor, DrawsAFullHeightLineOnTheSurfaceOnly)
{
    const auto block = constantBlock(128);
    drawWaveform(canvas, block.data(), 2048, GetParam().position);
    EXPECT_EQ(solidBlackColumns(canvas), GetParam().solidColumns);
}

// Column 0 is solid only under the cursor: the grid lines start blue on the outline.
INSTANTIATE_TEST_SUITE_P(Waveform, WaveformCursor,
                         ::testing::Values(CursorCase{0, {0, 255}}, CursorCase{128, {128, 255}},
                                           CursorCase{255, {255}}, CursorCase{256, {255}}),
                         cursorCaseName);

// ---- A plot over the plot before it ----

// One picture drawn on a canvas that may already hold others.
struct Picture {
    const char* name;
    std::function<void(Canvas&)> draw;
};

SpectrumArray spikeAt(int slot, double value)
{
    SpectrumArray values{};
    values[slot] = value;
    return values;
}

std::vector<std::uint8_t> sawBlock(int step)
{
    std::vector<std::uint8_t> block(2048);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * static_cast<std::size_t>(step));
    return block;
}

// Each picture over another leaves nothing of it behind: the canvas equals one that never
// showed anything but the last picture, and the pixels the earlier ones drew are what the
// last one gives them.
TEST(PlotOverPlot, LeavesNothingOfThePictureBefore)
{
    const auto spike = spikeAt(101, 14.4);      // slot 101 reaches row 0 in column 101
    const auto silence = flatSpectrum(0);
    const auto loud = flatSpectrum(22.627417);  // above the surface: the trace is clipped
    const auto saw = sawBlock(37);
    const auto flat = constantBlock(128);
    const Picture spikePlot{"spike", [&](Canvas& c) { drawSpectrum(c, spike, 200); }};
    const Picture silencePlot{"silence", [&](Canvas& c) { drawSpectrum(c, silence, 10); }};
    const Picture loudPlot{"loud", [&](Canvas& c) { drawSpectrum(c, loud, kOffSurface); }};
    const Picture sawPlot{"saw", [&](Canvas& c) { drawWaveform(c, saw.data(), 2048, 60); }};
    const Picture flatWave{"flat wave", [&](Canvas& c) { drawWaveform(c, flat.data(), 2048, kOffSurface); }};
    // Pixels an earlier picture drew that the last one leaves aqua (x, y).
    struct Case {
        std::vector<Picture> pictures;
        std::vector<std::pair<int, int>> aqua;
    };
    const std::vector<Case> cases = {
        {{spikePlot, silencePlot}, {{101, 1}, {101, 70}, {100, 40}, {200, 50}}},
        {{spikePlot, spikePlot, silencePlot}, {{101, 1}, {200, 100}}},
        {{loudPlot, spikePlot, silencePlot}, {{101, 5}, {1, 1}}},
        {{sawPlot, silencePlot}, {{60, 50}, {50, 16}, {50, 80}, {3, 30}}},
        {{silencePlot, sawPlot, flatWave}, {{60, 50}, {10, 120}}},
        {{sawPlot, sawPlot, flatWave}, {{60, 100}, {20, 40}}},
        {{spikePlot, sawPlot, spikePlot, silencePlot}, {{101, 1}, {50, 16}, {60, 60}}},
    };
    for (const Case& c : cases) {
        std::string names;
        Canvas canvas(kWidth, kHeight, kStartupPicture);
        for (const Picture& picture : c.pictures) {
            picture.draw(canvas);
            names += std::string(names.empty() ? "" : " then ") + picture.name;
        }
        Canvas fresh(kWidth, kHeight, kStartupPicture);
        c.pictures.back().draw(fresh);
        EXPECT_EQ(canvas.Pixels(), fresh.Pixels()) << names;
        for (const auto& [x, y] : c.aqua)
            EXPECT_EQ(canvas.Pixel(x, y), clAqua) << names << " at " << x << "," << y;
    }
}

// The canvas refills only where lines went for the same rectangle in the same colours:
// any other rectangle covers all it covers.
TEST(PlotOverPlot, AnotherRectangleOrOtherColoursFillEverything)
{
    Canvas canvas(kWidth, kHeight, kStartupPicture);
    canvas.SetBrushColor(clAqua);
    canvas.Rectangle(0, 0, kWidth, kHeight);
    canvas.MoveTo(5, 5);
    canvas.LineTo(250, 150);
    canvas.SetBrushColor(clRed);
    canvas.Rectangle(0, 0, kWidth, kHeight);
    EXPECT_EQ(canvas.Pixel(200, 20), clRed);     // far from the line
    EXPECT_EQ(canvas.Pixel(100, 62), clRed);     // on it
    canvas.SetPenColor(clBlue);
    canvas.Rectangle(0, 0, kWidth, kHeight);
    EXPECT_EQ(canvas.Pixel(0, 80), clBlue);      // the outline in the new pen
    EXPECT_EQ(canvas.Pixel(128, 0), clBlue);
    canvas.SetPenColor(clBlack);
    canvas.SetBrushColor(clAqua);
    canvas.Rectangle(10, 10, 20, 20);
    canvas.Rectangle(0, 0, kWidth, kHeight);     // not the last rectangle: everything again
    EXPECT_EQ(canvas.Pixel(200, 20), clAqua);
    EXPECT_EQ(canvas.Pixel(0, 80), clBlack);
    EXPECT_EQ(canvas.Pixel(15, 15), clAqua);
}

} // namespace
} // namespace quavera
