// The figures of a whole recording fed block by block, as --measure takes them.

#include "analysis/meter/ToneMeasurement.h"
#include "tests/analysis/meter/ToneBlocks.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace quavera::meter
