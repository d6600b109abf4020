#include "display/meter/MeterAxes.h"

#include "analysis/meter/Readouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace quavera::meter {
namespace {

TEST(FrequencyAxis, LinearFromZeroToNyquist)
{
    const FrequencyAxis axis = FrequencyAxis::spanning(FrequencyScale::Linear, 22050, 50, 700);
    EXPECT_DOUBLE_EQ(axis.xOf(0), 50);
    EXPECT_DOUBLE_EQ(axis.xOf(11025), 400);
    EXPECT_DOUBLE_EQ(axis.xOf(22050), 750);
    EXPECT_DOUBLE_EQ(axis.frequencyAt(400), 11025);
    EXPECT_DOUBLE_EQ(axis.frequencyAt(50), 0);
    EXPECT_NEAR(axis.frequencyAt(axis.xOf(1234.5)), 1234.5, 1e-9);
}

TEST(FrequencyAxis, LogarithmicFromTwentyHertz)
{
    const FrequencyAxis axis = FrequencyAxis::spanning(FrequencyScale::Logarithmic, 22050, 0, 1000);
    EXPECT_DOUBLE_EQ(axis.lowHz, 20);
    EXPECT_NEAR(axis.xOf(20), 0, 1e-9);
    EXPECT_NEAR(axis.xOf(22050), 1000, 1e-9);
    EXPECT_NEAR(axis.xOf(200), 328.690190, 1e-6);   // one decade of log(1102.5)
    EXPECT_NEAR(axis.xOf(2000) - axis.xOf(200), 328.690190, 1e-6);
    EXPECT_NEAR(axis.frequencyAt(328.690190), 200, 1e-4);
    EXPECT_TRUE(std::isinf(axis.xOf(0)) && axis.xOf(0) < 0);
    EXPECT_LT(axis.xOf(10), 0);
    // A Nyquist frequency of 1000 Hz (the 2000 Hz rate) still starts at 20 Hz; a lower one a
    // decade below it.
    EXPECT_DOUBLE_EQ(FrequencyAxis::spanning(FrequencyScale::Logarithmic, 1000, 0, 1).lowHz, 20);
    EXPECT_DOUBLE_EQ(FrequencyAxis::spanning(FrequencyScale::Logarithmic, 100, 0, 1).lowHz, 10);
}

TEST(LevelAxis, DecibelsDownFromTheTop)
{
    const LevelAxis axis{0, 72, 10, 360};
    EXPECT_DOUBLE_EQ(axis.yOf(0), 10);
    EXPECT_DOUBLE_EQ(axis.yOf(-36), 190);
    EXPECT_DOUBLE_EQ(axis.yOf(-72), 370);
    EXPECT_DOUBLE_EQ(axis.yOf(-90), 460);
    EXPECT_DOUBLE_EQ(axis.clampedYOf(-90), 370);
    EXPECT_DOUBLE_EQ(axis.clampedYOf(kSilenceDb), 370);
    EXPECT_DOUBLE_EQ(axis.clampedYOf(3), 10);
    EXPECT_DOUBLE_EQ(axis.levelAt(190), -36);
    const LevelAxis raised{12, 48, 0, 480};
    EXPECT_DOUBLE_EQ(raised.yOf(0), 120);
    EXPECT_DOUBLE_EQ(raised.levelAt(480), -36);
}

std::vector<double> valuesOf(const std::vector<Tick>& ticks)
{
    std::vector<double> values;
    for (const Tick& tick : ticks) values.push_back(tick.value);
    return values;
}

std::vector<std::string> labelsOf(const std::vector<Tick>& ticks)
{
    std::vector<std::string> labels;
    for (const Tick& tick : ticks)
        if (!tick.label.empty()) labels.push_back(tick.label);
    return labels;
}

TEST(FrequencyTicks, LinearStepsOfOneTwoOrFiveTimesAPowerOfTen)
{
    // 0.2 px a hertz, 60 px apart: 300 Hz at least, so 500 Hz.
    const auto narrow = frequencyTicks(FrequencyAxis::spanning(FrequencyScale::Linear, 4000, 0, 800), 60);
    EXPECT_EQ(valuesOf(narrow), (std::vector<double>{0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000}));
    EXPECT_EQ(labelsOf(narrow), (std::vector<std::string>{"0", "500", "1k", "1.5k", "2k", "2.5k", "3k", "3.5k", "4k"}));
    EXPECT_DOUBLE_EQ(narrow[3].position, 300);
    // 2205 Hz at least: 5 kHz.
    const auto wide = frequencyTicks(FrequencyAxis::spanning(FrequencyScale::Linear, 22050, 40, 700), 70);
    EXPECT_EQ(labelsOf(wide), (std::vector<std::string>{"0", "5k", "10k", "15k", "20k"}));
    // Exactly the spacing asked for is enough: 1000 Hz at 0.06 px/Hz is 60 px.
    const auto exact = frequencyTicks(FrequencyAxis::spanning(FrequencyScale::Linear, 5000, 0, 300), 60);
    EXPECT_EQ(valuesOf(exact), (std::vector<double>{0, 1000, 2000, 3000, 4000, 5000}));
    // Room for every 20 Hz.
    const auto fine = frequencyTicks(FrequencyAxis::spanning(FrequencyScale::Linear, 100, 0, 500), 60);
    EXPECT_EQ(valuesOf(fine), (std::vector<double>{0, 20, 40, 60, 80, 100}));
}

TEST(FrequencyTicks, LogarithmicDecadesLabelledAsRoomAllows)
{
    const auto wide = frequencyTicks(FrequencyAxis::spanning(FrequencyScale::Logarithmic, 22050, 0, 1000), 40);
    // 20..90, 100..900, 1k..9k, 10k and 20k.
    EXPECT_EQ(wide.size(), 28u);
    EXPECT_DOUBLE_EQ(wide.front().value, 20);
    EXPECT_DOUBLE_EQ(wide.back().value, 20000);
    EXPECT_EQ(labelsOf(wide), (std::vector<std::string>{"20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"}));
    const auto narrow = frequencyTicks(FrequencyAxis::spanning(FrequencyScale::Logarithmic, 22050, 0, 200), 40);
    EXPECT_EQ(narrow.size(), 28u);
    EXPECT_EQ(labelsOf(narrow), (std::vector<std::string>{"100", "1k", "10k"}));
    const auto roomy = frequencyTicks(FrequencyAxis::spanning(FrequencyScale::Logarithmic, 4000, 0, 3000), 30);
    EXPECT_EQ(labelsOf(roomy).size(), roomy.size());
    EXPECT_EQ(labelsOf(roomy).front(), "20");
    EXPECT_EQ(labelsOf(roomy).back(), "4k");
}

TEST(FrequencyTicks, AZoomedSpanGetsRoundStepsItsLabelsTellApart)
{
    struct Case {
        const char* what;
        FrequencyAxis axis;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        // 70 px a hertz, 70 px apart: every hertz, in Hz (1.001k would read "1k" each time).
        {"ten hertz", {FrequencyScale::Linear, 1000, 1010, 0, 700},
         {"1000", "1001", "1002", "1003", "1004", "1005", "1006", "1007", "1008", "1009", "1010"}},
        // Four bins of a 65536-point transform at 8000 Hz: 0.49 Hz over 700 px, 0.05 Hz steps.
        {"half a hertz", {FrequencyScale::Linear, 1000, 1000.48828125, 0, 700},
         {"1000", "1000.05", "1000.1", "1000.15", "1000.2", "1000.25", "1000.3", "1000.35", "1000.4", "1000.45"}},
        {"near Nyquist", {FrequencyScale::Linear, 21900, 22050, 0, 700},
         {"21.9k", "21.92k", "21.94k", "21.96k", "21.98k", "22k", "22.02k", "22.04k"}},
        // Within one decade, on a logarithmic axis: 1.15 px a hertz at 1500 Hz, steps of 100 Hz.
        {"logarithmic, half an octave", {FrequencyScale::Logarithmic, 1000, 1500, 0, 700},
         {"1k", "1.1k", "1.2k", "1.3k", "1.4k", "1.5k"}},
        {"logarithmic, around 50 Hz", {FrequencyScale::Logarithmic, 45, 55, 0, 1000},
         {"45", "46", "47", "48", "49", "50", "51", "52", "53", "54", "55"}},
        // The decades label as many: ruled by them, as at the whole band.
        {"logarithmic, an octave and a half", {FrequencyScale::Logarithmic, 150, 500, 0, 700},
         {"200", "300", "400", "500"}},
        // Two octaves in a small plot: the decades would label 500, 1k and 2k; steps of 500 Hz
        // label one more.
        {"logarithmic, two octaves", {FrequencyScale::Logarithmic, 500, 2000, 0, 450},
         {"500", "1k", "1.5k", "2k"}},
    };
    for (const Case& c : cases) {
        const std::vector<Tick> ticks = frequencyTicks(c.axis, 70);
        EXPECT_EQ(labelsOf(ticks), c.labels) << c.what;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_GE(ticks[i].value, c.axis.lowHz - 1e-9) << c.what;
            EXPECT_LE(ticks[i].value, c.axis.highHz + 1e-9) << c.what;
            EXPECT_NEAR(ticks[i].position, c.axis.xOf(ticks[i].value), 1e-9) << c.what;
            if (i > 0 && !ticks[i].label.empty() && !ticks[i - 1].label.empty()) {
                EXPECT_GE(ticks[i].position - ticks[i - 1].position, 70 - 1e-6) << c.what << " at " << ticks[i].label;
            }
        }
    }
}

