#include "analysis/meter/SpectrumAnalyser.h"

#include "analysis/meter/Readouts.h"
#include "tests/analysis/meter/ToneBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace quavera::meter {
namespace {

using testing::FloatRecording;
using testing::Recording;
using testing::repeated;

// 1000 Hz at 8000 Hz is bin 64 of 512 exactly: no scalloping, the bin holds the tone's power.
constexpr int kToneBin = 64;
double powerOfLevel(double dbfs) { return std::pow(10, dbfs / 10); }

TEST(SpectrumAnalyser, RefusesSizesAndRatesItCannotTransform)
{
    for (const int size : {0, 256, 511, 1000, 3072, 24576, 131072})
        EXPECT_THROW(SpectrumAnalyser(8000, size), std::invalid_argument) << size;
    for (const int channels : {0, -1, 9})
        EXPECT_THROW(SpectrumAnalyser(8000, 512, WindowFunction::Hann, channels), std::invalid_argument) << channels;
    EXPECT_THROW(SpectrumAnalyser(0, 512), std::invalid_argument);
    EXPECT_THROW(SpectrumAnalyser(-8000, 512), std::invalid_argument);
    EXPECT_THROW(SpectrumAnalyser(std::numeric_limits<double>::infinity(), 512), std::invalid_argument);
    EXPECT_THROW(SpectrumAnalyser(std::nan(""), 512), std::invalid_argument);
    SpectrumAnalyser analyser(8000, 512);
    EXPECT_THROW(analyser.setTransformSize(4096 + 512), std::invalid_argument);
    EXPECT_EQ(analyser.transformSize(), 512);
    EXPECT_THROW(analyser.setAveraging({AveragingMode::Blocks, 1, 0}), std::invalid_argument);
    EXPECT_THROW(analyser.setAveraging({AveragingMode::Blocks, 1, 257}), std::invalid_argument);
    EXPECT_THROW(analyser.setChannelCount(9), std::invalid_argument);
    EXPECT_EQ(analyser.channelCount(), 1);
    for (const int size : {512, 1024, 2048, 4096, 8192, 16384, 32768, 65536}) {
        analyser.setTransformSize(size);
        EXPECT_EQ(analyser.binCount(), size / 2 + 1);
        EXPECT_DOUBLE_EQ(analyser.binHz(), 8000.0 / size);
    }
}

// Levels of whole blocks: (b - 128) / 127.5 is the sample, a full-scale sine reads 0 dBFS in
// its bin, and a constant or an alternating signal reads its power in the DC or Nyquist bin
// (3.01 dB above a sine of the same peak).
TEST(SpectrumAnalyser, LevelsOfSilenceDcNyquistAndFullScale)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> block;
        int bin;            // -1: every bin is 0
        double levelDbfs;
    };
    const Case cases[] = {
        {"Silence", repeated({128}, 512), -1, 0},
        {"AllZeroBytes", repeated({0}, 512), 0, 20 * std::log10(128 / 127.5) + 10 * std::log10(2.0)},
        {"AllBytes255", repeated({255}, 512), 0, 20 * std::log10(127 / 127.5) + 10 * std::log10(2.0)},
        {"AlternatingNyquist", repeated({255, 1}, 512), 256, 20 * std::log10(127 / 127.5) + 10 * std::log10(2.0)},
        {"QuarterRateHalfScale", repeated({128, 192, 128, 64}, 512), 128, 20 * std::log10(64 / 127.5)},
    };
    for (const WindowFunction window : kWindowFunctions) {
        for (const Case& c : cases) {
            SpectrumAnalyser analyser(8000, 512, window);
            analyser.takeBlock(c.block);
            const auto powers = analyser.power();
            const auto peak = strongestPeak(powers, analyser.binHz(), window);
            if (c.bin < 0) {
                EXPECT_TRUE(std::all_of(powers.begin(), powers.end(), [](double p) { return p == 0; }))
                    << c.name;
                EXPECT_FALSE(peak) << c.name;
                continue;
            }
            ASSERT_TRUE(peak) << c.name;
            EXPECT_EQ(peak->bin, c.bin) << c.name << " " << windowName(window);
            EXPECT_DOUBLE_EQ(peak->frequencyHz, c.bin * 15.625) << c.name << " " << windowName(window);
            EXPECT_NEAR(levelDb(powers[c.bin]), c.levelDbfs, 1e-9) << c.name << " " << windowName(window);
            EXPECT_NEAR(peak->levelDb, c.levelDbfs, 1e-9) << c.name << " " << windowName(window);
        }
    }
}

