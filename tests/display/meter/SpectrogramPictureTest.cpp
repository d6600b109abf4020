#include "display/meter/ColourMaps.h"
#include "display/meter/SpectrogramCsv.h"
#include "display/meter/SpectrogramPicture.h"

#include "tests/analysis/meter/ToneBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace quavera::meter {
namespace {

TEST(ColourScale, WhatEachEntryStandsFor)
{
    struct Case {
        double floorDb, rangeDb, db;
        int entry;
    };
    const Case cases[] = {
        {-96, 96, -96, 0},
        {-96, 96, -120, 0},       // below the floor
        {-96, 96, -200, 0},       // silence
        {-96, 96, -95.7, 0},      // an entry is 96/256 = 0.375 dB
        {-96, 96, -95.625, 1},
        {-96, 96, -48.01, 127},
        {-96, 96, -48, 128},
        {-96, 96, -0.376, 254},
        {-96, 96, -0.375, 255},
        {-96, 96, 0, 255},
        {-96, 96, 6, 255},        // above the top
        {-120, 48, -96, 128},     // floor -120, top -72
        {-120, 48, -72, 255},
        {-160, 160, -80, 128},
    };
    for (const Case& c : cases) {
        const ColourScale scale{c.floorDb, c.rangeDb};
        EXPECT_EQ(scale.entryOf(c.db), c.entry) << c.floorDb << " " << c.rangeDb << " " << c.db;
    }
    EXPECT_DOUBLE_EQ((ColourScale{-96, 96}.levelOf(128)), -48);
    EXPECT_DOUBLE_EQ((ColourScale{-120, 48}.levelOf(64)), -108);
}

// Relative luminance of an sRGB entry, as the eye weighs the channels.
double luminance(Rgb c)
{
    const auto linear = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

TEST(ColourMaps, ViridisAndGreyRunFromDarkToLight)
{
    const auto viridis = colourTable(ColourMap::Viridis);
    // The published ends and middle: #440154, #21918c, #fde725.
    EXPECT_EQ(viridis[0], (Rgb{0x44, 0x01, 0x54}));
    EXPECT_EQ(viridis[128], (Rgb{0x21, 0x91, 0x8c}));
    EXPECT_EQ(viridis[255], (Rgb{0xfd, 0xe7, 0x25}));
    const auto grey = colourTable(ColourMap::Grey);
    EXPECT_EQ(grey[0], (Rgb{0, 0, 0}));
    EXPECT_EQ(grey[200], (Rgb{200, 200, 200}));
    EXPECT_EQ(grey[255], (Rgb{255, 255, 255}));
    // A level higher never looks darker: every 8 entries lighter, each entry no darker than
    // the one before but for viridis's rounding to 8 bits (under 0.1 % of white).
    for (const ColourMap map : {ColourMap::Viridis, ColourMap::Grey}) {
        const auto table = colourTable(map);
        for (int i = 1; i < kColourEntries; ++i) {
            EXPECT_GT(luminance(table[i]), luminance(table[i - 1]) - 0.001) << int(map) << " " << i;
            if (i >= 8) EXPECT_GT(luminance(table[i]), luminance(table[i - 8])) << int(map) << " " << i;
        }
    }
}

TEST(ColourMaps, EachHistoryByteGetsItsLevelsColour)
{
    const ColourScale scale{-96, 96};
    const auto colours = codeColours(ColourMap::Viridis, scale);
    EXPECT_EQ(colours[0], 0xff440154u);          // silence: the floor's colour
    EXPECT_EQ(colours[247], 0xfffde725u);        // 0 dBFS: the top
    EXPECT_EQ(colours[255], 0xfffde725u);        // +6 dBFS
    EXPECT_EQ(colours[255 - 72], 0xff21918cu);   // -48 dBFS: entry 128
    EXPECT_EQ(colours[255 - 136], 0xff440154u);  // -96 dBFS: entry 0
    const auto grey = codeColours(ColourMap::Grey, ColourScale{-60, 48});
    EXPECT_EQ(grey[255 - 72], 0xff404040u); // -48 dBFS: 12 dB over the floor of 48: entry 64
}

TEST(ColumnBins, EachColumnShowsItsStrongestBinOrTheNearest)
{
    // 4097 bins of 5.859375 Hz (48000 Hz, 8192 points) over 100 columns, linear: 24 kHz / 100
    // = 240 Hz a column, about 41 bins each.
    const FrequencyAxis linear = FrequencyAxis::spanning(FrequencyScale::Linear, 24000, 0, 100);
    const ColumnBins narrow(4097, 5.859375, linear, 100);
    std::vector<std::uint8_t> codes(4097, 10);
    codes[1707] = 200; // 10001.95 Hz: column 41 (9840 .. 10080 Hz)
    codes[1708] = 150;
    for (int x = 0; x < 100; ++x) EXPECT_EQ(narrow.strongest(codes, x), x == 41 ? 200 : 10) << x;
    std::array<std::uint32_t, 256> colours{};
    for (int i = 0; i < 256; ++i) colours[i] = 0xff000000u + std::uint32_t(i);
    std::vector<std::uint32_t> row(100);
    narrow.paintRow(codes, colours, row.data());
    EXPECT_EQ(row[41], 0xff0000c8u);
    EXPECT_EQ(row[40], 0xff00000au);

    // 17 bins of 250 Hz (8000 Hz, 32 points, were it allowed) over 400 columns of 10 Hz: each
    // column shows the bin nearest its middle (125 Hz is half a bin: the upper), and bin k,
    // lying on column 25 k's left edge, is that column's.
    const FrequencyAxis wide = FrequencyAxis::spanning(FrequencyScale::Linear, 4000, 0, 400);
    const ColumnBins nearest(17, 250, wide, 400);
    std::vector<std::uint8_t> ramp(17);
    for (int k = 0; k < 17; ++k) ramp[k] = std::uint8_t(k * 10);
    struct Case {
        int column;
        int bin;
    };
    for (const Case c : {Case{0, 0}, Case{11, 0}, Case{12, 1}, Case{25, 1}, Case{36, 1}, Case{37, 2}, Case{399, 16}})
        EXPECT_EQ(nearest.strongest(ramp, c.column), c.bin * 10) << c.column;

    // A logarithmic axis from 20 Hz: its first columns lie between DC and bin 1 (5.86 Hz apart
    // from 20 Hz) and show the nearest bin, 3 (17.6 Hz) or 4 (23.4 Hz), never DC.
    const FrequencyAxis log = FrequencyAxis::spanning(FrequencyScale::Logarithmic, 24000, 0, 1000);
    const ColumnBins logBins(4097, 5.859375, log, 1000);
    std::vector<std::uint8_t> dc(4097, 0);
    dc[0] = 255;
    dc[3] = 30;
    dc[4] = 40;
    EXPECT_EQ(logBins.strongest(dc, 0), 30);
    EXPECT_EQ(logBins.strongest(dc, 999), 0);
    EXPECT_TRUE(logBins.fits(4097, 5.859375, log, 1000));
    EXPECT_FALSE(logBins.fits(4097, 5.859375, log, 999));
}

TEST(TimeAxis, RowsPerSecondAndTicks)
{
    // 48000 Hz, 8192 points, 75 %: 23.4375 rows a second at scale 1, half as many pixels at 2.
    const FrameTiming timing{48000, 8192, 0.75};
    const TimeAxis one = timeAxisOf(timing, {100, 400}, 10, 300, 1);
    EXPECT_DOUBLE_EQ(one.topSeconds, 400 * 2048 / 48000.0); // frame 399 ends 400 hops in
    EXPECT_DOUBLE_EQ(1 / one.secondsPerPixel, 23.4375);
    EXPECT_DOUBLE_EQ(one.yOf(one.topSeconds - 1), 10 + 23.4375);
    const TimeAxis two = timeAxisOf(timing, {100, 400}, 10, 300, 2);
    EXPECT_DOUBLE_EQ(1 / two.secondsPerPixel, 23.4375 / 2);

    struct Case {
        double topSeconds, secondsPerPixel, height, minSpacing;
        std::vector<std::string> labels;
        double firstY;
    };
    const Case cases[] = {
        {10, 0.02, 500, 40, {"10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}, 0},
        {10.3, 0.02, 200, 40, {"10", "9", "8", "7"}, 15},
        {1.0, 0.001, 200, 40, {"1", "0.95", "0.9", "0.85", "0.8"}, 0},
        {700, 1, 500, 100, {"600", "480", "360", "240"}, 100},
        {3600, 10, 300, 100, {"3600", "3000", "2400", "1800", "1200", "600"}, 0}, // wider than the widest step
    };
    for (const Case& c : cases) {
        const std::vector<Tick> ticks = timeTicks({c.topSeconds, c.secondsPerPixel, 0, c.height}, c.minSpacing);
        std::vector<std::string> labels;
        for (const Tick& t : ticks) labels.push_back(t.label);
        EXPECT_EQ(labels, c.labels) << c.topSeconds;
        ASSERT_FALSE(ticks.empty());
        EXPECT_NEAR(ticks.front().position, c.firstY, 1e-9) << c.topSeconds;
    }
    EXPECT_TRUE(timeTicks({10, 0.02, 0, 0}, 40).empty());
}

TEST(SpectrogramCsv, TheShownFramesAndBins)
{
    // 1000 Hz at 8000 Hz is bin 64 of 512; hop 128; -6.02 dBFS reads -6.00 to the 0.75 dB step.
    testing::Recording tone(8000, {{1000, -6.0206}});
    Spectrogram spectrogram(8000, 512, WindowFunction::Hann);
    spectrogram.takeBlock(tone.next(1024));
    ASSERT_EQ(spectrogram.framesAnalysed(), 8u);
    const std::string text = spectrogramCsv(spectrogram, {4, 8}, 900, 1100, "Tone source");
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r');
        line.pop_back();
        lines.push_back(line);
    }
    const std::vector<std::string> header = {
        "# Quavera Meter spectrogram",
        "# source: Tone source",
        "# rate: 8000 Hz",
        "# transform: 512 points; 15.625 Hz a bin; window Hann",
        "# frames: every 128 samples (75 % overlap), 62.500 a second; time = seconds since the first sample, "
        "at each frame's newest sample",
        "# levels: dBFS in each bin to the nearest 0.75 dB; 0 dBFS = a full-scale sine; -200 = below -184.5",
        "Time (s),Frequency (Hz),Level (dBFS)",
    };
    ASSERT_GE(lines.size(), header.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7), header);
    // Frames 4 .. 7 (0.080 .. 0.128 s), bins 58 (906.25 Hz) .. 70 (1093.75 Hz): 4 x 13 lines.
    ASSERT_EQ(lines.size(), header.size() + 4 * 13);
    EXPECT_EQ(lines[7].substr(0, 16), "0.0800,906.250,-");
    EXPECT_EQ(lines[7 + 6], "0.0800,1000.000,-6.00");
    EXPECT_EQ(lines[7 + 3 * 13 + 6], "0.1280,1000.000,-6.00");
    EXPECT_EQ(lines.back().substr(0, 16), "0.1280,1093.750,");
    // The frames nearest the tone's bin fall off as Hann's main lobe does: the next bin 6 dB
    // down, the one after it silence but for the 8-bit input's floor.
    const auto level = [&](std::size_t line) { return std::stod(lines[line].substr(lines[line].rfind(',') + 1)); };
    EXPECT_NEAR(level(7 + 7), -12.0, 0.4);
    EXPECT_LT(level(7 + 9), -60);
}

} // namespace
} // namespace quavera::meter