TEST(LevelTicks, StepFromTheTopAtLeastTheSpacingApart)
{
    // 5 px a dB, 24 px apart: 6 dB.
    const auto ticks = levelTicks(LevelAxis{0, 72, 10, 360}, 24);
    EXPECT_EQ(labelsOf(ticks), (std::vector<std::string>{"0", "-6", "-12", "-18", "-24", "-30", "-36", "-42",
                                                         "-48", "-54", "-60", "-66", "-72"}));
    EXPECT_DOUBLE_EQ(ticks[1].position, 40);
    // 2.08 px a dB: 12 dB.
    EXPECT_EQ(valuesOf(levelTicks(LevelAxis{0, 96, 0, 200}, 24)),
              (std::vector<double>{0, -12, -24, -36, -48, -60, -72, -84, -96}));
    // 10 px a dB: 3 dB; a top off the step starts at the step below it.
    EXPECT_EQ(valuesOf(levelTicks(LevelAxis{4, 10, 0, 100}, 24)), (std::vector<double>{3, 0, -3, -6}));
    // Too little room for any step: 48 dB.
    EXPECT_EQ(valuesOf(levelTicks(LevelAxis{0, 96, 0, 20}, 24)), (std::vector<double>{0, -48, -96}));
}

TEST(Labels, ShortestDecimalText)
{
    const std::pair<double, std::string> frequencies[] = {
        {0, "0"}, {62.5, "62.5"}, {500, "500"}, {1000, "1k"}, {1500, "1.5k"}, {2500, "2.5k"},
        {22050, "22.05k"}, {12345.678, "12.35k"}, {0.25, "0.25"}, {999.999, "1000"}, {-0.0, "0"}};
    for (const auto& [hz, text] : frequencies) EXPECT_EQ(frequencyLabel(hz), text) << hz;
    // Among lines a step apart: the decimals the step needs, kHz only for steps of 10 Hz on.
    const std::tuple<double, double, std::string> stepped[] = {
        {1010, 10, "1.01k"}, {1500, 500, "1.5k"}, {20000, 5000, "20k"}, {1001, 1, "1001"},
        {1000.05, 0.05, "1000.05"}, {1000.1, 0.05, "1000.1"}, {12.5, 0.5, "12.5"}, {0.25, 0.05, "0.25"},
        {500, 100, "500"}, {0, 0.2, "0"}};
    for (const auto& [hz, step, text] : stepped) EXPECT_EQ(frequencyLabel(hz, step), text) << hz << " by " << step;
    const std::pair<double, std::string> levels[] = {{0, "0"}, {-12, "-12"}, {-6.5, "-6.5"}, {-0.0, "0"}, {3, "3"}};
    for (const auto& [db, text] : levels) EXPECT_EQ(levelLabel(db), text) << db;
}