TEST(SpectrumAnalyser, ClippedFullScaleToneKeepsItsFrequency)
{
    // A tone twice full scale: the bytes sit at 0 or 255 two thirds of the time; the
    // fundamental of a sine of amplitude 2 clipped at 1 is 1.218, +1.71 dBFS.
    SpectrumAnalyser analyser(8000, 512, WindowFunction::FlatTop);
    Recording recording(8000, {{1000, 6.02, 0.4}});
    analyser.takeBlock(recording.next(512));
    const auto peak = strongestPeak(analyser.power(), analyser.binHz(), analyser.window());
    ASSERT_TRUE(peak);
    EXPECT_NEAR(peak->frequencyHz, 1000, 0.5);
    EXPECT_NEAR(peak->levelDb, 1.71, 0.1);
}

// A 2048-point transform fed 512-sample blocks: the first three see silence before the first
// sample; their spectra show, but neither the hold nor the average take them.
TEST(SpectrumAnalyser, ShortHistoryShowsButIsNotHeldOrAveraged)
{
    SpectrumAnalyser analyser(8000, 2048);
    analyser.setAveraging({AveragingMode::Blocks, 1, 4});
    Recording recording(8000, {{1000, -6.02}});
    for (int b = 1; b <= 3; ++b) {
        analyser.takeBlock(recording.next(512));
        EXPECT_FALSE(analyser.historyFull()) << b;
        EXPECT_GT(analyser.power()[4 * kToneBin], 0) << b;
        EXPECT_EQ(analyser.heldPower()[4 * kToneBin], 0) << b;
        // Before the average has taken a block it is the live spectrum.
        EXPECT_EQ(analyser.averagedPower().data(), analyser.power().data()) << b;
    }
    analyser.takeBlock(recording.next(512));
    EXPECT_TRUE(analyser.historyFull());
    EXPECT_EQ(analyser.blocksTaken(), 4u);
    EXPECT_NEAR(levelDb(analyser.heldPower()[4 * kToneBin]), -6.02, 0.05);
    EXPECT_NEAR(levelDb(analyser.averagedPower()[4 * kToneBin]), -6.02, 0.05);
}

// One block longer than the longest transform, one empty block, and many short ones all
// leave the newest samples in the history.
TEST(SpectrumAnalyser, BlocksOfAnyLength)
{
    for (const int length : {1, 100, 512, 2048, 8192, 10000}) {
        SpectrumAnalyser analyser(8000, 8192);
        Recording recording(8000, {{1000, -12}});
        std::uint64_t blocks = 0;
        while (!analyser.historyFull()) {
            analyser.takeBlock(recording.next(length));
            ++blocks;
        }
        analyser.takeBlock({});
        EXPECT_EQ(analyser.blocksTaken(), blocks) << length;
        const auto peak = strongestPeak(analyser.power(), analyser.binHz(), analyser.window());
        ASSERT_TRUE(peak) << length;
        EXPECT_NEAR(peak->frequencyHz, 1000, 0.05) << length;
        EXPECT_NEAR(peak->levelDb, -12, 0.1) << length;
    }
}

TEST(SpectrumAnalyser, ExponentialAverageMovesByOneMinusExpOfMinusOneOverTauR)
{
    // tau 0.5 s at 8000 / 512 = 15.625 blocks a second: factor 1 - exp(-1/7.8125) = 0.1201466.
    SpectrumAnalyser analyser(8000, 512);
    analyser.setAveraging({AveragingMode::Exponential, 0.5, 16});
    for (int b = 0; b < 20; ++b) analyser.takeBlock(repeated({128}, 512));
    Recording tone(8000, {{1000, -6.0206}});
    const double full = powerOfLevel(-6.0206);
    double expected = 0;
    for (int b = 1; b <= 5; ++b) {
        analyser.takeBlock(tone.next(512));
        expected += 0.1201466 * (full - expected);
        EXPECT_NEAR(analyser.averagedPower()[kToneBin] / full, expected / full, 2e-3) << b;
    }
    // The live spectrum is the block's own.
    EXPECT_NEAR(analyser.power()[kToneBin] / full, 1, 2e-3);
}

