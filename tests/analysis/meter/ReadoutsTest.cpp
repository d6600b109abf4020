#include "analysis/meter/Readouts.h"
#include "tests/analysis/meter/ToneBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quavera::meter {
namespace {

std::vector<double> powersOfLevels(const std::vector<double>& levelsDb)
{
    std::vector<double> powers;
    for (const double level : levelsDb) powers.push_back(std::pow(10, level / 10));
    return powers;
}

TEST(LevelDb, TenLogTenWithAFloorForNoPower)
{
    EXPECT_DOUBLE_EQ(levelDb(1.0), 0.0);
    EXPECT_DOUBLE_EQ(levelDb(0.25), 10 * std::log10(0.25));   // a half-scale sine: -6.02
    EXPECT_NEAR(levelDb(0.25), -6.0206, 1e-4);
    EXPECT_DOUBLE_EQ(levelDb(2.0), 10 * std::log10(2.0));
    EXPECT_EQ(levelDb(0.0), kSilenceDb);
    EXPECT_EQ(levelDb(-1e-30), kSilenceDb);
    EXPECT_EQ(levelDb(1e-21), kSilenceDb);
    EXPECT_GT(levelDb(1e-19), kSilenceDb);
}

struct PeakCase {
    std::string name;
    std::vector<double> levelsDb;   // per bin
    double binHz;
    int bin;
    double frequencyHz;
    double levelDb;
};

void PrintTo(const PeakCase& c, std::ostream* os) { *os << c.name; }

class PeakInterpolation : public ::testing::TestWithParam<PeakCase> {};

TEST_P(PeakInterpolation, ParabolaThroughTheLargestBinAndItsNeighbours)
{
    const PeakCase& c = GetParam();
    const auto peak = strongestPeak(powersOfLevels(c.levelsDb), c.binHz, WindowFunction::Hann);
    ASSERT_TRUE(peak);
    EXPECT_EQ(peak->bin, c.bin);
    EXPECT_NEAR(peak->frequencyHz, c.frequencyHz, 1e-9);
    EXPECT_NEAR(peak->levelDb, c.levelDb, 1e-9);
}

// -(k - 10.3)^2 dB at bins 9, 10, 11 is a parabola with its top, 0 dB, at bin 10.3.
INSTANTIATE_TEST_SUITE_P(
    Spectra, PeakInterpolation,
    ::testing::Values(
        PeakCase{"TopRightOfTheBin", {-90, -90, -90, -90, -90, -90, -90, -90, -90, -1.69, -0.09, -0.49, -90}, 10, 10, 103, 0},
        PeakCase{"TopLeftOfTheBin", {-90, -0.49, -0.09, -1.69, -90}, 10, 2, 17, 0},
        PeakCase{"SymmetricNeighboursStayOnTheBin", {-50, -10, -3, -10, -50}, 25, 2, 50, -3},
        PeakCase{"DcMirrorsItsNeighbour", {-1, -7, -40, -60}, 15.625, 0, 0, -1},
        PeakCase{"NyquistMirrorsItsNeighbour", {-60, -40, -7, -2}, 15.625, 3, 46.875, -2},
        PeakCase{"NextToDcUsesDcDoubled", {-0.49 - 10 * std::log10(2.0), -0.09, -1.69, -60}, 10, 1, 7, 0},
        PeakCase{"OneBinOnly", {-4}, 10, 0, 0, -4}),
    [](const auto& info) { return info.param.name; });

TEST(StrongestPeak, NoneForSilenceOrNoBins)
{
    EXPECT_FALSE(strongestPeak(std::vector<double>(257, 0.0), 15.625, WindowFunction::Hann));
    EXPECT_FALSE(strongestPeak(std::vector<double>{}, 15.625, WindowFunction::Hann));
}

TEST(StrongestPeak, NeighboursWithoutPowerGiveAFiniteOffsetWithinHalfABin)
{
    for (const std::vector<double>& powers : {std::vector<double>{0, 1, 0.5, 0},
                                              std::vector<double>{0, 0.5, 1, 0}, std::vector<double>{0, 0, 1, 0, 0}}) {
        const auto peak = strongestPeak(powers, 10, WindowFunction::Hann);
        ASSERT_TRUE(peak);
        EXPECT_TRUE(std::isfinite(peak->frequencyHz) && std::isfinite(peak->levelDb));
        EXPECT_LE(std::abs(peak->frequencyHz - 10 * peak->bin), 5);
        EXPECT_GE(peak->levelDb, 0);
    }
}

// DC and Nyquist hold one side of the spectrum: compared with the others they count twice.
TEST(StrongestPeak, DcAndNyquistCountTwiceAgainstTheirNeighbours)
{
    // A constant under the flat-top window: DC 2c^2, bin 1 (0.4166/0.2156)^2 c^2 = 3.73 c^2.
    const auto dc = strongestPeak(std::vector<double>{2, 3.73, 1.65, 0.15, 0.001, 0}, 10, WindowFunction::Hann);
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->bin, 0);
    EXPECT_EQ(dc->frequencyHz, 0);
    EXPECT_NEAR(dc->levelDb, 3.0103, 1e-4);
    const auto nyquist = strongestPeak(std::vector<double>{0, 0.001, 0.15, 1.65, 3.73, 2}, 10, WindowFunction::Hann);
    ASSERT_TRUE(nyquist);
    EXPECT_EQ(nyquist->bin, 5);
    EXPECT_EQ(nyquist->frequencyHz, 50);
    // Next to DC the doubled DC bin is the left neighbour: 2 x 0.5 = 1 balances bin 2's 1.
    const auto beside = strongestPeak(std::vector<double>{0.5, 4, 1, 0.01}, 10, WindowFunction::Hann);
    ASSERT_TRUE(beside);
    EXPECT_EQ(beside->bin, 1);
    EXPECT_NEAR(beside->frequencyHz, 10, 1e-9);
}

