#include "display/meter/Markers.h"
#include "display/meter/MarkerCsv.h"

#include "analysis/meter/PeakFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quavera::meter {
namespace {

constexpr int kSize = 1024;   // 513 bins
constexpr double kBinHz = 10; // a 10240 Hz rate: 0 to 5120 Hz

// Hann-windowed tones (bin between bins, level in dBFS) over a floor at -120 dBFS, their
// main lobes as the window's transform has them.
std::vector<double> tones(std::vector<std::pair<double, double>> binsAndLevels)
{
    std::vector<double> powers(kSize / 2 + 1, 1e-12);
    for (const auto& [bin, level] : binsAndLevels)
        for (int k = int(bin) - 2; k <= int(bin) + 3; ++k) {
            const double r = windowResponse(WindowFunction::Hann, kSize, k - bin);
            powers[std::size_t(k)] += std::pow(10, level / 10) * r * r;
        }
    return powers;
}

// 0 to 5120 Hz over 512 pixels from x = 100: a pixel is 10 Hz, a bin.
const FrequencyAxis kLinear = FrequencyAxis::spanning(FrequencyScale::Linear, 5120, 100, 512);

TEST(MarkerSet, NumbersPlacesMovesAndRemoves)
{
    MarkerSet set;
    EXPECT_EQ(set.active(), 0);
    EXPECT_EQ(set.place(1000), 1);
    EXPECT_EQ(set.place(2000), 2);
    EXPECT_EQ(set.place(3000), 3);
    EXPECT_EQ(set.active(), 3);
    set.remove(2);
    EXPECT_EQ(set.active(), 3);
    // The lowest number free comes back; the list stays in the order of the numbers.
    EXPECT_EQ(set.place(500), 2);
    EXPECT_EQ(set.place(4000), 4);
    ASSERT_EQ(set.markers().size(), 4u);
    EXPECT_EQ(set.markers()[1].number, 2);
    EXPECT_DOUBLE_EQ(set.markers()[1].frequencyHz, 500);
    // With four set, a fifth moves the active one.
    EXPECT_TRUE(set.activate(1));
    EXPECT_EQ(set.place(1500), 1);
    EXPECT_EQ(set.markers().size(), 4u);
    EXPECT_DOUBLE_EQ(set.find(1)->frequencyHz, 1500);
    EXPECT_FALSE(set.activate(5));
    EXPECT_EQ(set.active(), 1);
    // The active one gone, the lowest numbered left is active.
    set.remove(1);
    EXPECT_EQ(set.active(), 2);
    set.remove(7); // none such: nothing happens
    EXPECT_EQ(set.markers().size(), 3u);
    // A band that ends lower takes the markers above it; the active one among them.
    set.activate(4);
    set.keepUpTo(3000);
    ASSERT_EQ(set.markers().size(), 2u);
    EXPECT_EQ(set.markers()[0].number, 2);
    EXPECT_EQ(set.markers()[1].number, 3);
    EXPECT_EQ(set.active(), 2);
    set.keepUpTo(3000);
    EXPECT_EQ(set.markers().size(), 2u);
    set.clear();
    EXPECT_TRUE(set.empty());
    EXPECT_EQ(set.active(), 0);
    EXPECT_EQ(set.find(2), nullptr);
}

TEST(MarkerSet, AMarkerIsPickedUpWithinReachNearestFirst)
{
    MarkerSet set;
    set.place(1000); // x = 200
    set.place(1080); // x = 208
    EXPECT_EQ(set.markerNear(kLinear, 203, kSnapPixels), 1);
    EXPECT_EQ(set.markerNear(kLinear, 205, kSnapPixels), 2);
    EXPECT_EQ(set.markerNear(kLinear, 214, kSnapPixels), 2);
    EXPECT_EQ(set.markerNear(kLinear, 214.5, kSnapPixels), 0);
    EXPECT_EQ(set.markerNear(kLinear, 193.5, kSnapPixels), 0);
}

TEST(Landing, TheCrosshairSnapsToAPeakWithinAFewPixels)
{
    const std::vector<double> powers = tones({{100.3, -6}, {140, -40}});
    struct Case {
        double x;
        double hz;
        bool onPeak;
    } cases[] = {
        {200, 1003, true},     // on the tone's bin
        {205, 1003, true},     // 4.7 pixels off
        {196.5, 1003, true},   // 6 pixels off, the other side
        {209.5, 1095, false},  // too far: where the mouse is
        {238, 1400, true},     // a weak tone is a peak too
        {170, 700, false},     // the floor
    };
    for (const Case& c : cases) {
        const Landing landing = landingAt(powers, kBinHz, WindowFunction::Hann, kLinear, c.x, kSnapPixels);
        EXPECT_NEAR(landing.frequencyHz, c.hz, 0.1) << "x " << c.x;
        EXPECT_EQ(landing.peak.has_value(), c.onPeak) << "x " << c.x;
    }
    // Of two peaks within reach, the nearer.
    const std::vector<double> pair = tones({{100, -6}, {108, -30}});
    EXPECT_NEAR(landingAt(pair, kBinHz, WindowFunction::Hann, kLinear, 205, kSnapPixels).frequencyHz, 1080, 0.1);
    EXPECT_NEAR(landingAt(pair, kBinHz, WindowFunction::Hann, kLinear, 203.5, kSnapPixels).frequencyHz, 1000, 0.1);
    // On a logarithmic axis the pixels are the axis's: 20 Hz to 5120 Hz over 800 pixels.
    const FrequencyAxis log = FrequencyAxis::spanning(FrequencyScale::Logarithmic, 5120, 0, 800);
    const double x = log.xOf(1003);
    EXPECT_NEAR(landingAt(powers, kBinHz, WindowFunction::Hann, log, x + 5, kSnapPixels).frequencyHz, 1003, 0.1);
    EXPECT_FALSE(landingAt(powers, kBinHz, WindowFunction::Hann, log, x + 7, kSnapPixels).peak);
}

TEST(MarkerSteps, PixelsAlongTheAxisAndPeakToPeak)
{
    EXPECT_DOUBLE_EQ(steppedFrequency(kLinear, 1000, 1), 1010);
    EXPECT_DOUBLE_EQ(steppedFrequency(kLinear, 1000, -10), 900);
    EXPECT_DOUBLE_EQ(steppedFrequency(kLinear, 5100, 10), 5120); // kept on the axis
    EXPECT_DOUBLE_EQ(steppedFrequency(kLinear, 20, -10), 0);
    const std::vector<double> powers = tones({{50, -20}, {100.3, -6}, {300, -30}});
    const auto hzOf = [](const std::optional<Peak>& peak) { return peak ? peak->frequencyHz : -1.0; };
    EXPECT_NEAR(hzOf(nextPeak(powers, kBinHz, WindowFunction::Hann, kLinear, 600, 1)), 1003, 0.1);
    EXPECT_NEAR(hzOf(nextPeak(powers, kBinHz, WindowFunction::Hann, kLinear, 1003, 1)), 3000, 0.1);
    EXPECT_NEAR(hzOf(nextPeak(powers, kBinHz, WindowFunction::Hann, kLinear, 1003, -1)), 500, 0.1);
    EXPECT_NEAR(hzOf(nextPeak(powers, kBinHz, WindowFunction::Hann, kLinear, 1001, 1)), 3000, 0.1); // within half a bin
    EXPECT_FALSE(nextPeak(powers, kBinHz, WindowFunction::Hann, kLinear, 3000, 1));
    EXPECT_FALSE(nextPeak(powers, kBinHz, WindowFunction::Hann, kLinear, 500, -1));
    // A peak off the axis shown is not stepped to.
    const FrequencyAxis lowHalf = FrequencyAxis::spanning(FrequencyScale::Linear, 2560, 0, 512);
    EXPECT_FALSE(nextPeak(powers, kBinHz, WindowFunction::Hann, lowHalf, 1003, 1));
}

TEST(MarkerReadings, OnAPeakTheTonesLevelElseTheTracesAndTheDifferenceFromTheFirst)
{
    // A tone midway between bins: its bins read 1.42 dB low, its marker its level.
    const std::vector<double> powers = tones({{100.5, -6}, {200, -26}});
    MarkerSet set;
    set.place(1000);   // a bin beside the tone: read from the peak
    set.place(2000);   // on the second tone's bin
    set.place(3000);   // the floor
    const std::vector<MarkerReading> r = readMarkers(set, powers, kBinHz, WindowFunction::Hann, kLinear, true);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_TRUE(r[0].onPeak);
    EXPECT_NEAR(r[0].frequencyHz, 1005, 0.05);
    EXPECT_NEAR(r[0].levelDb, -6, 0.05);
    ASSERT_TRUE(r[0].note);
    EXPECT_EQ(r[0].note->name, "B5");
    EXPECT_EQ(r[0].note->cents, 30); // 1005 Hz: 1200 log2(1005 / 987.77) cents above B5
    EXPECT_FALSE(r[0].difference);
    EXPECT_NEAR(r[1].levelDb, -26, 0.05);
    ASSERT_TRUE(r[1].difference);
    EXPECT_EQ(r[1].difference->from, 1);
    EXPECT_NEAR(r[1].difference->hz, 995, 0.05);
    EXPECT_NEAR(*r[1].difference->db, -20, 0.1);
    EXPECT_FALSE(r[2].onPeak);
    EXPECT_DOUBLE_EQ(r[2].frequencyHz, 3000);
    EXPECT_NEAR(r[2].levelDb, -120, 0.01);
    // On a difference of two spectra a peak is no tone: each marker reads the trace where it is.
    const std::vector<MarkerReading> plain = readMarkers(set, powers, kBinHz, WindowFunction::Hann, kLinear, false);
    EXPECT_FALSE(plain[0].onPeak);
    EXPECT_DOUBLE_EQ(plain[0].frequencyHz, 1000);
    EXPECT_NEAR(plain[0].levelDb, -6 + 20 * std::log10(windowResponse(WindowFunction::Hann, kSize, 0.5)), 0.01);
    // The first gone, the differences are from the lowest numbered left.
    set.remove(1);
    const std::vector<MarkerReading> after = readMarkers(set, powers, kBinHz, WindowFunction::Hann, kLinear, true);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_FALSE(after[0].difference);
    ASSERT_TRUE(after[1].difference);
    EXPECT_EQ(after[1].difference->from, 2);
    EXPECT_NEAR(*after[1].difference->db, -94, 0.1);
    // Silence has no level to differ by.
    const std::vector<MarkerReading> silent =
        readMarkers(set, std::vector<double>(513, 0.0), kBinHz, WindowFunction::Hann, kLinear, true);
    EXPECT_EQ(silent[1].levelDb, kSilenceDb);
    ASSERT_TRUE(silent[1].difference);
    EXPECT_FALSE(silent[1].difference->db);
}

TEST(MarkerCsv, ListsAsCommentLinesBeforeTheHeader)
{
    const std::vector<Peak> peaks{{100, 1000.03125, -6.02}, {44, 440, -20.5}, {7, 70, kSilenceDb}};
    EXPECT_EQ(peakCsvComments(peaks), "# peak columns: rank,frequency_hz,level_dbfs,note,cents\r\n"
                                      "# peak: 1,1000.031,-6.02,B5,21\r\n"
                                      "# peak: 2,440.000,-20.50,A4,0\r\n"
                                      "# peak: 3,70.000,,C#2,18\r\n");
    EXPECT_EQ(peakCsvComments({}), "");
    std::vector<MarkerReading> readings{
        {1, 1000, -6.0, true, Note{"B5", 21}, std::nullopt},
        {3, 0, -50.25, false, std::nullopt, MarkerReading::Difference{1, -1000, -44.25}},
        {4, 2000, kSilenceDb, false, Note{"B6", 21}, MarkerReading::Difference{1, 1000, std::nullopt}},
    };
    EXPECT_EQ(markerCsvComments(readings),
              "# marker columns: marker,frequency_hz,level_dbfs,note,cents,delta_from,delta_hz,delta_db\r\n"
              "# marker: 1,1000.000,-6.00,B5,21,,,\r\n"
              "# marker: 3,0.000,-50.25,,,1,-1000.000,-44.25\r\n"
              "# marker: 4,2000.000,,B6,21,1,1000.000,\r\n");
    EXPECT_EQ(markerCsvComments({}), "");
    // After the leading comment lines, before the header; the bins' lines untouched.
    EXPECT_EQ(withCommentLines("# a\r\n# b\r\nf,l\r\n0,-1\r\n", "# peak: x\r\n"),
              "# a\r\n# b\r\n# peak: x\r\nf,l\r\n0,-1\r\n");
    EXPECT_EQ(withCommentLines("f,l\r\n", "# x\r\n"), "# x\r\nf,l\r\n");
    EXPECT_EQ(withCommentLines("# only\r\n", "# x\r\n"), "# only\r\n# x\r\n");
}

} // namespace
} // namespace quavera::meter