// The block rate r is the blocks' own: 1 - exp(-1/(tau r)) with r = rate / block length, for
// a spectrum block, a time block (2048 bytes) and any rate; a time constant of 0 follows each
// block.
TEST(SpectrumAnalyser, ExponentialFactorFollowsTheBlocksOwnRate)
{
    struct Case {
        double rate;
        int blockLength;
        double tau;
        double factor;
    };
    const Case cases[] = {
        {8000, 512, 0.5, 0.1201466}, {8000, 2048, 0.5, 0.4007042}, {44100, 512, 1.0, 0.0115428},
        {22050, 1024, 0.1, 0.3714871}, {11025, 512, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        SpectrumAnalyser analyser(c.rate, 512);
        analyser.setAveraging({AveragingMode::Exponential, c.tau, 16});
        // Long enough for 1/n to fall below every factor here.
        for (int b = 0; b < 100; ++b) analyser.takeBlock(repeated({128}, c.blockLength));
        // rate/8 falls on bin 64 at every rate.
        Recording tone(c.rate, {{c.rate / 8, -6.0206}});
        analyser.takeBlock(tone.next(c.blockLength));
        EXPECT_NEAR(analyser.averagedPower()[kToneBin] / 0.25, c.factor, 2e-3)
            << c.rate << " Hz, " << c.blockLength << " bytes, tau " << c.tau;
    }
}

TEST(SpectrumAnalyser, ExponentialAverageStartsAsThePlainMean)
{
    // While 1/n is larger than the factor, block n weighs 1/n: the mean of the blocks so far.
    SpectrumAnalyser analyser(8000, 512);
    analyser.setAveraging({AveragingMode::Exponential, 10.0, 16});
    Recording loud(8000, {{1000, -6.0206}});
    Recording quiet(8000, {{1000, -12.0412}});
    analyser.takeBlock(loud.next(512));
    EXPECT_NEAR(analyser.averagedPower()[kToneBin], 0.25, 1e-3);
    analyser.takeBlock(quiet.next(512));
    EXPECT_NEAR(analyser.averagedPower()[kToneBin], (0.25 + 0.0625) / 2, 1e-3);
    analyser.takeBlock(quiet.next(512));
    EXPECT_NEAR(analyser.averagedPower()[kToneBin], (0.25 + 2 * 0.0625) / 3, 1e-3);
}

TEST(SpectrumAnalyser, BlockAverageIsTheMeanPowerOfTheLastBlocks)
{
    SpectrumAnalyser analyser(8000, 512);
    analyser.setAveraging({AveragingMode::Blocks, 1.0, 4});
    Recording loud(8000, {{1000, -6.0206}});    // power 0.25
    Recording quiet(8000, {{1000, -16.0206}});  // power 0.025
    // Mean power, never mean dB: -6 dB and -16 dB average to -8.6 dB, not -11 dB.
    const double expected[] = {0.25, 0.25, 0.25, 0.25, (3 * 0.25 + 0.025) / 4,
                               (2 * 0.25 + 2 * 0.025) / 4, (0.25 + 3 * 0.025) / 4, 0.025, 0.025};
    for (int b = 0; b < 9; ++b) {
        analyser.takeBlock(b < 4 ? loud.next(512) : quiet.next(512));
        // Within the 0.1 dB the quantised tones are off by.
        EXPECT_NEAR(analyser.averagedPower()[kToneBin] / expected[b], 1, 0.025) << b;
    }
    // Fewer blocks than asked for so far: their mean.
    analyser.setAveraging({AveragingMode::Blocks, 1.0, 3});
    analyser.takeBlock(loud.next(512));
    EXPECT_NEAR(analyser.averagedPower()[kToneBin] / 0.25, 1, 0.005);
    analyser.takeBlock(quiet.next(512));
    EXPECT_NEAR(analyser.averagedPower()[kToneBin] / ((0.25 + 0.025) / 2), 1, 0.025);
}

TEST(SpectrumAnalyser, BlockAverageStaysExactOverManyRounds)
{
    // The running sum is summed afresh every round of the ring: after thousands of blocks of
    // a loud tone then silence, the average of silence is exactly 0, not a remainder.
    SpectrumAnalyser analyser(8000, 512);
    analyser.setAveraging({AveragingMode::Blocks, 1.0, 7});
    Recording loud(8000, {{1000, -0.5}, {2100, -20}}, 3.0, 5);
    for (int b = 0; b < 3000; ++b) analyser.takeBlock(loud.next(512));
    for (int b = 0; b < 7; ++b) analyser.takeBlock(repeated({128}, 512));
    const auto averaged = analyser.averagedPower();
    EXPECT_TRUE(std::all_of(averaged.begin(), averaged.end(), [](double p) { return p == 0; }));
}

TEST(SpectrumAnalyser, HoldKeepsEachBinsLargestPowerUntilReset)
{
    SpectrumAnalyser analyser(8000, 512);
    Recording first(8000, {{1000, -6.0206}});
    Recording second(8000, {{1500, -12.0412}});
    analyser.takeBlock(first.next(512));
    analyser.takeBlock(second.next(512));
    EXPECT_NEAR(analyser.heldPower()[kToneBin], 0.25, 1e-3);
    EXPECT_NEAR(analyser.heldPower()[kToneBin * 3 / 2], 0.0625, 1e-3);
    EXPECT_LT(analyser.power()[kToneBin], 1e-6);
    analyser.resetHold();
    EXPECT_EQ(analyser.heldPower()[kToneBin], 0);
    analyser.takeBlock(second.next(512));
    EXPECT_LT(analyser.heldPower()[kToneBin], 1e-6);
    EXPECT_NEAR(analyser.heldPower()[kToneBin * 3 / 2], 0.0625, 1e-3);
}

TEST(SpectrumAnalyser, FrozenItTakesNoBlock)
{
    SpectrumAnalyser analyser(8000, 512);
    analyser.setAveraging({AveragingMode::Blocks, 1.0, 4});
    Recording first(8000, {{1000, -6.0206}});
    analyser.takeBlock(first.next(512));
    const std::vector<double> before(analyser.power().begin(), analyser.power().end());
    analyser.setFrozen(true);
    Recording other(8000, {{3000, -3}});
    for (int b = 0; b < 5; ++b) analyser.takeBlock(other.next(512));
    EXPECT_TRUE(analyser.frozen());
    EXPECT_EQ(analyser.blocksTaken(), 1u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), analyser.power().begin()));
    EXPECT_LT(analyser.heldPower()[3 * kToneBin], 1e-4);
    analyser.setFrozen(false);
    analyser.takeBlock(other.next(512));
    EXPECT_NEAR(analyser.power()[3 * kToneBin], powerOfLevel(-3), 1e-3);
}

