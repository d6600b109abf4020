#include "analysis/meter/Readouts.h"
#include "tests/analysis/meter/ToneBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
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

// The magnitude of the Hann window's transform x bins from its centre, relative to the
// centre, for a long transform: sin(pi x) / (pi x (1 - x^2)).
double hannShape(double x)
{
    if (std::abs(x) < 1e-12) return 1;
    if (std::abs(std::abs(x) - 1) < 1e-12) return 0.5;
    return std::abs(std::sin(std::numbers::pi * x) / (std::numbers::pi * x * (1 - x * x)));
}

// Bins 0 to 4096 of a Hann-windowed tone at `bin` (fractional) and levelDb, without its
// mirror image; bins beyond its main lobe at -200 dB.
std::vector<double> hannTone(double bin, double levelDb)
{
    std::vector<double> powers(4097, 1e-20);
    for (std::size_t k = 0; k < powers.size(); ++k) {
        const double shape = hannShape(static_cast<double>(k) - bin);
        if (std::abs(static_cast<double>(k) - bin) < 2) powers[k] = std::pow(10, levelDb / 10) * shape * shape;
    }
    return powers;
}

struct PeakCase {
    std::string name;
    std::vector<double> powers;   // per bin
    double binHz;
    int bin;
    double frequencyHz;
    double levelDb;
};

void PrintTo(const PeakCase& c, std::ostream* os) { *os << c.name; }

class PeakInterpolation : public ::testing::TestWithParam<PeakCase> {};

TEST_P(PeakInterpolation, ToneBetweenTheLargestBinAndItsNeighbours)
{
    const PeakCase& c = GetParam();
    const auto peak = strongestPeak(c.powers, c.binHz, WindowFunction::Hann);
    ASSERT_TRUE(peak);
    EXPECT_EQ(peak->bin, c.bin);
    EXPECT_NEAR(peak->frequencyHz, c.frequencyHz, 1e-4 * c.binHz);
    EXPECT_NEAR(peak->levelDb, c.levelDb, 1e-3);
}

// Next to DC the doubled DC bin is the left neighbour: a one-sided DC bin holding half of
// what the tone puts there.
std::vector<double> halvedDc(std::vector<double> powers)
{
    powers[0] *= 0.5;
    return powers;
}

INSTANTIATE_TEST_SUITE_P(
    Spectra, PeakInterpolation,
    ::testing::Values(
        PeakCase{"TopRightOfTheBin", hannTone(10.3, 0), 10, 10, 103, 0},
        PeakCase{"TopLeftOfTheBin", hannTone(101.7, -12), 10, 102, 1017, -12},
        PeakCase{"HalfwayReadsTheLargerSide", hannTone(40.49, -3), 25, 40, 1012.25, -3},
        PeakCase{"OnTheBin", hannTone(50, -3), 25, 50, 1250, -3},
        PeakCase{"DcMirrorsItsNeighbour", powersOfLevels({-1, -7, -40, -60}), 15.625, 0, 0, -1},
        PeakCase{"NyquistMirrorsItsNeighbour", powersOfLevels({-60, -40, -7, -2}), 15.625, 3, 46.875, -2},
        PeakCase{"NextToDcUsesDcDoubled", halvedDc(hannTone(1.3, -6)), 10, 1, 13, -6},
        PeakCase{"OneBinOnly", powersOfLevels({-4}), 10, 0, 0, -4}),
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
    // Towards bin 5, the larger neighbour, by less than half a bin.
    EXPECT_GT(inRange->frequencyHz, 400);
    EXPECT_LT(inRange->frequencyHz, 450);
    // Bin 4's neighbour bin 3 lies outside the range and still shapes the fit; the range's
    // ends are included.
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
    // Bin 2 is the largest from 150 Hz to 250 Hz, on the flank of bin 1's 0 dB: the best
    // match would lie towards it, outside the range; it stays half a bin away and reads bin 2
    // with the window's loss there given back, never the flank's top.
    std::vector<double> levels{-90, 0, -10, -80, -90};
    levels.resize(4097, -200);
    const auto flank = strongestPeakBetween(powersOfLevels(levels), 100, WindowFunction::Hann, 150, 250);
    ASSERT_TRUE(flank);
    EXPECT_EQ(flank->bin, 2);
    EXPECT_NEAR(flank->frequencyHz, 150, 1e-6);
    EXPECT_NEAR(flank->levelDb, -10 - 20 * std::log10(hannShape(0.5)), 1e-3);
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