// Of equal bins the first is the peak, the doubled Nyquist bin among them, in a range too.
TEST(StrongestPeakBetween, FirstOfEqualBinsTheNyquistAmongThem)
{
    //                                0  1  2  3  4  5 (doubled: 3)
    const std::vector<double> powers{0, 1, 3, 3, 1, 1.5};
    struct Case {
        double lowHz, highHz;
        int bin;
    };
    const Case cases[] = {
        {0, 50, 2}, {25, 50, 3}, {35, 50, 5}, {50, 50, 5}, {0, 45, 2}, {40, 40, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lowHz << " to " << c.highHz << " Hz");
        const auto peak = strongestPeakBetween(powers, 10, WindowFunction::Hann, c.lowHz, c.highHz);
        ASSERT_TRUE(peak);
        EXPECT_EQ(peak->bin, c.bin);
    }
}

TEST(StrongestPeakBetween, SearchesOnlyTheRangeButReadsNeighboursOutsideIt)
{
    //                               0    1    2    3    4    5    6
    const auto powers = powersOfLevels({-90, -0.1, 0, -30, -20, -22, -80});
    const auto inRange = strongestPeakBetween(powers, 100, WindowFunction::Hann, 350, 600);
    ASSERT_TRUE(inRange);
    EXPECT_EQ(inRange->bin, 4);
    EXPECT_NEAR(inRange->frequencyHz, 100 * (4 + 0.5 * (-30 + 22) / (-30 + 40 - 22)), 1e-9);
    // Bin 4's neighbour bin 3 lies outside the range and still shapes the parabola; the
    // range's ends are included.
    const auto endsIncluded = strongestPeakBetween(powers, 100, WindowFunction::Hann, 400, 400);
    ASSERT_TRUE(endsIncluded);
    EXPECT_EQ(endsIncluded->bin, 4);
    EXPECT_FALSE(strongestPeakBetween(powers, 100, WindowFunction::Hann, 410, 490));
    EXPECT_FALSE(strongestPeakBetween(powers, 100, WindowFunction::Hann, 800, 900));
    const auto clipped = strongestPeakBetween(powers, 100, WindowFunction::Hann, -500, 150);
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->bin, 1);
    EXPECT_FALSE(strongestPeakBetween(powers, 100, WindowFunction::Hann, 600, 300));
    EXPECT_FALSE(strongestPeakBetween(powers, 100, WindowFunction::Hann, std::nan(""), 300));
}

TEST(StrongestPeakBetween, OnAFlankTheTopStaysWithinHalfABin)
{
    // Bin 2 is the largest from 150 Hz to 250 Hz, on the flank of bin 1's 0 dB: the parabola's
    // top would lie 0.67 bins towards it, outside the range; it stays half a bin away.
    const auto flank = strongestPeakBetween(powersOfLevels({-90, 0, -10, -80, -90}), 100, WindowFunction::Hann, 150, 250);
    ASSERT_TRUE(flank);
    EXPECT_EQ(flank->bin, 2);
    EXPECT_DOUBLE_EQ(flank->frequencyHz, 150);
    EXPECT_NEAR(flank->levelDb, -10 - 0.25 * (0 + 80) * -0.5, 1e-9);
}

struct NoteCase {
    double frequencyHz;
    std::string name;
    int cents;
};

TEST(NoteOf, NearestEqualTemperedNoteAndCents)
{
    const NoteCase cases[] = {
        {440, "A4", 0},           {261.6256, "C4", 0},    {466.1638, "A#4", 0},
        {445, "A4", 20},          {435, "A4", -20},       {1000, "B5", 21},
        {27.5, "A0", 0},          {8.1758, "C-1", 0},     {7.9, "B-2", 41},
        {16000, "B9", 21},        {452.8, "A4", 50},    {453.2, "A#4", -49},
    };
    for (const NoteCase& c : cases) {
        const auto note = noteOf(c.frequencyHz);
        ASSERT_TRUE(note) << c.frequencyHz;
        EXPECT_EQ(note->name, c.name) << c.frequencyHz;
        EXPECT_EQ(note->cents, c.cents) << c.frequencyHz;
    }
}

TEST(NoteOf, NoneAtOrBelowZero)
{
    EXPECT_FALSE(noteOf(0));
    EXPECT_FALSE(noteOf(-440));
    EXPECT_FALSE(noteOf(std::nan("")));
}

TEST(CountClipped, BytesAtEitherEnd)
{
    const std::vector<std::uint8_t> block = {0, 1, 128, 254, 255, 255, 127};
    EXPECT_EQ(countClipped(block), 3u);
    EXPECT_EQ(countClipped({}), 0u);
    EXPECT_EQ(countClipped(testing::repeated({128, 200, 56}, 4096)), 0u);
}

TEST(CountClipped, FloatsAtOrBeyondFullScale)
{
    const std::vector<float> block = {0.0f, 0.9999999f, -0.9999999f, 1.0f, -1.0f, 1.5f, -7.0f, 0.5f};
    EXPECT_EQ(countClippedFloats(block), 4u);
    EXPECT_EQ(countClippedFloats({}), 0u);
}

} // namespace
} // namespace quavera::meter