// Changing the size keeps the history, so the new size shows what was recorded at once; the
// average and the hold start again, sized for the new bins, the hold from that spectrum.
TEST(SpectrumAnalyser, SizeChangeKeepsTheHistoryAndRestartsAverageAndHold)
{
    SpectrumAnalyser analyser(44100, 512);
    analyser.setAveraging({AveragingMode::Exponential, 1.0, 16});
    Recording recording(44100, {{1234.5, -10}});
    for (int b = 0; b < 20; ++b) analyser.takeBlock(recording.next(512));
    for (const int size : {8192, 1024, 4096, 512}) {
        analyser.setTransformSize(size);
        EXPECT_TRUE(analyser.historyFull()) << size;
        ASSERT_EQ(analyser.power().size(), static_cast<std::size_t>(size / 2 + 1));
        ASSERT_EQ(analyser.heldPower().size(), static_cast<std::size_t>(size / 2 + 1));
        ASSERT_EQ(analyser.averagedPower().size(), static_cast<std::size_t>(size / 2 + 1));
        for (int pass = 0; pass < 2; ++pass) {
            // Before the next block, then after it.
            const auto peak = strongestPeak(analyser.power(), analyser.binHz(), analyser.window());
            ASSERT_TRUE(peak) << size << " pass " << pass;
            // The parabola on a Hann window's peak: within 2.5 % of a bin.
            EXPECT_NEAR(peak->frequencyHz, 1234.5, 0.025 * 44100 / size) << size;
            EXPECT_NEAR(peak->levelDb, -10, 0.5) << size;
            EXPECT_NEAR(levelDb(analyser.averagedPower()[peak->bin]), levelDb(analyser.power()[peak->bin]), 1e-9);
            // The held bin itself, not interpolated: within Hann's 1.42 dB scalloping loss; the
            // hold starts as the spectrum of the history and keeps the larger of each bin.
            EXPECT_NEAR(levelDb(analyser.heldPower()[peak->bin]), -10, 1.5) << size;
            for (std::size_t k = 0; k < analyser.power().size(); ++k) {
                if (pass == 0) ASSERT_EQ(analyser.heldPower()[k], analyser.power()[k]) << size << " bin " << k;
                else ASSERT_GE(analyser.heldPower()[k], analyser.power()[k]) << size << " bin " << k;
            }
            analyser.takeBlock(recording.next(512));
        }
    }
}

