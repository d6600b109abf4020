#include "analysis/meter/PeakList.h"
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

constexpr double kRate = 44100;
constexpr int kSize = 4096;
constexpr double kBinHz = kRate / kSize;

// The last block's spectrum of a recording: one transform, no averaging, its noise at its
// roughest.
std::vector<double> spectrumOf(Recording recording, WindowFunction window)
{
    SpectrumAnalyser analyser(kRate, kSize, window);
    analyser.takeBlock(recording.next(kSize));
    const std::span<const double> powers = analyser.power();
    return {powers.begin(), powers.end()};
}

struct ListCase {
    WindowFunction window;
    double offsetBins;
};

std::string caseName(const ::testing::TestParamInfo<ListCase>& info)
{
    std::string name(windowName(info.param.window));
    std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
    return name + "_offset" + std::to_string(static_cast<int>(std::lround(info.param.offsetBins * 10)));
}

class PeakListOfThreeTones : public ::testing::TestWithParam<ListCase> {};

// Three tones 14, 28 and 46 dB down over noise of 2 steps RMS (about -64 dBFS a bin): each
// found once, strongest first, read between bins; no side lobe of theirs, no ripple of the
// noise among them.
TEST_P(PeakListOfThreeTones, AreFoundStrongestFirstAndNothingElse)
{
    const ListCase& c = GetParam();
    const std::vector<Tone> tones{{3000 + c.offsetBins * kBinHz, -20, 0.4},
                                  {1000 + c.offsetBins * kBinHz, -6, 1.1},
                                  {5500 + c.offsetBins * kBinHz, -34, 2.0}};
    const std::vector<double> powers = spectrumOf(Recording(kRate, tones, 2.0, 7), c.window);
    const std::vector<Peak> peaks = strongestPeaks(powers, kBinHz, c.window, 10);
    ASSERT_EQ(peaks.size(), 3u);
    const double expected[][2] = {{1000, -6}, {3000, -20}, {5500, -34}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(peaks[i].frequencyHz, expected[i][0] + c.offsetBins * kBinHz, 0.2 * kBinHz) << i;
        EXPECT_NEAR(peaks[i].levelDb, expected[i][1], 1.0) << i;
    }
    // As many as asked for, the strongest.
    const std::vector<Peak> two = strongestPeaks(powers, kBinHz, c.window, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NEAR(two[1].frequencyHz, 3000 + c.offsetBins * kBinHz, 0.1 * kBinHz);
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, PeakListOfThreeTones,
                         ::testing::Values(ListCase{WindowFunction::Hann, 0}, ListCase{WindowFunction::Hann, 0.5},
                                           ListCase{WindowFunction::Hamming, 0.3},
                                           ListCase{WindowFunction::Hamming, 0.5},
                                           ListCase{WindowFunction::BlackmanHarris, 0.5},
                                           ListCase{WindowFunction::FlatTop, 0},
                                           ListCase{WindowFunction::FlatTop, 0.5},
                                           ListCase{WindowFunction::BlackmanHarris7, 0.3}),
                         caseName);

TEST(PeakList, NoiseAloneHasNoPeaks)
{
    for (const WindowFunction window : kWindowFunctions)
        for (unsigned seed = 1; seed <= 4; ++seed)
            EXPECT_TRUE(prominentPeaks(spectrumOf(Recording(kRate, {}, 3.0, seed), window), kBinHz, window, 0, kSize)
                            .empty())
                << windowName(window) << ", seed " << seed;
}

TEST(PeakList, AWeakToneBesideAStrongOneStandsOnItsOwn)
{
    // Six bins apart, 30 dB weaker: on the strong tone's skirt, still its own peak.
    const std::vector<double> powers =
        spectrumOf(Recording(kRate, {{2000, -6}, {2000 + 6 * kBinHz, -36}}, 1.0, 3), WindowFunction::BlackmanHarris);
    const std::vector<Peak> peaks = strongestPeaks(powers, kBinHz, WindowFunction::BlackmanHarris, 5);
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_NEAR(peaks[1].frequencyHz, 2000 + 6 * kBinHz, 0.2 * kBinHz);
    EXPECT_NEAR(peaks[1].levelDb, -36, 1.0);
}

TEST(PeakList, TheEndsAndTheRangeAsked)
{
    // A constant and a tone: the constant's bin is no peak of the list.
    std::vector<double> powers(257, 1e-12);
    powers[0] = 0.5;
    powers[1] = 0.1;
    powers[100] = 0.25;
    powers[99] = powers[101] = 0.25 * 0.25;
    const auto all = prominentPeaks(powers, 10, WindowFunction::Hann, 0, powers.size());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].bin, 100);
    EXPECT_DOUBLE_EQ(all[0].frequencyHz, 1000); // midway: symmetric neighbours
    // Only the bins asked for are peaks; the bins outside still count as neighbours.
    EXPECT_TRUE(prominentPeaks(powers, 10, WindowFunction::Hann, 101, 257).empty());
    EXPECT_EQ(prominentPeaks(powers, 10, WindowFunction::Hann, 100, 101).size(), 1u);
    // A flat top of two equal bins is one peak.
    powers[101] = 0.25;
    EXPECT_EQ(prominentPeaks(powers, 10, WindowFunction::Hann, 0, powers.size()).size(), 1u);
    // Nothing to read.
    EXPECT_TRUE(strongestPeaks({}, 10, WindowFunction::Hann, 4).empty());
    EXPECT_TRUE(strongestPeaks(std::vector<double>(2, 1.0), 10, WindowFunction::Hann, 4).empty());
    EXPECT_TRUE(strongestPeaks(powers, 10, WindowFunction::Hann, 0).empty());
}

} // namespace
} // namespace quavera::meter
