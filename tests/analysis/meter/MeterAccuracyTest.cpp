// The measuring view's figures on synthetic tones quantised to 8 bits, as the program
// receives them: the peak's frequency and level, two tones 40 dB apart, the averaged noise
// floor.

#include "analysis/meter/Readouts.h"
#include "analysis/meter/SpectrumAnalyser.h"
#include "tests/analysis/meter/ToneBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quavera::meter {
namespace {

using testing::Recording;
using testing::Tone;

constexpr int kBlock = 512;

struct AccuracyCase {
    std::string name;
    double rate;
    int size;
    WindowFunction window;
    double levelDbfs;
    double baseHz;          // tones at baseHz + i/10 of a bin, i = 0..9, so every offset is met
    double frequencyTolerance;  // negative: the frequency is not checked
    double levelTolerance;
};

void PrintTo(const AccuracyCase& c, std::ostream* os) { *os << c.name; }

class PeakAccuracy : public ::testing::TestWithParam<AccuracyCase> {};

// Every block after the history is full gives the peak within the tolerances, for every
// offset of the tone between two bins.
TEST_P(PeakAccuracy, FrequencyAndLevelWithinTolerance)
{
    const AccuracyCase& c = GetParam();
    const double binHz = c.rate / c.size;
    for (int step = 0; step < 10; ++step) {
        const double frequency = c.baseHz + step * binHz / 10;
        SpectrumAnalyser analyser(c.rate, c.size, c.window);
        Recording recording(c.rate, {{frequency, c.levelDbfs, 0.1 + step}});
        const int blocks = c.size / kBlock + 4;
        for (int b = 0; b < blocks; ++b) {
            analyser.takeBlock(recording.next(kBlock));
            if (!analyser.historyFull()) continue;
            const auto peak = strongestPeak(analyser.power(), analyser.binHz(), analyser.window());
            ASSERT_TRUE(peak);
            if (c.frequencyTolerance >= 0) {
                EXPECT_NEAR(peak->frequencyHz, frequency, c.frequencyTolerance)
                    << "tone " << frequency << " Hz, block " << b;
            }
            EXPECT_NEAR(peak->levelDb, c.levelDbfs, c.levelTolerance)
                << "tone " << frequency << " Hz, block " << b;
        }
    }
}

// The flat-top window reads a tone's level within 0.1 dB at -6 dBFS; at -30 dBFS (4 steps)
// the 8-bit input's own quantisation moves the tone's bin by up to 0.4 dB from block to block.
INSTANTIATE_TEST_SUITE_P(
    Tones, PeakAccuracy,
    ::testing::Values(
        AccuracyCase{"Rate8000Size512HannMinus6", 8000, 512, WindowFunction::Hann, -6, 1000, 0.5, 0.5},
        AccuracyCase{"Rate8000Size512HannMinus30", 8000, 512, WindowFunction::Hann, -30, 1000, 0.5, 0.5},
        AccuracyCase{"Rate8000Size512HannHighTone", 8000, 512, WindowFunction::Hann, -6, 3500, 0.5, 0.5},
        AccuracyCase{"Rate8000Size512FlatTopMinus6", 8000, 512, WindowFunction::FlatTop, -6, 1000, -1, 0.1},
        AccuracyCase{"Rate8000Size512FlatTopMinus30", 8000, 512, WindowFunction::FlatTop, -30, 1000, -1, 0.5},
        AccuracyCase{"Rate8000Size512HammingMinus6", 8000, 512, WindowFunction::Hamming, -6, 1000, 0.5, 0.5},
        AccuracyCase{"Rate8000Size512BlackmanHarrisMinus6", 8000, 512, WindowFunction::BlackmanHarris, -6, 1000, 0.5, 0.5},
        AccuracyCase{"Rate44100Size512HannMinus6", 44100, 512, WindowFunction::Hann, -6, 1000, 2, 0.5},
        AccuracyCase{"Rate44100Size512HannMinus30", 44100, 512, WindowFunction::Hann, -30, 1000, 3, 0.5},
        AccuracyCase{"Rate44100Size8192HannMinus6", 44100, 8192, WindowFunction::Hann, -6, 1000, 0.2, 0.5},
        AccuracyCase{"Rate44100Size8192HannMinus30", 44100, 8192, WindowFunction::Hann, -30, 1000, 0.2, 0.5},
        AccuracyCase{"Rate11025Size2048HannMinus6", 11025, 2048, WindowFunction::Hann, -6, 440, 0.5, 0.5}),
    [](const auto& info) { return info.param.name; });

// The same through the window's shape: on the 8-bit input a tone from full scale down to
// -10 dBFS (-20 dBFS under Blackman-Harris and flat-top) reads within 0.05 dB and 0.01 of a
// bin (the flat-top window, whose top barely changes between bins, within 0.02 of a bin),
// at every offset and transform size. Weaker tones meet the input's own limit: the
// quantisation of an undithered sine of 13 steps leaves spurs beside it that move a block's
// level by up to 0.13 dB, whatever reads it.
INSTANTIATE_TEST_SUITE_P(
    TonesWithinAHundredthOfABin, PeakAccuracy,
    ::testing::Values(
        AccuracyCase{"HannSize512Minus1", 8000, 512, WindowFunction::Hann, -1, 1000, 0.01 * 8000 / 512, 0.05},
        AccuracyCase{"HannSize512Minus10", 8000, 512, WindowFunction::Hann, -10, 1000, 0.01 * 8000 / 512, 0.05},
        AccuracyCase{"HannSize8192Minus10", 44100, 8192, WindowFunction::Hann, -10, 1000, 0.01 * 44100 / 8192, 0.05},
        AccuracyCase{"HammingSize512Minus6", 8000, 512, WindowFunction::Hamming, -6, 3000, 0.01 * 8000 / 512, 0.05},
        AccuracyCase{"HammingSize2048Minus10", 22050, 2048, WindowFunction::Hamming, -10, 440, 0.01 * 22050 / 2048, 0.05},
        AccuracyCase{"BlackmanHarrisSize512Minus6", 11025, 512, WindowFunction::BlackmanHarris, -6, 1000, 0.01 * 11025 / 512, 0.05},
        AccuracyCase{"BlackmanHarrisSize8192Minus20", 48000, 8192, WindowFunction::BlackmanHarris, -20, 5000, 0.01 * 48000 / 8192, 0.05},
        AccuracyCase{"FlatTopSize512Minus6", 8000, 512, WindowFunction::FlatTop, -6, 1000, 0.02 * 8000 / 512, 0.05},
        AccuracyCase{"FlatTopSize4096Minus20", 44100, 4096, WindowFunction::FlatTop, -20, 1000, 0.02 * 44100 / 4096, 0.05}),
    [](const auto& info) { return info.param.name; });

struct TwoToneCase {
    std::string name;
    double rate;
    int size;
    WindowFunction window;
    double frequencyToleranceBins = 0.1;
};

void PrintTo(const TwoToneCase& c, std::ostream* os) { *os << c.name; }

class TwoTones : public ::testing::TestWithParam<TwoToneCase> {};

// 1000 Hz at -6 dBFS and 1500 Hz 40 dB lower: the weaker reads -40 +- 1.5 dB relative to the
// stronger.
TEST_P(TwoTones, WeakerToneReadsFortyDecibelsDown)
{
    const TwoToneCase& c = GetParam();
    SpectrumAnalyser analyser(c.rate, c.size, c.window);
    Recording recording(c.rate, {{1000, -6, 0.2}, {1500, -46, 1.1}});
    for (int b = 0; b < c.size / kBlock + 4; ++b) {
        analyser.takeBlock(recording.next(kBlock));
        if (!analyser.historyFull()) continue;
        const auto strong = strongestPeak(analyser.power(), analyser.binHz(), analyser.window());
        const auto weak = strongestPeakBetween(analyser.power(), analyser.binHz(), analyser.window(), 1250, 1750);
        ASSERT_TRUE(strong && weak);
        EXPECT_NEAR(strong->frequencyHz, 1000, 0.1 * analyser.binHz());
        EXPECT_NEAR(weak->frequencyHz, 1500, c.frequencyToleranceBins * analyser.binHz());
        EXPECT_NEAR(weak->levelDb - strong->levelDb, -40, 1.5) << "block " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, TwoTones,
    ::testing::Values(TwoToneCase{"Rate8000Size512Hann", 8000, 512, WindowFunction::Hann},
                      TwoToneCase{"Rate22050Size1024Hann", 22050, 1024, WindowFunction::Hann},
                      TwoToneCase{"Rate44100Size8192Hann", 44100, 8192, WindowFunction::Hann},
                      // The weaker tone is 0.64 steps: under this window's wide lobe its
                      // neighbours lie near the input's quantisation floor, and over phases its
                      // frequency wanders by up to 0.11 bin, read by the window's shape or by a
                      // parabola alike.
                      TwoToneCase{"Rate44100Size512BlackmanHarris", 44100, 512, WindowFunction::BlackmanHarris, 0.15}),
    [](const auto& info) { return info.param.name; });

double standardDeviation(const std::vector<double>& values)
{
    double mean = 0;
    for (const double v : values) mean += v;
    mean /= static_cast<double>(values.size());
    double squares = 0;
    for (const double v : values) squares += (v - mean) * (v - mean);
    return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

// The dB levels of bins 8 to 248 (clear of DC and Nyquist) of a white noise floor, at
// blocks 16, 32, ... 128 pooled: their spread, with and without a 16-block power average.
double noiseFloorSpread(Averaging averaging)
{
    SpectrumAnalyser analyser(8000, 512, WindowFunction::Hann);
    analyser.setAveraging(averaging);
    Recording noise(8000, {}, 12.0, 7);
    std::vector<double> levels;
    for (int b = 1; b <= 128; ++b) {
        analyser.takeBlock(noise.next(kBlock));
        if (b % 16 != 0) continue;
        const auto powers = analyser.averagedPower();
        for (int k = 8; k <= 248; ++k) levels.push_back(levelDb(powers[k]));
    }
    return standardDeviation(levels);
}

TEST(NoiseFloor, PowerAverageOverSixteenBlocksNarrowsTheSpread)
{
    const double single = noiseFloorSpread({AveragingMode::Off});
    const double averaged = noiseFloorSpread({AveragingMode::Blocks, 1.0, 16});
    // One block: a bin's power is exponentially distributed, 5.57 dB of spread.
    EXPECT_NEAR(single, 5.57, 0.4);
    EXPECT_LE(averaged, 1.2);
}

} // namespace
} // namespace quavera::meter