// Frozen, another size or window still shows the frozen history: the same tone through
// another window.
TEST(SpectrumAnalyser, FrozenHistoryShowsThroughANewSizeOrWindow)
{
    SpectrumAnalyser analyser(8000, 512);
    Recording recording(8000, {{1000, -6.0206}});
    for (int b = 0; b < 4; ++b) analyser.takeBlock(recording.next(512));
    analyser.setFrozen(true);
    analyser.takeBlock(repeated({128}, 2048));   // silence, not taken
    analyser.setTransformSize(2048);
    EXPECT_NEAR(levelDb(analyser.power()[4 * kToneBin]), -6.02, 0.05);
    analyser.setWindow(WindowFunction::FlatTop);
    EXPECT_NEAR(levelDb(analyser.power()[4 * kToneBin]), -6.02, 0.05);
    EXPECT_NEAR(levelDb(analyser.heldPower()[4 * kToneBin]), -6.02, 0.05);
    // A flat-top bin beside the tone: (0.41663158/2 / 0.21557895)^2 of it.
    EXPECT_NEAR(analyser.power()[4 * kToneBin + 1] / 0.25, std::pow(0.41663158 / 2 / 0.21557895, 2), 2e-3);
    EXPECT_EQ(analyser.blocksTaken(), 4u);
}

TEST(SpectrumAnalyser, WindowChangeRestartsAverageAndHold)
{
    SpectrumAnalyser analyser(8000, 512);
    analyser.setAveraging({AveragingMode::Blocks, 1.0, 4});
    Recording recording(8000, {{1000, -6.0206}});
    analyser.takeBlock(recording.next(512));
    analyser.setWindow(WindowFunction::BlackmanHarris);
    EXPECT_EQ(analyser.window(), WindowFunction::BlackmanHarris);
    // The hold starts from the history under the new window; the average has taken nothing.
    EXPECT_NEAR(analyser.heldPower()[kToneBin], 0.25, 1e-3);
    EXPECT_EQ(analyser.averagedPower().data(), analyser.power().data());
    analyser.takeBlock(recording.next(512));
    EXPECT_NEAR(analyser.averagedPower()[kToneBin], 0.25, 1e-3);
    // Blackman-Harris spreads the tone over its neighbours: bin 65 holds (0.48829/2 / 0.35875)^2
    // of it, against Hann's (0.25/0.5)^2.
    EXPECT_NEAR(analyser.power()[kToneBin + 1] / 0.25, std::pow(0.48829 / 2 / 0.35875, 2), 1e-3);
}