std::vector<double> powersOf(const std::vector<double>& levelsDb)
{
    std::vector<double> powers;
    for (const double level : levelsDb) powers.push_back(level <= kSilenceDb ? 0.0 : std::pow(10, level / 10));
    return powers;
}

std::vector<double> floorWithPeakAt(std::size_t bins, std::size_t peak)
{
    std::vector<double> levels(bins, -90);
    levels[peak] = -3;
    return powersOf(levels);
}

TEST(TracePoints, OnePointPerColumnKeepsTheHighestBin)
{
    // 257 bins of 15.625 Hz over 100 px: 2.6 bins a column.
    const LevelAxis level{0, 96, 0, 96};
    const FrequencyAxis frequency = FrequencyAxis::spanning(FrequencyScale::Linear, 4000, 0, 100);
    for (const std::size_t peak : {std::size_t{0}, std::size_t{101}, std::size_t{102}, std::size_t{256}}) {
        const auto points = tracePoints(floorWithPeakAt(257, peak), 15.625, frequency, level);
        EXPECT_LE(points.size(), 101u);
        EXPECT_GE(points.size(), 100u);
        const auto top = std::min_element(points.begin(), points.end(),
                                          [](const TracePoint& a, const TracePoint& b) { return a.y < b.y; });
        EXPECT_NEAR(top->y, 3, 1e-9) << peak;
        EXPECT_DOUBLE_EQ(top->x, frequency.xOf(peak * 15.625)) << peak;
        for (std::size_t i = 1; i < points.size(); ++i) EXPECT_GT(points[i].x, points[i - 1].x);
    }
}

