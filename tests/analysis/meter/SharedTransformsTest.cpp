#include "analysis/meter/SharedTransforms.h"

#include "analysis/meter/MeterRules.h"
#include "analysis/meter/Spectrogram.h"
#include "tests/analysis/meter/ToneBlocks.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace quavera::meter {
namespace {

using testing::FloatRecording;
using testing::Recording;

TEST(SharedTransforms, FramesAreTheSameOnlyOverTheSameSamples)
{
    const FrameKey unbroken{{0, 8192, false, false}, 2048, WindowFunction::Hann, 1};
    struct Case {
        const char* name;
        FrameKey other;
        bool same;
    };
    const Case cases[] = {
        {"both unbroken over the frame, from other starts", {{6144, 8192, false, false}, 2048, WindowFunction::Hann, 1}, true},
        {"a run broken within the frame", {{6145, 8192, false, false}, 2048, WindowFunction::Hann, 1}, false},
        {"a run from silence within the frame", {{7000, 8192, true, false}, 2048, WindowFunction::Hann, 1}, false},
        {"another end", {{0, 8191, false, false}, 2048, WindowFunction::Hann, 1}, false},
        {"another size", {{0, 8192, false, false}, 4096, WindowFunction::Hann, 1}, false},
        {"another window", {{0, 8192, false, false}, 2048, WindowFunction::FlatTop, 1}, false},
        {"another channel count", {{0, 8192, false, false}, 2048, WindowFunction::Hann, 2}, false},
        {"float samples", {{0, 8192, false, true}, 2048, WindowFunction::Hann, 1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sameFrame(unbroken, c.other), c.same) << c.name;
        EXPECT_EQ(sameFrame(c.other, unbroken), c.same) << c.name;
    }
    // Shorter than a frame since a reset: the same silence before the same start, or not.
    const FrameKey fromSilence{{100, 1000, true, false}, 2048, WindowFunction::Hann, 1};
    EXPECT_TRUE(sameFrame(fromSilence, {{100, 1000, true, false}, 2048, WindowFunction::Hann, 1}));
    EXPECT_FALSE(sameFrame(fromSilence, {{100, 1000, false, false}, 2048, WindowFunction::Hann, 1}));
    EXPECT_FALSE(sameFrame(fromSilence, {{200, 1000, true, false}, 2048, WindowFunction::Hann, 1}));
}

// The spectrum view and the spectrogram as the measuring window feeds them: the block counted
// in the recording, then into the spectrogram, then gathered into the spectrum's analyser.
template <typename Sample>
struct Views {
    Views(SharedTransforms* share, double rate, int size, int channels)
        : share(share), channels(channels), spectrum(rate, size, WindowFunction::Hann, channels),
          spectrogram(rate, size, WindowFunction::Hann, kDefaultOverlap, kHistoryCells, channels)
    {
        spectrum.setAveraging({AveragingMode::Exponential, 0.2, 16});
        if (share) {
            spectrum.shareTransforms(share);
            spectrogram.shareTransforms(share);
        }
    }
    void feed(std::span<const Sample> block)
    {
        if (share) share->recorded(block.size() / channels);
        if constexpr (std::is_same_v<Sample, float>)
            spectrogram.takeFloatBlock(block);
        else
            spectrogram.takeBlock(block);
        gathering.take(spectrum, block);
    }
    // A setting changed: what was gathered goes in first, as the window does.
    void settle() { gathering.flush(spectrum); }

    SharedTransforms* share;
    int channels;
    SpectrumAnalyser spectrum;
    Spectrogram spectrogram;
    Gathering<Sample> gathering;
};

template <typename Sample>
void expectSameViews(const Views<Sample>& shared, const Views<Sample>& alone, const std::string& step)
{
    using Powers = std::vector<double>;
    const auto copy = [](std::span<const double> values) { return Powers(values.begin(), values.end()); };
    ASSERT_EQ(shared.spectrum.blocksTaken(), alone.spectrum.blocksTaken()) << step;
    ASSERT_EQ(shared.spectrogram.framesAnalysed(), alone.spectrogram.framesAnalysed()) << step;
    for (int c = 0; c < alone.channels; ++c) {
        ASSERT_EQ(copy(shared.spectrum.power(c)), copy(alone.spectrum.power(c))) << step << ", channel " << c;
        ASSERT_EQ(copy(shared.spectrum.averagedPower(c)), copy(alone.spectrum.averagedPower(c))) << step;
        ASSERT_EQ(copy(shared.spectrum.heldPower(c)), copy(alone.spectrum.heldPower(c))) << step;
        ASSERT_EQ(copy(shared.spectrogram.frameAnalysis().power(c)), copy(alone.spectrogram.frameAnalysis().power(c)))
            << step << ", channel " << c;
    }
    const SpectrogramHistory& history = alone.spectrogram.history();
    for (std::uint64_t frame = history.oldest(); frame < history.end(); ++frame) {
        const std::span<const std::uint8_t> a = shared.spectrogram.history().frame(frame);
        const std::span<const std::uint8_t> b = history.frame(frame);
        ASSERT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << step << ", frame " << frame;
    }
}

// Steps the window takes, each applied to both pairs of views alike.
enum class Step {
    Block, FreezeSpectrum, ThawSpectrum, FreezeSpectrogram, ThawSpectrogram,
    FreezeBoth, ThawBoth, FlatTopWindow, HalfSize, ResetSpectrogram, ResetBoth,
};

template <typename Sample>
void apply(Views<Sample>& views, Step step, std::span<const Sample> block, int size)
{
    switch (step) {
    case Step::Block: views.feed(block); break;
    case Step::FreezeSpectrum: views.spectrum.setFrozen(true); break;
    case Step::ThawSpectrum: views.spectrum.setFrozen(false); break;
    case Step::FreezeSpectrogram: views.spectrogram.setFrozen(true); break;
    case Step::ThawSpectrogram: views.spectrogram.setFrozen(false); break;
    case Step::FreezeBoth:
        views.spectrum.setFrozen(true);
        views.spectrogram.setFrozen(true);
        break;
    case Step::ThawBoth:
        views.spectrum.setFrozen(false);
        views.spectrogram.setFrozen(false);
        break;
    case Step::FlatTopWindow:
        views.settle();
        views.spectrum.setWindow(WindowFunction::FlatTop);
        views.spectrogram.setWindow(WindowFunction::FlatTop);
        break;
    case Step::HalfSize:
        views.settle();
        views.spectrum.setTransformSize(size / 2);
        views.spectrogram.setTransformSize(size / 2);
        break;
    case Step::ResetSpectrogram: views.spectrogram.reset(); break; // shown afresh
    case Step::ResetBoth:
        views.spectrum.reset();
        views.gathering.clear();
        views.spectrogram.reset();
        break;
    }
}

// Every step of a script to both pairs, the one sharing transforms, the other not, and after
// each step the same powers, averages, holds, frames and spectrogram bytes in both.
template <typename Sample>
std::uint64_t runBoth(const std::vector<Step>& script, double rate, int size, int channels, std::size_t blockFrames,
                      auto nextBlock)
{
    SharedTransforms share;
    Views<Sample> shared(&share, rate, size, channels);
    Views<Sample> alone(nullptr, rate, size, channels);
    for (std::size_t i = 0; i < script.size(); ++i) {
        const std::vector<Sample> block = nextBlock(blockFrames);
        apply(shared, script[i], std::span<const Sample>(block), size);
        apply(alone, script[i], std::span<const Sample>(block), size);
        expectSameViews(shared, alone, "step " + std::to_string(i));
        if (::testing::Test::HasFatalFailure()) return share.framesShared();
    }
    return share.framesShared();
}

std::vector<Step> blocks(int count) { return std::vector<Step>(static_cast<std::size_t>(count), Step::Block); }

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Freezing one view while the other records, a new window, a new size, a spectrogram shown
// afresh, a reset of both, and a spectrogram shown afresh while both are frozen: the history
// behind a frame differs between the two views for a while after each, and a frame is handed
// over only where it does not.
const std::vector<Step> kScript = blocks(12) + std::vector{Step::FreezeSpectrum} + blocks(3) +
                                  std::vector{Step::ThawSpectrum} + blocks(6) + std::vector{Step::FreezeSpectrogram} +
                                  blocks(2) + std::vector{Step::ThawSpectrogram} + blocks(6) +
                                  std::vector{Step::FlatTopWindow} + blocks(5) + std::vector{Step::ResetSpectrogram} +
                                  blocks(6) + std::vector{Step::HalfSize} + blocks(6) +
                                  std::vector{Step::ResetBoth} + blocks(6) + std::vector{Step::FreezeBoth} + blocks(2) +
                                  std::vector{Step::ResetSpectrogram, Step::ThawBoth} + blocks(6);

TEST(SharedTransforms, BothViewsGetTheFramesAndPowersTheyGetAloneFromBytes)
{
    // 512-sample blocks at 2048 points: the spectrum gathers a hop a block, so its frames are
    // the spectrogram's wherever their histories agree.
    Recording tone(8000, {{1000, -6}, {2500, -40}}, 2.0);
    const auto next = [&tone](std::size_t frames) { return tone.next(static_cast<int>(frames)); };
    // The first frame is transformed by both: a frame is left for another analyser only once
    // one has asked.
    EXPECT_EQ(runBoth<std::uint8_t>(blocks(12), 8000, 2048, 1, 512, next), 11u);
    EXPECT_EQ(runBoth<std::uint8_t>(blocks(200), 8000, 2048, 1, 512, next), 199u);
    // Shared: 11 of the first 12 blocks; after the spectrum's thaw the 4th to 6th (its run is whole over a
    // frame once 2048 samples are in); after the spectrogram's the 4th to 6th; the new window
    // once, as both show their history through it; the 5 blocks after; after the spectrogram's
    // reset the 4th to 6th; the new size once; after it (hop 256, two frames a block) the 2nd
    // to 6th; after the reset of both all 6; after the thaw the 2nd to 6th (the first starts
    // from the same position in both, but only the spectrogram's from silence).
    EXPECT_EQ(runBoth<std::uint8_t>(kScript, 8000, 2048, 1, 512, next), 11u + 3 + 3 + 1 + 5 + 3 + 1 + 5 + 6 + 5);
}

TEST(SharedTransforms, BothViewsGetTheFramesAndPowersTheyGetAloneFromFloatChannels)
{
    FloatRecording stereo(48000, {{{1000, -3}}, {{7000, -20}, {300, -50}}});
    const auto next = [&stereo](std::size_t frames) { return stereo.next(static_cast<int>(frames)); };
    // Blocks of two hops: the spectrum's frames are every other of the spectrogram's.
    EXPECT_EQ(runBoth<float>(blocks(12), 48000, 2048, 2, 1024, next), 11u);
    // As above, with 1024 frames a block: each run is whole over a frame from its 2nd block.
    EXPECT_EQ(runBoth<float>(kScript, 48000, 2048, 2, 1024, next), 11u + 5 + 5 + 1 + 5 + 5 + 1 + 6 + 6 + 6);
    // Blocks that end between hops: the frames meet only where a block ends on a hop.
    EXPECT_EQ(runBoth<float>(kScript, 48000, 2048, 2, 700, next), 0u);
}

} // namespace
} // namespace quavera::meter
