// The lines of --peaks from blocks the test makes: sines of known frequency and level, the
// strides of 2000 and 4000 Hz, the time across lost bytes, silence.
#include "app/commandline/FloatPeakLines.h"
#include "app/commandline/PeakLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace quavera {
namespace {

// count 8-bit samples of a sine of hz at rate, amplitude in steps around 128, starting at
// sample `first`.
std::vector<std::uint8_t> sine(double hz, double rate, double amplitude, int count, long first = 0)
{
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n)
        samples[n] = static_cast<std::uint8_t>(std::lround(
            128 + amplitude * std::sin(2 * std::numbers::pi * hz * (first + n) / rate)));
    return samples;
}

struct Line {
    std::string seconds, frequency, level;
};

Line fieldsOf(const std::string& text)
{
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << text;
    std::istringstream in(text.substr(0, text.size() - 1));
    Line line;
    std::getline(in, line.seconds, ',');
    std::getline(in, line.frequency, ',');
    std::getline(in, line.level, ',');
    EXPECT_TRUE(in.eof()) << "three fields: " << text;
    return line;
}

struct ToneCase {
    int rate;
    int recordedRate;  // what the device records at
    int blockBytes;    // 512 samples at the rate
    double hz;
    const char* secondBlockAt;
};

TEST(PeakLinesTest, ATonesFrequencyAndLevelAtEveryRate)
{
    const std::vector<ToneCase> cases = {
        {2000, 8000, 2048, 300.0, "0.256"},
        {4000, 8000, 1024, 1234.5, "0.128"},
        {8000, 8000, 512, 1000.0, "0.064"},
        {11025, 11025, 512, 2000.0, "0.046"},
        {22050, 22050, 512, 2756.25, "0.023"},
        {44100, 44100, 512, 9000.0, "0.012"},
    };
    for (const ToneCase& test : cases) {
        SCOPED_TRACE(test.rate);
        PeakLines peaks(test.rate, 512);
        EXPECT_EQ(peaks.recordingRate(), test.recordedRate);
        EXPECT_EQ(peaks.blockBytes(), test.blockBytes);
        // Half scale: -6.02 dBFS.
        const auto first = sine(test.hz, test.recordedRate, 63.75, test.blockBytes);
        const auto second = sine(test.hz, test.recordedRate, 63.75, test.blockBytes, test.blockBytes);
        const Line one = fieldsOf(peaks.lineOf(first, 0));
        const Line two = fieldsOf(peaks.lineOf(second, 0));
        EXPECT_EQ(one.seconds, "0.000");
        EXPECT_EQ(two.seconds, test.secondBlockAt);
        // Between bins (a bin is rate/512 wide, 3.9 to 86 Hz), the parabola's answer is
        // within a few hundredths of a bin.
        const double binHz = test.rate / 512.0;
        EXPECT_NEAR(std::stod(two.frequency), test.hz, std::max(0.5, 0.05 * binHz)) << two.frequency;
        EXPECT_NEAR(std::stod(two.level), -6.02, 1.5) << two.level;
        // Two decimals each.
        EXPECT_EQ(two.frequency.size() - two.frequency.find('.'), 3u) << two.frequency;
        EXPECT_EQ(two.level.size() - two.level.find('.'), 3u) << two.level;
    }
}

TEST(PeakLinesTest, OnABinTheLevelIsTheSinesOwn)
{
    // 1000 Hz at 8000 per second is bin 64 of 512: no loss between bins.
    PeakLines peaks(8000, 512);
    const Line full = fieldsOf(peaks.lineOf(sine(1000, 8000, 127, 512), 0));
    EXPECT_EQ(full.frequency, "1000.00");
    EXPECT_NEAR(std::stod(full.level), 20 * std::log10(127 / 127.5), 0.05) << full.level;
    const Line tenth = fieldsOf(peaks.lineOf(sine(1000, 8000, 12.75, 512, 512), 0));
    EXPECT_NEAR(std::stod(tenth.level), -20.0, 0.3) << tenth.level;
}