TEST(TracePoints, DenseBinsOnALogarithmicAxisKeepEveryPeak)
{
    // 4097 bins of 5.38 Hz from 20 Hz to 22050 Hz over 300 px: sparse below about 1.3 kHz,
    // dozens of bins a column at the top.
    const FrequencyAxis frequency = FrequencyAxis::spanning(FrequencyScale::Logarithmic, 22050, 0, 300);
    const double binHz = 44100.0 / 8192;
    for (const std::size_t peak : {std::size_t{4}, std::size_t{100}, std::size_t{2000}, std::size_t{4095}}) {
        const auto points = tracePoints(floorWithPeakAt(4097, peak), binHz, frequency, LevelAxis{0, 96, 0, 96});
        EXPECT_LE(points.size(), 302u);
        const auto top = std::min_element(points.begin(), points.end(),
                                          [](const TracePoint& a, const TracePoint& b) { return a.y < b.y; });
        EXPECT_NEAR(top->y, 3, 1e-9) << peak;
        EXPECT_DOUBLE_EQ(top->x, frequency.xOf(peak * binHz)) << peak;
        EXPECT_DOUBLE_EQ(points.front().x, frequency.xOf(3 * binHz));   // 16.1 Hz, the last below 20
        for (std::size_t i = 1; i < points.size(); ++i) EXPECT_GT(points[i].x, points[i - 1].x);
    }
}

TEST(TraceLayout, FitsOnlyWhatItWasMadeFor)
{
    const FrequencyAxis axis = FrequencyAxis::spanning(FrequencyScale::Linear, 4000, 0, 100);
    const TraceLayout layout(257, 15.625, axis);
    EXPECT_TRUE(layout.fits(257, 15.625, axis));
    EXPECT_FALSE(layout.fits(513, 7.8125, axis));
    EXPECT_FALSE(layout.fits(257, 15.625, FrequencyAxis::spanning(FrequencyScale::Linear, 4000, 0, 101)));
    EXPECT_FALSE(layout.fits(257, 15.625, FrequencyAxis::spanning(FrequencyScale::Logarithmic, 4000, 0, 100)));
    // Powers of another size give no points rather than reading past them.
    EXPECT_TRUE(layout.points(std::vector<double>(129, 1.0), LevelAxis{}).empty());
    EXPECT_EQ(layout.points(std::vector<double>(257, 1.0), LevelAxis{}).size(), 101u);
    EXPECT_TRUE(TraceLayout().points({}, LevelAxis{}).empty());
}

// A window shrunk to nothing, or an axis with no span: no ticks and no points, and no endless
// loop over decades from 0 Hz.
TEST(Axes, DegenerateAxesLayOutNothing)
{
    const FrequencyAxis degenerate[] = {
        {FrequencyScale::Linear, 0, 4000, 0, 0},       {FrequencyScale::Linear, 0, 4000, 0, -20},
        {FrequencyScale::Linear, 4000, 4000, 0, 100},  {FrequencyScale::Logarithmic, 0, 4000, 0, 100},
        {FrequencyScale::Logarithmic, 20, 4000, 0, 0}, {FrequencyScale::Logarithmic, 20, std::numeric_limits<double>::infinity(), 0, 100},
    };
    const std::vector<double> powers(257, 1e-3);
    for (const FrequencyAxis& axis : degenerate) {
        EXPECT_TRUE(frequencyTicks(axis, 40).empty());
        EXPECT_TRUE(tracePoints(powers, 15.625, axis, LevelAxis{}).empty());
    }
    EXPECT_TRUE(frequencyTicks(FrequencyAxis::spanning(FrequencyScale::Linear, 4000, 0, 100), 0).empty());
    EXPECT_TRUE(levelTicks(LevelAxis{0, 96, 0, 0}, 24).empty());
    EXPECT_TRUE(levelTicks(LevelAxis{0, 0, 0, 100}, 24).empty());
}

