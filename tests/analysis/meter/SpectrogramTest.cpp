#include "analysis/meter/Spectrogram.h"

#include "tests/analysis/meter/ToneBlocks.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace quavera::meter {
namespace {

using testing::Recording;

double powerOfLevel(double dbfs) { return std::pow(10, dbfs / 10); }

TEST(FrameTiming, HopFramesPerSecondAndTimes)
{
    struct Case {
        double rate;
        int size;
        double overlap;
        int hop;
        double framesPerSecond;
    };
    const Case cases[] = {
        {48000, 8192, 0.75, 2048, 23.4375},
        {96000, 8192, 0.75, 2048, 46.875},
        {44100, 512, 0.75, 128, 344.53125},
        {8000, 1024, 0.5, 512, 15.625},
        {48000, 4096, 0.0, 4096, 11.71875},
        {48000, 8192, 0.9, 819, 48000.0 / 819},   // 819.2 samples, rounded
        {192000, 512, 0.95, 26, 192000.0 / 26},   // 25.6
    };
    for (const Case& c : cases) {
        const FrameTiming timing{c.rate, c.size, c.overlap};
        EXPECT_EQ(timing.hop(), c.hop) << c.rate << " " << c.size << " " << c.overlap;
        EXPECT_DOUBLE_EQ(timing.framesPerSecond(), c.framesPerSecond) << c.rate << " " << c.size;
        // Frame k is due once (k + 1) hops are in, and is timed at their end.
        EXPECT_DOUBLE_EQ(timing.secondsOf(0), c.hop / c.rate);
        EXPECT_DOUBLE_EQ(timing.secondsOf(99), 100 * c.hop / c.rate);
        EXPECT_EQ(timing.framesIn(std::uint64_t(c.hop) * 7 - 1), 6u);
        EXPECT_EQ(timing.framesIn(std::uint64_t(c.hop) * 7), 7u);
    }
    // Ten minutes at 96000 Hz, 8192 points, 75 %: 28125 frames.
    EXPECT_EQ((FrameTiming{96000, 8192, 0.75}.framesIn(600ull * 96000)), 28125u);
}

TEST(Spectrogram, RefusesOverlapsOutsideItsRange)
{
    for (const double overlap : {-0.1, 0.96, 1.0, std::nan("")})
        EXPECT_THROW(Spectrogram(48000, 512, WindowFunction::Hann, overlap), std::invalid_argument) << overlap;
}

// Blocks of any length: a frame at every whole hop of samples, each the transform of exactly the
// last N samples at its time, as an analyser given those samples at once has it.
TEST(Spectrogram, FramesAtEveryHopWhateverTheBlocks)
{
    Recording tone(8000, {{1000, -6}, {2500, -30}}, 2.0);
    const std::vector<std::uint8_t> samples = tone.next(8000);
    struct Case {
        const char* name;
        std::vector<std::size_t> blocks;
    };
    const Case cases[] = {
        {"WholeHops", {128, 128, 256, 1024, 6464}},
        {"OddLengths", {1, 127, 1000, 37, 5000, 1835}},
        {"OneBlock", {8000}},
        {"SmallerThanAHop", std::vector<std::size_t>(8000 / 50, 50)},
    };
    for (const Case& c : cases) {
        Spectrogram spectrogram(8000, 512, WindowFunction::Hann);
        std::size_t at = 0;
        for (const std::size_t length : c.blocks) {
            spectrogram.takeBlock(std::span(samples).subspan(at, length));
            at += length;
        }
        ASSERT_EQ(at, samples.size()) << c.name;
        EXPECT_EQ(spectrogram.samplesTaken(), 8000u) << c.name;
        EXPECT_EQ(spectrogram.framesAnalysed(), 62u) << c.name; // 8000 / 128 = 62.5
        for (const std::uint64_t frame : {0u, 3u, 4u, 30u, 61u}) {
            SpectrumAnalyser reference(8000, 512, WindowFunction::Hann);
            reference.takeBlock(std::span(samples).first((frame + 1) * 128));
            const std::span<const std::uint8_t> codes = spectrogram.history().frame(frame);
            for (std::size_t k = 0; k < codes.size(); ++k)
                ASSERT_EQ(codes[k], levelCode(reference.power()[k])) << c.name << " frame " << frame << " bin " << k;
        }
    }
}

// Float frames of two channels, in blocks that split frames: each column is the mean of the
// channels' powers, from exactly the last N frames at its time.
TEST(Spectrogram, FloatChannelsShowTheMeanOfTheirPowers)
{
    constexpr int kFrames = 4000;
    std::vector<float> stereo(2 * kFrames);
    for (int n = 0; n < kFrames; ++n) {
        stereo[2 * n] = float(std::sin(2 * std::numbers::pi * 1000 * n / 8000.0 + 0.3)); // 0 dBFS
        stereo[2 * n + 1] = float(0.01 * std::sin(2 * std::numbers::pi * 2500 * n / 8000.0)); // -40 dBFS
    }
    Spectrogram spectrogram(8000, 512, WindowFunction::Hann, kDefaultOverlap, kHistoryCells, 2);
    std::size_t at = 0;
    for (const std::size_t length : {std::size_t(1), std::size_t(255), std::size_t(3001), std::size_t(4743)}) {
        spectrogram.takeFloatBlock(std::span(stereo).subspan(at, length));
        at += length;
    }
    ASSERT_EQ(at, stereo.size());
    EXPECT_EQ(spectrogram.samplesTaken(), 4000u);
    EXPECT_EQ(spectrogram.framesAnalysed(), 31u); // 4000 / 128
    const std::span<const std::uint8_t> last = spectrogram.history().frame(30);
    EXPECT_EQ(codeDb(last[64]), -3.0);   // 1000 Hz: half of a full-scale sine's power
    EXPECT_EQ(codeDb(last[160]), -42.75); // 2500 Hz: -43.01, half of -40 dBFS
    for (const std::uint64_t frame : {2u, 17u, 30u}) {
        SpectrumAnalyser reference(8000, 512, WindowFunction::Hann, 2);
        reference.takeFloatBlock(std::span(stereo).first((frame + 1) * 128 * 2));
        const std::span<const std::uint8_t> codes = spectrogram.history().frame(frame);
        for (std::size_t k = 0; k < codes.size(); ++k)
            ASSERT_EQ(codes[k], levelCode(reference.power(0)[k] / 2 + reference.power(1)[k] / 2)) << frame << " " << k;
    }
    spectrogram.setChannelCount(1);
    EXPECT_EQ(spectrogram.framesAnalysed(), 0u);
    EXPECT_EQ(spectrogram.channelCount(), 1);
}

TEST(Spectrogram, FreezeIgnoresBlocksAndANewSizeOrRateStartsAfresh)
{
    Recording tone(8000, {{1000, -6}});
    Spectrogram spectrogram(8000, 1024, WindowFunction::Hann);
    spectrogram.takeBlock(tone.next(1000));
    EXPECT_EQ(spectrogram.framesAnalysed(), 3u); // hop 256
    spectrogram.setFrozen(true);
    spectrogram.takeBlock(tone.next(5000));
    EXPECT_EQ(spectrogram.framesAnalysed(), 3u);
    EXPECT_EQ(spectrogram.samplesTaken(), 1000u);
    spectrogram.setFrozen(false);
    // 232 samples of the hop were waiting: 24 more end the fourth frame.
    spectrogram.takeBlock(tone.next(24));
    EXPECT_EQ(spectrogram.framesAnalysed(), 4u);
    spectrogram.setWindow(WindowFunction::FlatTop);
    EXPECT_EQ(spectrogram.framesAnalysed(), 4u);

    spectrogram.setTransformSize(4096);
    EXPECT_EQ(spectrogram.framesAnalysed(), 0u);
    EXPECT_EQ(spectrogram.history().bins(), 2049);
    EXPECT_EQ(spectrogram.timing().hop(), 1024);
    spectrogram.takeBlock(tone.next(2048));
    EXPECT_EQ(spectrogram.framesAnalysed(), 2u);
    spectrogram.setSampleRate(16000);
    EXPECT_EQ(spectrogram.framesAnalysed(), 0u);
    EXPECT_EQ(spectrogram.samplesTaken(), 0u);
    EXPECT_DOUBLE_EQ(spectrogram.binHz(), 16000.0 / 4096);
}

// A byte a level: 0.75 dB steps down from +6 dBFS, 0 below -184.5 dBFS.
TEST(SpectrogramHistory, LevelBytes)
{
    struct Case {
        double db;
        int code;
        double shownDb;
    };
    const Case cases[] = {
        {12, 255, 6},        // above the top: the top
        {6, 255, 6},
        {0, 247, 0},         // a full-scale sine
        {-6.02, 239, -6},
        {-60.3, 167, -60},
        {-60.2, 167, -60},
        {-60.4, 166, -60.75},
        {-184.5, 1, -184.5},
        {-184.8, 1, -184.5},
        {-184.9, 0, -200},   // below the lowest step: silence
        {-300, 0, -200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(levelCode(powerOfLevel(c.db)), c.code) << c.db;
        EXPECT_DOUBLE_EQ(codeDb(std::uint8_t(c.code)), c.shownDb) << c.db;
    }
    EXPECT_EQ(levelCode(0.0), 0);
}

// The byte of every power is the level rounded to its step, 255 - round((6 - 10 log10 p) / 0.75)
// within 0 .. 255, right up to the last power below each step's edge and from the edge on.
TEST(SpectrogramHistory, LevelBytesAreTheRoundedLevelOnBothSidesOfEveryEdge)
{
    const auto byDefinition = [](double power) {
        const double db = power > 1e-20 ? 10 * std::log10(power) : -200.0;
        const double steps = std::round((6.0 - db) / 0.75);
        return steps >= 255 || std::isnan(steps) ? 0 : 255 - static_cast<int>(std::max(0.0, steps));
    };
    // Each edge: the least power of a byte, by bisection over the ordered bits of positive doubles.
    std::uint64_t below = std::bit_cast<std::uint64_t>(1e-25);
    const std::uint64_t top = std::bit_cast<std::uint64_t>(100.0);
    for (int code = 1; code <= 255; ++code) {
        std::uint64_t low = below, high = top;
        while (high - low > 1) {
            const std::uint64_t middle = low + (high - low) / 2;
            (byDefinition(std::bit_cast<double>(middle)) >= code ? high : low) = middle;
        }
        for (const std::uint64_t bits : {high - 2, high - 1, high, high + 1}) {
            const double power = std::bit_cast<double>(bits);
            ASSERT_EQ(levelCode(power), byDefinition(power)) << code << " " << power;
        }
        below = high;
    }
    // And everywhere between, on a fine geometric sweep.
    for (double db = -230; db < 20; db += 0.0137) {
        const double power = std::pow(10.0, db / 10);
        ASSERT_EQ(levelCode(power), byDefinition(power)) << db;
    }
    for (const double odd : {0.0, -1.0, -0.0, std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(levelCode(odd), byDefinition(odd)) << odd;
}

TEST(SpectrogramHistory, KeepsTheNewestFramesOfItsBudgetAndWraps)
{
    // 4 chunks of 256 frames of 10 bins.
    SpectrogramHistory history(10, 4 * 256 * 10 + 9);
    EXPECT_EQ(history.capacity(), 1024u);
    EXPECT_EQ(history.bytesHeld(), 0u);
    const auto powersOf = [](std::uint64_t frame) {
        // Each bin of a frame carries the frame and the bin: (frame + k) % 240 steps down from 0 dBFS.
        std::vector<double> powers(10);
        for (int k = 0; k < 10; ++k) powers[k] = powerOfLevel(-0.75 * double((frame + k) % 240));
        return powers;
    };
    const auto expectFrame = [&](std::uint64_t frame) {
        const std::span<const std::uint8_t> codes = history.frame(frame);
        ASSERT_EQ(codes.size(), 10u);
        for (int k = 0; k < 10; ++k) EXPECT_EQ(codes[k], 247 - int((frame + k) % 240)) << frame << " " << k;
    };
    history.push(powersOf(0));
    EXPECT_EQ(history.bytesHeld(), 2560u);
    for (std::uint64_t f = 1; f < 1500; ++f) history.push(powersOf(f));
    EXPECT_EQ(history.end(), 1500u);
    EXPECT_EQ(history.oldest(), 476u);
    EXPECT_EQ(history.bytesHeld(), 10240u);
    for (const std::uint64_t f : {476u, 477u, 1023u, 1024u, 1499u}) expectFrame(f);
    for (const std::uint64_t f : {0u, 475u, 1500u}) EXPECT_THROW(history.frame(f), std::out_of_range) << f;
    // Fewer powers than bins: the rest silent; more: cut.
    history.push(std::vector<double>(3, 1.0));
    EXPECT_EQ(std::vector<std::uint8_t>(history.frame(1500).begin(), history.frame(1500).end()),
              (std::vector<std::uint8_t>{247, 247, 247, 0, 0, 0, 0, 0, 0, 0}));
    history.push(std::vector<double>(20, 1.0));
    EXPECT_EQ(history.frame(1501).size(), 10u);
    history.clear();
    EXPECT_EQ(history.end(), 0u);
    EXPECT_EQ(history.bytesHeld(), 0u);
    EXPECT_THROW(SpectrogramHistory(10, 256 * 10 - 1), std::invalid_argument);
    EXPECT_THROW(SpectrogramHistory(0), std::invalid_argument);
}

// Ten minutes of frames fit, and their bytes stay under 200 MB, at 48000 and 96000 Hz for every
// size (at 96000 Hz and 8192 points: 4097 bins every 2048 samples, 115 M bytes).
TEST(SpectrogramHistory, TenMinutesFitUnder200Megabytes)
{
    struct Case {
        double rate;
        int size;
    };
    const Case cases[] = {{48000, 512},   {48000, 1024}, {48000, 8192},
                          {48000, 65536}, {96000, 512},  {96000, 8192}, {96000, 65536}};
    for (const Case& c : cases) {
        const int bins = c.size / 2 + 1;
        const double framesIn10Minutes = 600 * c.rate / (c.size / 4);
        const SpectrogramHistory history(bins);
        EXPECT_GE(double(history.capacity()), framesIn10Minutes) << c.rate << " " << c.size;
        EXPECT_LT(framesIn10Minutes * bins, 200e6) << c.rate << " " << c.size;
        EXPECT_LT(double(history.capacity()) * bins, 200e6) << c.rate << " " << c.size;
    }
}

TEST(HistoryScroll, LooksBackWhileFramesArriveWithinWhatIsHeld)
{
    SpectrogramHistory history(1, 4 * 256); // 1024 frames
    const auto pushFrames = [&](int count) {
        for (int i = 0; i < count; ++i) history.push(std::vector<double>{1.0});
    };
    HistoryScroll scroll;
    const auto shown = [&] {
        const ShownFrames s = scroll.shown(history, 100);
        return std::pair<std::uint64_t, std::uint64_t>(s.first, s.end);
    };
    using Span = std::pair<std::uint64_t, std::uint64_t>;
    pushFrames(50);
    EXPECT_EQ(shown(), Span(0, 50));
    scroll.scrollBy(-10, history, 100); // everything fits: nothing to look back at
    EXPECT_TRUE(scroll.following());
    pushFrames(950);
    EXPECT_EQ(shown(), Span(900, 1000));
    scroll.scrollBy(-300, history, 100);
    EXPECT_FALSE(scroll.following());
    EXPECT_EQ(shown(), Span(600, 700));
    pushFrames(200); // recording goes on; the view stays where it was put
    EXPECT_EQ(shown(), Span(600, 700));
    scroll.scrollBy(-5000, history, 100); // to the oldest held (176)
    EXPECT_EQ(shown(), Span(176, 276));
    scroll.scrollBy(50, history, 100);
    EXPECT_EQ(shown(), Span(226, 326));
    pushFrames(124); // the ring overwrites 176 .. 299: the view moves to the oldest held
    EXPECT_EQ(shown(), Span(300, 400));
    scroll.scrollBy(2000, history, 100);
    EXPECT_TRUE(scroll.following());
    EXPECT_EQ(shown(), Span(1224, 1324));
    scroll.scrollBy(-1, history, 100);
    EXPECT_EQ(shown(), Span(1223, 1323));
    scroll.follow();
    EXPECT_EQ(shown(), Span(1224, 1324));
}

} // namespace
} // namespace quavera::meter