// White noise of sigma steps reads, per bin, its power spread over N/2 bins widened by the
// window's noise bandwidth: (sigma/127.5)^2 * 2 / (N/2) * bandwidth, whatever the window.
TEST(SpectrumAnalyser, NoiseFloorPerBinFollowsTheNoiseBandwidth)
{
    const double expectedBandwidth[] = {1.5, 1.3628, 2.0044, 3.7702};
    for (std::size_t w = 0; w < 4; ++w) {
        SpectrumAnalyser analyser(8000, 1024, kWindowFunctions[w]);
        EXPECT_NEAR(analyser.figures().noiseBandwidthBins, expectedBandwidth[w], 1e-3);
        analyser.setAveraging({AveragingMode::Blocks, 1, 256});
        Recording noise(8000, {}, 20.0, 11);
        for (int b = 0; b < 256; ++b) analyser.takeBlock(noise.next(1024));
        double mean = 0;
        for (int k = 20; k < 490; ++k) mean += analyser.averagedPower()[k];
        mean /= 470;
        const double sigma = std::sqrt(20.0 * 20.0 + 1.0 / 12);   // the noise and the rounding
        const double expected = std::pow(sigma / 127.5, 2) * 2 / 512 * expectedBandwidth[w];
        EXPECT_NEAR(levelDb(mean), levelDb(expected), 0.1) << windowName(kWindowFunctions[w]);
    }
}

TEST(SpectrumAnalyser, RateChangeOrResetStartsANewRecording)
{
    SpectrumAnalyser analyser(8000, 1024);
    Recording recording(8000, {{1000, -6}});
    for (int b = 0; b < 3; ++b) analyser.takeBlock(recording.next(512));
    ASSERT_TRUE(analyser.historyFull());
    analyser.setSampleRate(44100);
    EXPECT_FALSE(analyser.historyFull());
    EXPECT_EQ(analyser.blocksTaken(), 0u);
    EXPECT_DOUBLE_EQ(analyser.binHz(), 44100.0 / 1024);
    analyser.takeBlock(repeated({128}, 1024));
    EXPECT_TRUE(std::all_of(analyser.power().begin(), analyser.power().end(), [](double p) { return p == 0; }));
    for (int b = 0; b < 3; ++b) analyser.takeBlock(recording.next(512));
    analyser.reset();
    EXPECT_FALSE(analyser.historyFull());
    EXPECT_EQ(analyser.heldPower()[128], 0);
}

// Float input, every channel on its own: 1.0 is full scale, each channel shows its own tones
// and a silent one stays silent, at the transform sizes a float source calls for.
TEST(SpectrumAnalyser, FloatChannelsReadTheirOwnTones)
{
    struct Case {
        const char* name;
        double rate;
        int size;
        WindowFunction window;
        std::vector<std::vector<testing::Tone>> channels;  // an empty channel is silent
        double frequencyTolerance;                         // in bins
        double levelTolerance;                             // dB
    };
    const Case cases[] = {
        {"FullScaleFlatTop", 48000, 4096, WindowFunction::FlatTop, {{{1000, 0}}}, 0.6, 0.02},
        {"LeftToneRightSilentHann", 96000, 8192, WindowFunction::Hann, {{{997, -1}}, {}}, 0.05, 1.5},
        {"LeftToneRightSilentFlatTop", 96000, 8192, WindowFunction::FlatTop, {{{997, -1}}, {}}, 0.6, 0.05},
        {"EightChannels192k", 192000, 65536, WindowFunction::BlackmanHarris,
         {{{440, -3}}, {}, {{1000, -20}}, {{2500, -40}}, {{7000, -60}}, {{12000, -80}}, {{40000, -100}}, {{90000, -6}}},
         0.05, 0.9},
        {"MidBinHann", 44100, 8192, WindowFunction::Hann, {{{1002.3, -12}}, {{15000.7, -30}}}, 0.05, 1.5},
    };
    for (const Case& c : cases) {
        const int channels = static_cast<int>(c.channels.size());
        SpectrumAnalyser analyser(c.rate, c.size, c.window, channels);
        FloatRecording recording(c.rate, c.channels);
        for (int b = 0; b < 3; ++b) analyser.takeFloatBlock(recording.next(c.size / 2));
        ASSERT_TRUE(analyser.historyFull()) << c.name;
        const double binHz = c.rate / c.size;
        for (int channel = 0; channel < channels; ++channel) {
            const auto powers = analyser.power(channel);
            ASSERT_EQ(powers.size(), std::size_t(c.size / 2 + 1));
            const auto peak = strongestPeak(powers, analyser.binHz(), c.window);
            if (c.channels[channel].empty()) {
                EXPECT_TRUE(std::all_of(powers.begin(), powers.end(), [](double p) { return p == 0; }))
                    << c.name << " channel " << channel;
                continue;
            }
            const testing::Tone& tone = c.channels[channel].front();
            ASSERT_TRUE(peak) << c.name << " channel " << channel;
            EXPECT_NEAR(peak->frequencyHz, tone.frequencyHz, c.frequencyTolerance * binHz) << c.name << " channel " << channel;
            EXPECT_NEAR(peak->levelDb, tone.levelDbfs, c.levelTolerance) << c.name << " channel " << channel;
        }
    }
}