TEST(TracePoints, SparseBinsEachGetAPointClampedIntoTheAxis)
{
    const auto powers = powersOf({kSilenceDb, -10, 6, -50, -120});
    const auto points = tracePoints(powers, 1000, FrequencyAxis::spanning(FrequencyScale::Linear, 4000, 0, 400),
                                    LevelAxis{0, 96, 0, 96});
    ASSERT_EQ(points.size(), 5u);
    const double ys[] = {96, 10, 0, 50, 96};
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_DOUBLE_EQ(points[k].x, 100.0 * k);
        EXPECT_NEAR(points[k].y, ys[k], 1e-9);
    }
}

TEST(TracePoints, OffTheAxisOnlyTheNearestBinOnEachSide)
{
    // A logarithmic axis from 20 Hz: DC lies at minus infinity and is left out; of the bins
    // below 20 Hz only the last; beyond a zoomed axis's end only the first.
    const std::vector<double> powers(65, 1e-4);
    const FrequencyAxis zoomed{FrequencyScale::Logarithmic, 20, 200, 0, 500};
    const auto points = tracePoints(powers, 5, zoomed, LevelAxis{0, 96, 0, 96});
    ASSERT_FALSE(points.empty());
    EXPECT_DOUBLE_EQ(points.front().x, zoomed.xOf(15));
    EXPECT_DOUBLE_EQ(points[1].x, zoomed.xOf(20));
    EXPECT_DOUBLE_EQ(points.back().x, zoomed.xOf(205));
    EXPECT_EQ(points.size(), 1u + 37u + 1u);   // 15 Hz, 20..200 Hz every 5 Hz, 205 Hz
}

TEST(LevelAtFrequency, StraightBetweenBinsAlongTheAxis)
{
    const auto powers = powersOf({-10, -20, -40});
    const FrequencyAxis linear = FrequencyAxis::spanning(FrequencyScale::Linear, 200, 0, 100);
    const FrequencyAxis logarithmic = FrequencyAxis::spanning(FrequencyScale::Logarithmic, 200, 0, 100);
    const std::tuple<double, double, double> cases[] = {
        // hz, linear, logarithmic
        {0, -10, -10},     {-5, -10, -10},   {50, -15, -15},   {100, -20, -20},
        {150, -30, -31.699250014}, {200, -40, -40}, {250, -40, -40},
    };
    for (const auto& [hz, onLinear, onLog] : cases) {
        EXPECT_NEAR(levelAtFrequency(powers, 100, hz, linear), onLinear, 1e-9) << hz;
        EXPECT_NEAR(levelAtFrequency(powers, 100, hz, logarithmic), onLog, 1e-9) << hz;
    }
    EXPECT_EQ(levelAtFrequency({}, 100, 50, linear), kSilenceDb);
    EXPECT_EQ(levelAtFrequency(std::vector<double>{0, 0}, 100, 50, linear), kSilenceDb);
}

TEST(LevelAtFrequency, ANarrowPeakReadsAnywhereInTheColumnThatShowsIt)
{
    // 8000 Hz in 4096 points: bins 1.953125 Hz apart; one bin at 3000 Hz (bin 1536) at -56 dB,
    // nothing else. On 700 pixels the logarithmic axis packs about 12 bins into a column near
    // 3000 Hz and the linear one about 6: the column drawn at the peak must read the peak
    // wherever in it the mouse is, and a column of nothing but silence reads silence.
    std::vector<double> powers(2049, 0.0);
    powers[1536] = std::pow(10, -56.0 / 10);
    for (const FrequencyScale scale : {FrequencyScale::Logarithmic, FrequencyScale::Linear}) {
        const FrequencyAxis axis = FrequencyAxis::spanning(scale, 4000, 60, 700);
        const double column = std::floor(axis.xOf(3000));
        for (const double within : {0.02, 0.5, 0.98})
            EXPECT_NEAR(levelAtFrequency(powers, 1.953125, axis.frequencyAt(column + within), axis), -56, 1e-9)
                << (scale == FrequencyScale::Linear ? "linear " : "logarithmic ") << within;
        EXPECT_EQ(levelAtFrequency(powers, 1.953125, axis.frequencyAt(column + 2.5), axis), kSilenceDb);
        EXPECT_EQ(levelAtFrequency(powers, 1.953125, axis.frequencyAt(column - 1.5), axis), kSilenceDb);
    }
}

} // namespace
} // namespace quavera::meter
