/*
 * Checks the sentences that put each plot into words, comparing whole strings so that wording,
 * signs and rounding all count. Each text starts with the cursor's column and its reading, which
 * is column / 256 of the Nyquist frequency or of the time span. The rest depends on the data: the
 * strongest bin, the sample under the cursor, or a note that there is nothing yet.
 */
#include "display/PlotDescription.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace quavera {
namespace {

// A spectrum as the computation leaves it: FftSize set, the given slots of DataRe set.
SpectrumStorage spectrumWith(std::vector<std::pair<int, Real>> slots)
{
    // Slots not listed keep the storage's initial value, and the "all zero" case relies on that
    // being 0.
    SpectrumStorage spectrum;
    spectrum.FftSize = kSpectrumPoints;
    for (const auto& [slot, value] : slots)
        spectrum.DataRe[slot] = value;
    return spectrum;
}

// Slot k is plotted in column k but its frequency is (k - 1) * nyquistHz / 256. Slot 65 at 11025
// Hz gives 64 * 11025 / 256 = 2756.25, while a cursor on that same column reads 2799.
TEST(PlotDescription, SpectrumGivesTheCursorAndTheStrongestPlottedBin)
{
    SpectrumStorage none;   // before the first spectrum
    const struct {
        const char* label;
        SpectrumStorage spectrum;
        std::int32_t nyquistHz, cursor;
        const char* text;
    } cases[] = {
        {"none yet", none, 11025, 0, "Cursor at column 0, 0 Hz. No spectrum yet."},
        {"all zero", spectrumWith({}), 11025, 128, "Cursor at column 128, 5512 Hz. Every bin is zero."},
        {"tone at bin 64", spectrumWith({{65, 0.9}, {64, 0.2}, {66, 0.3}}), 11025, 65,
         "Cursor at column 65, 2799 Hz. Strongest bin at 2756 Hz, column 65. Spectrum from 0 to 11025 Hz."},
        {"equal peaks: the lower", spectrumWith({{20, 0.5}, {10, 0.5}}), 1000, 0,
         "Cursor at column 0, 0 Hz. Strongest bin at 35 Hz, column 10. Spectrum from 0 to 1000 Hz."},
        {"slots past 256 are not plotted", spectrumWith({{300, 9.0}, {256, 0.1}}), 22050, 256,
         "Cursor at column 256, 22050 Hz. Strongest bin at 21964 Hz, column 256. Spectrum from 0 to 22050 Hz."},
        {"the lowest bin", spectrumWith({{1, 2.0}, {2, 1.0}}), 4000, 3,
         "Cursor at column 3, 47 Hz. Strongest bin at 0 Hz, column 1. Spectrum from 0 to 4000 Hz."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describeSpectrum(c.spectrum, c.nyquistHz, c.cursor), c.text) << c.label;
}

TEST(PlotDescription, WaveformGivesTheCursorAndTheSampleThere)
{
    // Column x takes byte 8 * x and reports it minus 128, so the 165 stored for column 64 reads as
    // +37.
    std::array<std::uint8_t, kTimeBlockBytes> block;
    block.fill(128);
    block[8 * 64] = 165;
    block[8 * 10] = 0;
    block[8 * 11] = 255;
    block[8 * 12] = 100;
    // With 100 bytes, column 12 reads byte 96 and gets a sample, but column 13 would need byte
    // 104, so its text has none. Columns outside the plot still get a time: -5 * 93 / 256 = -1.82
    // becomes -2 ms.
    const struct {
        const char* label;
        std::int32_t size, spanMs, cursor;
        const char* text;
    } cases[] = {
        {"none yet", 0, 93, 0, "Cursor at column 0, 0 ms. No waveform yet."},
        {"above the zero line", kTimeBlockBytes, 93, 64, "Cursor at column 64, 23 ms, sample +37. Waveform of 93 ms."},
        {"on the zero line", kTimeBlockBytes, 93, 0, "Cursor at column 0, 0 ms, sample 0. Waveform of 93 ms."},
        {"lowest", kTimeBlockBytes, 256, 10, "Cursor at column 10, 10 ms, sample -128. Waveform of 256 ms."},
        {"highest", kTimeBlockBytes, 46, 11, "Cursor at column 11, 2 ms, sample +127. Waveform of 46 ms."},
        {"right of the plot", kTimeBlockBytes, 93, 256, "Cursor at column 256, 93 ms. Waveform of 93 ms."},
        {"typed left of the plot", kTimeBlockBytes, 93, -5, "Cursor at column -5, -2 ms. Waveform of 93 ms."},
        {"inside a short block", 100, 93, 12, "Cursor at column 12, 4 ms, sample -28. Waveform of 93 ms."},
        {"past a short block's end", 100, 93, 13, "Cursor at column 13, 5 ms. Waveform of 93 ms."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describeWaveform(block.data(), c.size, c.spanMs, c.cursor), c.text) << c.label;
}

} // namespace
} // namespace quavera