TEST(PeakLinesTest, ALargerTransformReadsTheLatestSamples)
{
    // 8192 points at 8000 Hz: bins of 0.98 Hz, so 440 Hz and 441 Hz come apart.
    PeakLines peaks(8000, 8192);
    std::string last;
    // The first 15 blocks fill the history: no reading, though the tone is there.
    for (int block = 0; block < 15; ++block) {
        const Line early = fieldsOf(peaks.lineOf(sine(441, 8000, 63.75, 512, 512L * block), 0));
        EXPECT_EQ(early.frequency, "") << "block " << block;
        EXPECT_EQ(early.level, "") << "block " << block;
    }
    last = peaks.lineOf(sine(441, 8000, 63.75, 512, 512L * 15), 0);
    const Line line = fieldsOf(last);
    EXPECT_EQ(line.seconds, "0.960");
    EXPECT_NEAR(std::stod(line.frequency), 441.0, 0.05) << line.frequency;
    EXPECT_NEAR(std::stod(line.level), -6.02, 0.5) << line.level;
}

TEST(PeakLinesTest, TimeCountsLostBytesAndSilenceHasNoPeak)
{
    PeakLines peaks(8000, 512);
    const std::vector<std::uint8_t> silence(512, 128);
    // Bytes the driver had lost before the first block do not move the start.
    EXPECT_EQ(peaks.lineOf(silence, 4000), "0.000,,\n");
    EXPECT_EQ(peaks.nextBlockSeconds(), 0.064);
    // 8000 bytes lost after it: the next block starts a second later than it would.
    EXPECT_EQ(fieldsOf(peaks.lineOf(silence, 12000)).seconds, "1.064");
    EXPECT_DOUBLE_EQ(peaks.nextBlockSeconds(), 1.128);
    // A short block (the last one before a stop) counts what it holds.
    EXPECT_EQ(fieldsOf(peaks.lineOf(sine(1000, 8000, 63.75, 100), 12000)).seconds, "1.128");
    EXPECT_DOUBLE_EQ(peaks.nextBlockSeconds(), 1.1405);
}

// Float frames of three channels, handed over in fragments that split frames: each line
// reads the chosen channel's tone, a line per 512 frames, the time counting lost frames.
TEST(FloatPeakLines, OneChannelOfTheFramesInBlocksOf512)
{
    struct Case {
        int channel;
        double hz;
        const char* level;
    };
    // 48000 Hz, 1024 points: 1500, 3000 and 6000 Hz are bins 32, 64 and 128.
    const double tones[] = {1500, 3000, 6000};
    const double amplitudes[] = {0.5, 0.05, 1.0};
    for (const Case& c : {Case{0, 1500, "-6.02"}, Case{1, 3000, "-26.02"}, Case{2, 6000, "0.00"}}) {
        FloatPeakLines lines(48000, 3, c.channel, 1024);
        std::vector<float> frames;
        for (int n = 0; n < 2048; ++n)
            for (int k = 0; k < 3; ++k)
                frames.push_back(static_cast<float>(amplitudes[k] * std::sin(2 * std::numbers::pi * tones[k] * n / 48000)));
        std::string text;
        // Fragments of 1000 samples: a third of a frame is left over at each cut.
        for (std::size_t at = 0; at < frames.size(); at += 1000) {
            const std::size_t length = std::min<std::size_t>(1000, frames.size() - at);
            text += lines.linesOf(std::span<const float>(frames).subspan(at, length), at >= 3000 ? 480 : 0);
        }
        std::vector<Line> parsed;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            parsed.push_back(fieldsOf(line + '\n'));
        ASSERT_EQ(parsed.size(), 4u) << c.channel;
        // The first block has no reading (1024 points need two); 480 frames were lost after
        // the first fragment: the third block starts 2 x 512 + 480 frames in, at 31.33 ms.
        EXPECT_EQ(parsed[0].frequency, "") << c.channel;
        EXPECT_EQ(parsed[1].seconds, "0.011") << c.channel;
        EXPECT_EQ(parsed[2].seconds, "0.031") << c.channel;
        EXPECT_EQ(parsed[3].frequency, std::to_string(static_cast<int>(c.hz)) + ".00") << c.channel;
        EXPECT_EQ(parsed[3].level, c.level) << c.channel;
        EXPECT_DOUBLE_EQ(lines.nextBlockSeconds(), (2048 + 480) / 48000.0);
    }
    EXPECT_THROW(FloatPeakLines(48000, 2, 2, 1024), std::invalid_argument);
}

} // namespace
} // namespace quavera
