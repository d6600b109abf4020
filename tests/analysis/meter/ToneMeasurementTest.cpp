// The figures of a whole recording fed block by block, as --measure takes them.

#include "analysis/meter/ToneMeasurement.h"
#include "tests/analysis/meter/ToneBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace quavera::meter {
namespace {

// The same recording in blocks of any length gives the same figures: a transform every
// quarter of its length, whatever the blocks.
TEST(ToneMeasurement, BlocksOfAnyLength)
{
    using testing::Recording;
    const auto measure = [](int blockBytes, double levelDbfs) {
        ToneMeasurement measurement(44100, 8192);
        Recording recording(44100, {{1000, levelDbfs}, {2000, levelDbfs - 30}});
        for (int taken = 0; taken < 44100; taken += blockBytes) measurement.take(recording.next(blockBytes));
        EXPECT_NEAR(measurement.seconds(), 1.0, 4096 / 44100.0);
        return measurement.figures({});
    };
    const DistortionFigures quarters = measure(2048, -1);
    const DistortionFigures odd = measure(1000, -1);
    ASSERT_TRUE(quarters.found);
    EXPECT_NEAR(quarters.thdDb.value, -30, 0.1);
    EXPECT_NEAR(quarters.fundamentalDbfs.value, -1, 0.05);
    EXPECT_NEAR(quarters.fundamentalHz, 1000, 0.05);
    EXPECT_EQ(quarters.thdDb.limits, 0u);
    // 8-bit samples: THD+N near the 49 dB the conversion allows is marked as the input's.
    EXPECT_NE(quarters.snrDb.limits & kLimitInputFloor, 0u);
    EXPECT_NEAR(odd.thdDb.value, quarters.thdDb.value, 0.05);
    EXPECT_NEAR(odd.thdnDb.value, quarters.thdnDb.value, 0.2);

    // A tone above full scale is cut at 0 and 255: marked.
    const DistortionFigures clipped = measure(2048, 1);
    EXPECT_NE(clipped.thdDb.limits & kLimitClipping, 0u);
    EXPECT_NE(clipped.fundamentalDbfs.limits & kLimitClipping, 0u);
}

// A recording with audio lost in it (the capture's count): every figure is marked, a
// clean one not, and the mark names itself in the output.
TEST(ToneMeasurement, AudioLostWithinTheRecordingMarksEveryFigure)
{
    for (const std::uint64_t lost : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{48000}}) {
        SCOPED_TRACE(lost);
        ToneMeasurement measurement(48000, 8192);
        testing::Recording recording(48000, {{1000, -1}, {2000, -41}});
        measurement.take(recording.next(16384));
        measurement.setLostFrames(lost);
        const DistortionFigures figures = measurement.figures({});
        ASSERT_TRUE(figures.found);
        const unsigned expected = lost > 0 ? unsigned(kLimitLostAudio) : 0u;
        for (const Figure* figure : {&figures.fundamentalDbfs, &figures.thdDb, &figures.thdnDb, &figures.sinadDb,
                                     &figures.snrDb, &figures.sfdrDb, &figures.enobBits})
            EXPECT_EQ(figure->limits & kLimitLostAudio, expected);
    }
}

TEST(ToneMeasurement, NothingBeforeTheFirstTransform)
{
    ToneMeasurement measurement(48000, 8192);
    testing::Recording recording(48000, {{1000, -1}});
    measurement.take(recording.next(8191));
    EXPECT_EQ(measurement.transforms(), 0);
    EXPECT_FALSE(measurement.figures({}).found);
    measurement.take(recording.next(1));
    EXPECT_EQ(measurement.transforms(), 1);
    EXPECT_TRUE(measurement.figures({}).found);
}

TEST(ToneMeasurement, TransformOfAboutThreeHertzABin)
{
    const struct {
        double rate;
        int size;
    } cases[] = {{1000, 512}, {8000, 4096}, {44100, 16384}, {48000, 16384}, {49152, 16384},
                 {49153, 32768}, {96000, 32768}, {192000, 65536}, {384000, 65536}};
    for (const auto& c : cases) EXPECT_EQ(measureTransformSize(c.rate), c.size) << c.rate;
}

// Stereo float frames: each channel measured on its own, the other's tone and clipping
// nowhere in its figures.
TEST(ToneMeasurement, OneChannelOfFloatFrames)
{
    constexpr double rate = 48000;
    std::vector<float> frames(2 * 48000);
    for (std::size_t n = 0; n < frames.size() / 2; ++n) {
        const double t = 2 * std::numbers::pi * n / rate;
        // Left: 1 kHz at -1 dBFS, its 3rd at -80 dBc. Right: 1.5 kHz cut at 0.5, as a sine of
        // amplitude 0.6 would clip.
        frames[2 * n] = static_cast<float>(0.891 * (std::sin(1000 * t) + 1e-4 * std::sin(3000 * t)));
        frames[2 * n + 1] = static_cast<float>(std::clamp(1.2 * std::sin(1500 * t), -1.0, 1.0) * 0.5);
    }
    const auto measure = [&](int channel) {
        ToneMeasurement measurement(rate, 8192);
        for (std::size_t at = 0; at < frames.size(); at += 2 * 960)
            measurement.takeFloats(std::span<const float>(frames).subspan(at, 2 * 960), 2, channel);
        return measurement.figures({});
    };
    const DistortionFigures left = measure(0);
    EXPECT_NEAR(left.fundamentalHz, 1000, 0.01);
    EXPECT_NEAR(left.thdDb.value, -80, 0.1);
    EXPECT_EQ(left.thdDb.limits, 0u);
    const DistortionFigures right = measure(1);
    EXPECT_NEAR(right.fundamentalHz, 1500, 0.01);
    EXPECT_GT(right.thdDb.value, -30);   // a sine cut at 5/6 of its height

    // Samples at full scale are marked in the channel that has them.
    for (std::size_t n = 1; n < frames.size(); n += 2) frames[n] *= 2;
    EXPECT_EQ(measure(0).thdDb.limits, 0u);
    EXPECT_EQ(measure(1).thdDb.limits, unsigned(kLimitClipping));

    ToneMeasurement measurement(rate, 8192);
    EXPECT_THROW(measurement.takeFloats(frames, 2, 2), std::invalid_argument);
    EXPECT_THROW(measurement.takeFloats(frames, 0, 0), std::invalid_argument);
}

} // namespace
} // namespace quavera::meter
