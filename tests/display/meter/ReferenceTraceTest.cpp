// The reference trace: kept from a view, written as CSV and read back, read from a view's
// own CSV, refused when a file is damaged or hostile, and placed by frequency for the
// difference from a live trace of other bins.

#include "display/meter/ReferenceTrace.h"

#include "display/meter/MeterAxes.h"
#include "display/meter/MeterCsv.h"
#include "tests/analysis/meter/ToneBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace quavera::meter {
namespace {

double powerOf(double db) { return std::pow(10.0, db / 10); }
// As the files write it: -200 for no power.
double dbOf(double power) { return power > 1e-20 ? 10 * std::log10(power) : -200; }

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

// A view's CSV with its comment lines, as MeterCsv writes them, for keptReference.
constexpr const char* kViewCsv = "# Quavera Meter\r\n"
                                 "# source: Monitor of Speakers\r\n"
                                 "# rate: 8000 Hz\r\n"
                                 "# peak: 1,1000.031,-6.02,B5,21\r\n"
                                 "# window: Hann\r\n"
                                 "Frequency (Hz),Level (dBFS),Average (dBFS),Hold (dBFS)\r\n"
                                 "0.000,-90.00,-90.00,-90.00\r\n";

TEST(ReferenceTrace, KeptWrittenAndReadBack)
{
    const ReferenceTrace kept =
        keptReference(std::vector<double>{powerOf(-6.02), powerOf(-80.004), 0.0, powerOf(3.5)}, 2000, kViewCsv,
                      "the average");
    EXPECT_EQ(kept.settings, (std::vector<std::string>{"reference: the average", "source: Monitor of Speakers",
                                                       "rate: 8000 Hz", "window: Hann"}));
    const std::string text = referenceCsv(kept);
    EXPECT_EQ(linesOf(text), (std::vector<std::string>{"# Quavera Meter", "# reference: the average",
                                                        "# source: Monitor of Speakers", "# rate: 8000 Hz",
                                                        "# window: Hann", "Frequency (Hz),Reference (dBFS)",
                                                        "0.000,-6.02", "2000.000,-80.00", "4000.000,-200.00",
                                                        "6000.000,3.50"}));
    EXPECT_TRUE(text.ends_with("\r\n"));

    const ReferenceRead read = readReferenceCsv(text);
    ASSERT_TRUE(read.reference) << read.refusal.english();
    EXPECT_EQ(read.reference->binHz, 2000);
    EXPECT_EQ(read.reference->settings, kept.settings);
    ASSERT_EQ(read.reference->powers.size(), 4u);
    const double expected[] = {-6.02, -80.00, -200, 3.5};
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(dbOf(read.reference->powers[k]), expected[k], 1e-9) << k;
    // Written again, it is the same file.
    EXPECT_EQ(referenceCsv(*read.reference), text);
}

// From a view's export the first channel's average is taken: the trace the view draws.
TEST(ReferenceTrace, AViewsCsvGivesItsFirstAverage)
{
    SpectrumAnalyser mono(8000, 512, WindowFunction::Hann);
    mono.setAveraging({AveragingMode::Blocks, 1, 4});
    testing::Recording recording(8000, {{1000, -12}});
    for (int block = 0; block < 4; ++block)
        mono.takeBlock(recording.next(512));
    const ReferenceRead read = readReferenceCsv(meterCsv(mono, "Monitor of Speakers"));
    ASSERT_TRUE(read.reference) << read.refusal.english();
    EXPECT_EQ(read.reference->binHz, 15.625);
    ASSERT_EQ(read.reference->powers.size(), 257u);
    EXPECT_NEAR(dbOf(read.reference->powers[64]), -12, 0.1);
    for (const std::size_t k : {std::size_t(0), std::size_t(64), std::size_t(100), std::size_t(256)})
        EXPECT_NEAR(dbOf(read.reference->powers[k]), dbOf(mono.averagedPower()[k]), 0.005) << k;
    EXPECT_EQ(read.reference->settings.front(), "source: Monitor of Speakers");

    // Two channels: the first one's average (a tone at 1 kHz), not the second's (at 2 kHz).
    SpectrumAnalyser stereo(48000, 1024, WindowFunction::Hann, 2);
    stereo.setAveraging({AveragingMode::Exponential, 0.5, 16});
    testing::FloatRecording frames(48000, {{{1500, -6}}, {{3000, -6}}});
    stereo.takeFloatBlock(frames.next(1024));
    const ReferenceRead two = readReferenceCsv(meterCsv(stereo, "USB", {"32-bit float", {"Front Left", "Front Right"}}));
    ASSERT_TRUE(two.reference) << two.refusal.english();
    EXPECT_EQ(two.reference->binHz, 46.875);
    EXPECT_NEAR(dbOf(two.reference->powers[32]), -6, 0.1);   // 1500 Hz
    EXPECT_LT(dbOf(two.reference->powers[64]), -60);         // 3000 Hz
}

// Every damaged or hostile file is refused with a reason, and none is read in part.
TEST(ReferenceTrace, DamagedFilesAreRefusedWithAReason)
{
    const std::string header = "Frequency (Hz),Reference (dBFS)\r\n";
    const auto rows = [](std::size_t count) {
        std::string text;
        for (std::size_t k = 0; k < count; ++k)
            text += std::to_string(k) + ".000,-50.00\r\n";
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"empty", "", "The file has no header naming the columns."},
        {"comments only", "# Quavera Meter\r\n# rate: 8000 Hz\r\n", "The file has no header naming the columns."},
        {"another table", "Time (s),Level\r\n0,1\r\n", "Line 1 is neither a comment nor the header naming the columns."},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), "Line 1 is neither a comment nor the header naming the columns."},
        {"a row before the header", "0.000,-50.00\r\n" + header, "Line 1 is neither a comment nor the header naming the columns."},
        {"no level column", "Frequency (Hz),Level (dBFS),Hold (dBFS)\r\n0.000,1,1\r\n",
         "The header names no reference or average column."},
        {"too many columns", "Frequency (Hz)" + std::string(25 * 2, ',') + "Reference (dBFS)\r\n",
         "The header names more than 25 columns."},
        {"a field missing", header + "0.000,-50.00\r\n1.000\r\n", "Line 3 does not hold one number for each column."},
        {"a field too many", header + "0.000,-50.00,7\r\n", "Line 2 does not hold one number for each column."},
        {"not a number", header + "0.000,-50.00\r\n1.000,loud\r\n", "Line 3 does not hold one number for each column."},
        {"a number and more", header + "0.000,-50.00x\r\n1.000,-50\r\n", "Line 2 does not hold one number for each column."},
        {"not a number", header + "0.000,nan\r\n1.000,-50\r\n", "Line 2 does not hold one number for each column."},
        {"infinite", header + "0.000,-inf\r\n1.000,-50\r\n", "Line 2 does not hold one number for each column."},
        {"a NUL in a row", header + std::string("0.000,-5\0\r\n", 11), "Line 2 does not hold one number for each column."},
        {"a level too high", header + "0.000,-50\r\n1.000,250\r\n", "Line 3 holds a level outside -200 to 200 dBFS."},
        {"a level too low", header + "0.000,-200.01\r\n1.000,-50\r\n", "Line 2 holds a level outside -200 to 200 dBFS."},
        {"one bin", header + "0.000,-50.00\r\n", "The file holds fewer than two bins."},
        {"not from 0 Hz", header + "5.000,-50\r\n10.000,-50\r\n15.000,-50\r\n",
         "The frequencies are not the bins of one transform."},
        {"uneven", header + "0.000,-50\r\n10.000,-50\r\n15.000,-50\r\n20.000,-50\r\n",
         "The frequencies are not the bins of one transform."},
        {"falling", header + "0.000,-50\r\n-10.000,-50\r\n", "The frequencies are not the bins of one transform."},
        {"a band too narrow to write", header + "0.000,-50\r\n0.0004,-50\r\n",
         "The frequencies are not the bins of one transform."},
        {"far above any rate", header + "0.000,-50\r\n2000000.000,-50\r\n",
         "The frequencies are not the bins of one transform."},
        {"more bins than the largest transform", header + rows(kLargestReferenceBins + 1),
         "The file holds more than 32769 bins."},
        {"larger than a reference", header + std::string(kLargestReferenceFileBytes, '#'),
         "The file is larger than 16 MB."},
    };
    for (const Case& test : cases) {
        const ReferenceRead read = readReferenceCsv(test.text);
        EXPECT_FALSE(read.reference) << test.name;
        EXPECT_EQ(read.refusal.english(), test.reason) << test.name;
    }
    // The largest transform's bins are taken.
    EXPECT_TRUE(readReferenceCsv(header + rows(kLargestReferenceBins)).reference);
}

