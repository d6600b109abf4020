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
#include <type_traits>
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

// A tone that moves up 37 Hz and 1 dB every block, phase running on: every transform reads
// another peak, so a reading kept too long, or taken before the samples went in, shows.
template <typename Sample>
std::vector<Sample> risingTone(double rate, int blocks, int blockSamples, double amplitude)
{
    std::vector<Sample> samples;
    double phase = 0;
    for (int block = 0; block < blocks; ++block) {
        const double hz = 700 + 37.0 * block;
        const double gain = amplitude * std::pow(10.0, (block - blocks) / 20.0);
        for (int n = 0; n < blockSamples; ++n) {
            const double value = gain * std::sin(phase);
            phase += 2 * std::numbers::pi * hz / rate;
            if constexpr (std::is_same_v<Sample, float>)
                samples.push_back(static_cast<float>(value));
            else
                samples.push_back(static_cast<std::uint8_t>(std::lround(128 + value)));
        }
    }
    return samples;
}

// Where the analyser transforms only every second block (a quarter of 4096 points is 1024
// samples), the block between repeats the last reading; where it transforms every block
// (2048 points at 2000 Hz, a quarter 512), every line is new. The lines as they are:
// frequency, level, count and time of each.
TEST(PeakLinesTest, EachLineReadsTheTransformBeforeIt)
{
    struct Case {
        int rate;
        int size;
        int blocks;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {8000, 4096, 13,
         {"0.000,,", "0.064,,", "0.128,,", "0.192,,", "0.256,,", "0.320,,", "0.384,,",
          // 4096 samples are in: a reading every second block.
          "0.448,847.70,-21.56", "0.512,847.70,-21.56", "0.576,921.89,-19.56", "0.640,921.89,-19.56",
          "0.704,996.08,-17.55", "0.768,996.08,-17.55"}},
        // Recorded at 8000 Hz, every 4th sample after the filter.
        {2000, 2048, 8,
         {"0.000,,", "0.256,,", "0.512,,", "0.768,774.29,-14.84", "1.024,810.66,-13.77",
          "1.280,847.74,-12.74", "1.536,884.81,-12.04", "1.792,884.84,-11.28"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        PeakLines peaks(c.rate, c.size);
        const auto samples = risingTone<std::uint8_t>(peaks.recordingRate(), c.blocks, peaks.blockBytes(), 120);
        const auto blockBytes = static_cast<std::size_t>(peaks.blockBytes());
        std::vector<std::string> lines;
        for (int block = 0; block < c.blocks; ++block) {
            const std::string line = peaks.lineOf(std::span(samples).subspan(block * blockBytes, blockBytes), 0);
            ASSERT_EQ(line.back(), '\n');
            lines.push_back(line.substr(0, line.size() - 1));
        }
        EXPECT_EQ(lines, c.lines);

        // The same lines from the recording's buffers, a reading's blocks each.
        PeakLines buffered(c.rate, c.size);
        const auto bufferBytes = static_cast<std::size_t>(buffered.bufferBytes());
        std::string text;
        for (std::size_t at = 0; at < samples.size(); at += bufferBytes)
            text += buffered.linesOf(std::span(samples).subspan(at, std::min(bufferBytes, samples.size() - at)), 0);
        std::string expected;
        for (const std::string& line : c.lines)
            expected += line + '\n';
        EXPECT_EQ(text, expected);
    }
}

TEST(PeakLinesTest, ABufferHoldsTheBlocksFromOneReadingToTheNext)
{
    struct Case {
        int rate, size, bufferBytes;
    };
    for (const Case& c : {Case{22050, 512, 512}, Case{22050, 2048, 512}, Case{44100, 4096, 1024},
                          Case{22050, 8192, 2048}, Case{4000, 4096, 2048}, Case{2000, 8192, 8192}}) {
        EXPECT_EQ(PeakLines(c.rate, c.size).bufferBytes(), c.bufferBytes) << c.rate << " Hz, " << c.size;
    }

    // --seconds 0.5 at 8000 Hz: the eighth block (0.448 to 0.512 s) is the last; a short
    // block at the end of a buffer counts what it holds.
    PeakLines peaks(8000, 4096);
    const std::vector<std::uint8_t> silence(1024, 128);
    std::string text;
    for (int buffer = 0; buffer < 6; ++buffer)
        text += peaks.linesOf(silence, 0, 0.5);
    EXPECT_EQ(text, "0.000,,\n0.064,,\n0.128,,\n0.192,,\n0.256,,\n0.320,,\n0.384,,\n0.448,,\n");
    EXPECT_DOUBLE_EQ(peaks.nextBlockSeconds(), 0.512);
    EXPECT_EQ(peaks.linesOf(std::span(silence).first(700), 0), "0.512,,\n0.576,,\n");
    EXPECT_DOUBLE_EQ(peaks.nextBlockSeconds(), (4096 + 700) / 8000.0);
}

TEST(FloatPeakLines, EachLineReadsTheTransformBeforeIt)
{
    // 48000 Hz, 4096 points: a transform every second block of 512 frames; fragments of 700
    // frames end inside blocks.
    FloatPeakLines lines(48000, 1, 0, 4096);
    const auto frames = risingTone<float>(48000, 11, 512, 0.9);
    std::string text;
    for (std::size_t at = 0; at < frames.size(); at += 700)
        text += lines.linesOf(std::span(frames).subspan(at, std::min<std::size_t>(700, frames.size() - at)), 0);
    EXPECT_EQ(text,
              "0.000,,\n0.011,,\n0.021,,\n0.032,,\n0.043,,\n0.053,,\n0.064,,\n"
              "0.075,844.13,-16.04\n0.085,844.13,-16.04\n0.096,925.00,-14.02\n0.107,925.00,-14.02\n");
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
