// The measuring rules: when gathered samples go into the analyser, and when its powers are
// a reading.

#include "analysis/meter/MeterRules.h"
#include "tests/analysis/meter/ToneBlocks.h"

#include <gtest/gtest.h>

#include <vector>

namespace quavera::meter {
namespace {

struct GatheringCase {
    const char* name;
    int transformSize;
    AveragingMode averaging;
    int blockSamples;
    std::vector<int> analysedAfter; // the blocks, from 1, after which the analyser took a block
};

// The threshold is a quarter of the transform: 8192 / 4 = 2048 samples, which four blocks of 512
// fill exactly, while at 512 points it is 128, less than one block.
TEST(Gathering, AQuarterOfTheTransformOrEachBlockUnderABlockAverage)
{
    const GatheringCase cases[] = {
        {"8192 points, blocks of 512: every fourth block", 8192, AveragingMode::Off, 512, {4, 8, 12}},
        {"exponential average: the same", 8192, AveragingMode::Exponential, 512, {4, 8, 12}},
        {"a block average: each block", 8192, AveragingMode::Blocks, 512, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"512 points: each block, a quarter being less", 512, AveragingMode::Off, 512, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"blocks of 300 at 4096 points: once 1024 have gathered", 4096, AveragingMode::Off, 300, {4, 8, 12}},
    };
    // Blocks of 300 show that a surplus goes in with its batch: four make 1200 against a threshold
    // of 1024. Were the extra 176 kept back for the next batch, block 7 would already reach 1076,
    // and the expected list would not be 4, 8, 12.
    for (const GatheringCase& c : cases) {
        SCOPED_TRACE(c.name);
        SpectrumAnalyser analyser(8000, c.transformSize);
        Averaging averaging;
        averaging.mode = c.averaging;
        analyser.setAveraging(averaging);
        Gathering<std::uint8_t> gathering;
        testing::Recording tone(8000, {{1000, -6}});
        std::vector<int> analysed;
        for (int block = 1; block <= 12; ++block) {
            // The count taken beforehand ties the return value to what happened: true must mean
            // exactly one more block in the analyser, false none.
            const std::uint64_t before = analyser.blocksTaken();
            const bool took = gathering.take(analyser, tone.next(c.blockSamples));
            EXPECT_EQ(took, analyser.blocksTaken() == before + 1) << block;
            if (took)
                analysed.push_back(block);
        }
        EXPECT_EQ(analysed, c.analysedAfter);
    }
}

TEST(Gathering, FlushHandsOnWhatHasGatheredAndFrozenTakesNothing)
{
    SpectrumAnalyser analyser(8000, 8192);
    Gathering<std::uint8_t> gathering;
    testing::Recording tone(8000, {{1000, -6}});
    // 512 samples are short of the 2048 needed here, so only the flush can hand them on.
    EXPECT_FALSE(gathering.take(analyser, tone.next(512)));
    EXPECT_TRUE(gathering.flush(analyser));
    EXPECT_EQ(analyser.blocksTaken(), 1u);
    EXPECT_FALSE(gathering.flush(analyser)) << "nothing left";

    gathering.take(analyser, tone.next(512));
    gathering.clear();
    EXPECT_FALSE(gathering.flush(analyser)) << "cleared";

    // Eight blocks are 4096 samples, twice the threshold, so unfrozen gathering would have
    // returned true along the way. The flush after thawing shows that they were dropped, not held
    // back.
    analyser.setFrozen(true);
    for (int block = 0; block < 8; ++block)
        EXPECT_FALSE(gathering.take(analyser, tone.next(512)));
    analyser.setFrozen(false);
    EXPECT_FALSE(gathering.flush(analyser)) << "nothing gathered while frozen";
    EXPECT_EQ(analyser.blocksTaken(), 1u);
}

TEST(Gathering, FloatFramesGatherAQuarterOfTheTransformInFramesOfEveryChannel)
{
    // Two channels, 4096 points, fragments of 100 frames (200 samples): 1024 frames are
    // 11 fragments; under a block average each fragment goes in.
    for (const auto& [mode, expected] : {std::pair{AveragingMode::Off, std::vector<int>{11, 22}},
                                         std::pair{AveragingMode::Blocks, std::vector<int>{1, 2, 3}}}) {
        // Counting is in frames: ten fragments give 1000, the eleventh 1100. Counting single
        // samples would reach 1024 at the sixth. The second batch starts from zero, hence 22;
        // carrying over 76 frames would give 21.
        SpectrumAnalyser analyser(48000, 4096, WindowFunction::Hann, 2);
        Averaging averaging;
        averaging.mode = mode;
        analyser.setAveraging(averaging);
        Gathering<float> gathering;
        const std::vector<float> fragment(200, 0.25f);
        std::vector<int> analysed;
        for (int n = 1; n <= (mode == AveragingMode::Off ? 22 : 3); ++n)
            if (gathering.take(analyser, fragment))
                analysed.push_back(n);
        EXPECT_EQ(analysed, expected);
    }
}

TEST(Reading, ValidOnceTheHistoryHoldsAWholeTransform)
{
    SpectrumAnalyser analyser(8000, 8192);
    testing::Recording tone(8000, {{1000, -6}});
    // Blocks go straight into the analyser, without gathering, so 16 x 512 = 8192 fills the
    // history exactly at the last one.
    for (int block = 1; block <= 16; ++block) {
        analyser.takeBlock(tone.next(512));
        EXPECT_EQ(readingValid(analyser), block == 16) << block;
        EXPECT_EQ(validPeak(analyser).has_value(), block == 16) << block;
    }
    const std::optional<Peak> peak = validPeak(analyser);
    ASSERT_TRUE(peak);
    // A bin is 8000 / 8192 = 0.977 Hz wide, which puts the tone exactly on bin 1024.
    EXPECT_NEAR(peak->frequencyHz, 1000, 0.05);
    EXPECT_NEAR(peak->levelDb, -6, 0.1) << "no low start";

    // A reset starts over.
    analyser.reset();
    analyser.takeBlock(tone.next(512));
    EXPECT_FALSE(readingValid(analyser));
}

} // namespace
} // namespace quavera::meter