// What a reader writing another line end, a byte-order mark, comments among the bins or
// another table after them leaves is still read.
TEST(ReferenceTrace, ToleratesWhatOtherWritersAdd)
{
    const std::string text = "\xef\xbb\xbf# rate: 8000 Hz\n"
                             "Frequency (Hz),Level (dBFS),Average (dBFS),Hold (dBFS)\n"
                             "0.000,-1,-10.5,0\n"
                             "# a note among the bins\n"
                             "2.000,-1,-20,0\n"
                             "4.000,-1,-30,0\n"
                             "\n"
                             "Peak,Frequency (Hz),Level (dBFS)\n"
                             "1,2.000,-20\n";
    const ReferenceRead read = readReferenceCsv(text);
    ASSERT_TRUE(read.reference) << read.refusal.english();
    EXPECT_EQ(read.reference->binHz, 2);
    ASSERT_EQ(read.reference->powers.size(), 3u);
    EXPECT_NEAR(dbOf(read.reference->powers[0]), -10.5, 1e-9);
    EXPECT_NEAR(dbOf(read.reference->powers[2]), -30, 1e-9);
    EXPECT_EQ(read.reference->settings, std::vector<std::string>{"rate: 8000 Hz"});
}

// The settings lines of a file (and no other comments) are kept on one line each, cut to
// their room (never inside a character), no more of them than a bound; written again, no
// line of theirs becomes a row.
TEST(ReferenceTrace, SettingsFromAFileStayOnTheirLines)
{
    std::string text = "# source: evil\x1b[2J\tname\r\n";
    text += "# peak columns: rank,frequency_hz,level_dbfs,note,cents\r\n# distortion (AES17): columns x\r\n";
    text += "# window: " + std::string(kLargestReferenceSettingBytes - 10, 'x') + "\xc3\xa9\xc3\xa9\r\n";
    for (int i = 0; i < 40; ++i)
        text += "# view: live\r\n";
    text += "Frequency (Hz),Reference (dBFS)\r\n0.000,-5\r\n1.000,-6\r\n";
    const ReferenceRead read = readReferenceCsv(text);
    ASSERT_TRUE(read.reference) << read.refusal.english();
    const std::vector<std::string>& settings = read.reference->settings;
    ASSERT_EQ(settings.size(), kLargestReferenceSettings);
    EXPECT_EQ(settings[0], "source: evil [2J name");
    // "window: ", the x's and the first é fill the room but a byte: the second é would not fit whole.
    EXPECT_EQ(settings[1], "window: " + std::string(kLargestReferenceSettingBytes - 10, 'x') + "\xc3\xa9");
    EXPECT_EQ(settings[2], "view: live");
    const std::vector<std::string> lines = linesOf(referenceCsv(*read.reference));
    ASSERT_EQ(lines.size(), 1 + kLargestReferenceSettings + 1 + 2);
    for (std::size_t i = 0; i <= kLargestReferenceSettings; ++i)
        EXPECT_EQ(lines[i].front(), '#') << i;
    EXPECT_EQ(lines[1], "# source: evil [2J name");
}