// A float tone's floor through Blackman-Harris lies where float rounding leaves it, far under
// what the window's side lobes reach; a tone 100 dB under another reads in its place.
TEST(SpectrumAnalyser, FloatFloorAndAToneHundredDecibelsDown)
{
    SpectrumAnalyser analyser(96000, 8192, WindowFunction::BlackmanHarris, 2);
    FloatRecording recording(96000, {{{997, -1}, {5000, -101}}, {}});
    for (int b = 0; b < 2; ++b) analyser.takeFloatBlock(recording.next(8192));
    const auto powers = analyser.power(0);
    const auto strong = strongestPeak(powers, analyser.binHz(), analyser.window());
    ASSERT_TRUE(strong);
    EXPECT_NEAR(strong->levelDb, -1, 0.9);
    const auto weak = strongestPeakBetween(powers, analyser.binHz(), analyser.window(), 4000, 6000);
    ASSERT_TRUE(weak);
    EXPECT_NEAR(weak->frequencyHz, 5000, 0.05 * analyser.binHz());
    EXPECT_NEAR(weak->levelDb - strong->levelDb, -100, 1);

    // Without the weak tone: the median bin at or below -140 dBFS, and nothing above -125 dBFS
    // further than 100 bins from the tone.
    SpectrumAnalyser alone(96000, 8192, WindowFunction::BlackmanHarris);
    FloatRecording tone(96000, {{{997, -1}}});
    for (int b = 0; b < 2; ++b) alone.takeFloatBlock(tone.next(8192));
    std::vector<double> levels;
    for (const double power : alone.power()) levels.push_back(levelDb(power));
    const int toneBin = static_cast<int>(std::lround(997 / alone.binHz()));
    for (std::size_t k = 0; k < levels.size(); ++k) {
        if (std::abs(static_cast<int>(k) - toneBin) > 100) {
            EXPECT_LE(levels[k], -125) << "bin " << k;
        }
    }
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    EXPECT_LE(levels[levels.size() / 2], -140);
}

