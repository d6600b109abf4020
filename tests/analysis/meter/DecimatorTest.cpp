// A lower rate from 8000 Hz: tones in its band come through at their frequency and level,
// tones above it do not fold back into it.

#include "analysis/meter/Decimator.h"
#include "analysis/meter/Readouts.h"
#include "analysis/meter/SpectrumAnalyser.h"
#include "tests/analysis/meter/ToneBlocks.h"

#include <gtest/gtest.h>

#include <vector>

namespace quavera::meter {
namespace {

using testing::Recording;

struct BandCase {
    int step;          // 8000 / step is the lower rate
    double hz;         // the tone, at -6 dBFS
    bool inBand;       // else above it: where every step-th sample would show it, nothing
};

TEST(Decimator, TonesInTheBandPassThoseAboveItDoNotFoldBack)
{
    const BandCase cases[] = {
        {4, 440, true},    {4, 800, true},    {4, 62.5, true},
        {4, 1234.5, false}, // every 4th sample: 765.5 Hz
        {4, 1100, false},   // 900 Hz
        {4, 2900, false},   // 900 Hz
        {4, 3990, false},   // 10 Hz
        {2, 1500, true},   {2, 1700, true},
        {2, 2765.5, false}, // 1234.5 Hz
        {2, 3500, false},   // 500 Hz
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.step) + " x " + ::testing::PrintToString(c.hz) + " Hz");
        const double lowRate = 8000.0 / c.step;
        Decimator decimator(c.step);
        SpectrumAnalyser analyser(lowRate, 2048, WindowFunction::BlackmanHarris);
        Recording recording(8000, {{c.hz, -6, 0.7}});
        // Blocks of uneven length: the lower rate's samples still come one per step.
        std::size_t given = 0;
        for (int block = 0; block < 24; ++block) {
            const auto samples = decimator.take(recording.next(block % 2 == 0 ? 1000 : 1048 * c.step - 1000));
            given += samples.size();
            analyser.takeBlock(samples);
        }
        EXPECT_EQ(given, std::size_t(12 * 1000 + 12 * (1048 * c.step - 1000)) / c.step);
        const auto peak = strongestPeak(analyser.power(), analyser.binHz(), analyser.window());
        if (c.inBand) {
            ASSERT_TRUE(peak);
            EXPECT_NEAR(peak->frequencyHz, c.hz, 0.01 * analyser.binHz());
            EXPECT_NEAR(peak->levelDb, -6, 0.1);
        } else {
            // Nothing at all, or what is left 60 dB under the tone.
            EXPECT_TRUE(!peak || peak->levelDb < -66) << peak->frequencyHz << " Hz, " << peak->levelDb << " dBFS";
        }
    }
}

TEST(Decimator, StepOneGivesTheSamplesAsTheyAre)
{
    Decimator decimator(1);
    const std::vector<std::uint8_t> samples{0, 128, 255, 7, 200};
    EXPECT_EQ(decimator.take(samples), samples);
    EXPECT_THROW(Decimator(0), std::invalid_argument);
}

} // namespace
} // namespace quavera::meter