// A reference of other bins is read between them, linear in dB; beyond its band there is
// no difference.
TEST(ReferenceTrace, DifferenceIsPlacedByFrequency)
{
    ReferenceTrace reference;
    reference.binHz = 100;
    reference.powers = {powerOf(-10), powerOf(-20), powerOf(-30), powerOf(-40)};
    struct Case {
        double hz;
        std::optional<double> db;
    };
    const std::vector<Case> cases = {{0, -10}, {150, -25}, {275, -37.5}, {300, -40}, {300.5, std::nullopt},
                                     {-1, std::nullopt}, {std::nan(""), std::nullopt}};
    for (const Case& test : cases) {
        const std::optional<double> level = referenceLevelAt(reference, test.hz);
        ASSERT_EQ(level.has_value(), test.db.has_value()) << test.hz;
        if (level) {
            EXPECT_NEAR(*level, *test.db, 1e-9) << test.hz;
        }
    }

    // Live bins of 50 Hz, flat at -20 dBFS, to 400 Hz: the difference ends at 300 Hz.
    const std::vector<double> live(9, powerOf(-20));
    const std::vector<double> difference = differenceDb(live, 50, reference);
    const std::vector<double> expected = {-10, -5, 0, 5, 10, 15, 20};
    ASSERT_EQ(difference.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(difference[k], expected[k], 1e-9) << k;

    // The same bins: each bin less its own; silence less silence is no difference.
    ReferenceTrace silent;
    silent.binHz = 50;
    silent.powers = {0.0, powerOf(-20), powerOf(-26)};
    const std::vector<double> same = differenceDb(std::vector<double>{0.0, powerOf(-23), powerOf(-20)}, 50, silent);
    ASSERT_EQ(same.size(), 3u);
    EXPECT_NEAR(same[0], 0, 1e-9);
    EXPECT_NEAR(same[1], -3, 1e-9);
    EXPECT_NEAR(same[2], 6, 1e-9);
    EXPECT_TRUE(differenceDb(live, 50, ReferenceTrace{}).empty());
}

// A live trace and its reference of the same noise, many bins to a pixel column: drawn where
// the two together are strongest, the difference stays around 0 dB; where the difference
// itself (or the live trace) is strongest, every column would show a noise peak of one.
TEST(ReferenceTrace, ADifferenceOfNoiseIsDrawnAroundZero)
{
    const std::size_t bins = 4097;
    std::mt19937 random(7);
    std::exponential_distribution<double> noise(1e6); // a bin's power of noise: exponential, -60 dBFS mean
    std::vector<double> live(bins), kept(bins);
    for (std::size_t k = 0; k < bins; ++k)
        live[k] = noise(random), kept[k] = noise(random);
    ReferenceTrace reference;
    reference.binHz = 24000.0 / 4096;
    reference.powers = kept;
    const std::vector<double> db = differenceDb(live, reference.binHz, reference);
    ASSERT_EQ(db.size(), bins);
    std::vector<double> powers;
    for (const double value : db)
        powers.push_back(powerOf(value));
    const std::vector<double> placing = differencePlacing(live, db);
    ASSERT_EQ(placing.size(), bins);
    EXPECT_NEAR(placing[10], live[10] + kept[10], 1e-9 * placing[10]);

    const FrequencyAxis axis = FrequencyAxis::spanning(FrequencyScale::Linear, 24000, 0, 200);
    const TraceLayout layout(bins, reference.binHz, axis);
    const LevelAxis level{24, 48, 0, 480}; // 10 pixels a dB, 0 dB at 240
    const auto meanDb = [&](const std::vector<TracePoint>& points) {
        double sum = 0;
        for (const TracePoint& p : points)
            sum += level.levelAt(p.y);
        return sum / static_cast<double>(points.size());
    };
    EXPECT_NEAR(meanDb(layout.points(powers, placing, level)), 0, 1.0);
    EXPECT_GT(meanDb(layout.points(powers, level)), 10.0);
    EXPECT_GT(meanDb(layout.points(powers, live, level)), 5.0);
    // The crosshair reads what is drawn under it.
    const std::vector<TracePoint> drawn = layout.points(powers, placing, level);
    for (std::size_t i = 3; i < drawn.size(); i += 37) {
        const double at = levelAtFrequency(powers, placing, reference.binHz, axis.frequencyAt(drawn[i].x), axis);
        EXPECT_NEAR(level.clampedYOf(at), drawn[i].y, 1e-9) << i;
    }
}

} // namespace
} // namespace quavera::meter