// The 8-bit stream is converted at the entry: its bytes and the same samples as floats,
// (b - 128) / 127.5, give the same powers; a partial frame at a block's end is left out.
TEST(SpectrumAnalyser, BytesAndFloatsMeetAtTheSameScale)
{
    Recording recording(8000, {{1000, -6}, {2500, -30}}, 2.0, 3);
    const std::vector<std::uint8_t> bytes = recording.next(1024);
    std::vector<float> floats;
    for (const std::uint8_t byte : bytes) floats.push_back(static_cast<float>((byte - 128) / 127.5));
    SpectrumAnalyser fromBytes(8000, 1024), fromFloats(8000, 1024);
    fromBytes.takeBlock(bytes);
    fromFloats.takeFloatBlock(floats);
    for (std::size_t k = 0; k < fromBytes.power().size(); ++k)
        ASSERT_NEAR(fromFloats.power()[k], fromBytes.power()[k], 1e-6 * fromBytes.power()[k] + 1e-11) << k;

    // Two channels: 3 floats are one frame and a half; the half waits for nothing.
    SpectrumAnalyser stereo(8000, 512, WindowFunction::Hann, 2);
    const float frameAndAHalf[] = {0.5f, -0.25f, 0.75f};
    stereo.takeFloatBlock(frameAndAHalf);
    const float otherFrame[] = {0.1f, 0.2f};
    stereo.takeFloatBlock(otherFrame);
    // Two frames in: left 0.5 then 0.1 (the 0.75 left out), right -0.25 then 0.2; the DC bin
    // holds (2 (w511 x + w510 x') / sum w)^2 / 2, which only those frames give.
    SpectrumAnalyser left(8000, 512), right(8000, 512);
    const float leftSamples[] = {0.5f, 0.1f}, rightSamples[] = {-0.25f, 0.2f};
    left.takeFloatBlock(leftSamples);
    right.takeFloatBlock(rightSamples);
    EXPECT_EQ(stereo.blocksTaken(), 2u);
    for (std::size_t k = 0; k < left.power().size(); ++k) {
        ASSERT_DOUBLE_EQ(stereo.power(0)[k], left.power()[k]) << k;
        ASSERT_DOUBLE_EQ(stereo.power(1)[k], right.power()[k]) << k;
    }
    EXPECT_THROW(stereo.power(2), std::out_of_range);
}

// Average and hold per channel; a new channel count is a new recording; a block average keeps
// within its memory bound (63 blocks of 65536 points in 8 channels, 256 where they fit).
TEST(SpectrumAnalyser, ChannelsAverageAndHoldApart)
{
    EXPECT_EQ(largestAveragedBlocks(8192, 8), 256);
    EXPECT_EQ(largestAveragedBlocks(65536, 2), 255);
    EXPECT_EQ(largestAveragedBlocks(65536, 8), 63);
    SpectrumAnalyser analyser(48000, 1024, WindowFunction::Hann, 2);
    analyser.setAveraging({AveragingMode::Blocks, 1.0, 2});
    // 1500 Hz at 48000 Hz is bin 32 of 1024.
    FloatRecording loudLeft(48000, {{{1500, -6.0206}}, {{1500, -26.0206}}});
    FloatRecording silent(48000, {{}, {}});
    analyser.takeFloatBlock(loudLeft.next(1024));
    analyser.takeFloatBlock(silent.next(1024));
    EXPECT_NEAR(analyser.averagedPower(0)[32], 0.25 / 2, 1e-6);
    EXPECT_NEAR(analyser.averagedPower(1)[32], 0.0025 / 2, 1e-8);
    EXPECT_NEAR(analyser.heldPower(0)[32], 0.25, 1e-6);
    EXPECT_NEAR(analyser.heldPower(1)[32], 0.0025, 1e-8);
    EXPECT_EQ(analyser.power(0)[32], 0);

    analyser.setChannelCount(1);
    EXPECT_EQ(analyser.channelCount(), 1);
    EXPECT_FALSE(analyser.historyFull());
    EXPECT_EQ(analyser.heldPower()[32], 0);

    SpectrumAnalyser wide(192000, 65536, WindowFunction::Hann, 8);
    EXPECT_THROW(wide.setAveraging({AveragingMode::Blocks, 1, 64}), std::invalid_argument);
    wide.setAveraging({AveragingMode::Blocks, 1, 63});
    SpectrumAnalyser narrower(192000, 32768, WindowFunction::Hann, 8);
    narrower.setAveraging({AveragingMode::Blocks, 1, 127});
    EXPECT_THROW(narrower.setTransformSize(65536), std::invalid_argument);
    EXPECT_EQ(narrower.transformSize(), 32768);
    SpectrumAnalyser fewer(192000, 65536, WindowFunction::Hann, 2);
    fewer.setAveraging({AveragingMode::Blocks, 1, 200});
    EXPECT_THROW(fewer.setChannelCount(8), std::invalid_argument);
    EXPECT_EQ(fewer.channelCount(), 2);
}

} // namespace
} // namespace quavera::meter
