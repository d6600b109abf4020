/*
 * Turns plot data into short English sentences without drawing anything or keeping state between
 * calls. Both descriptions begin with the same cursor phrase, whose value comes from the readout
 * arithmetic, and return early when there is nothing to describe.
 */
#include "display/PlotDescription.h"

#include "display/Cursor.h"
#include "display/Plots.h"

#include <algorithm>

namespace quavera {

namespace {

// The bins the spectrum plot spans: slots 1 to 256.
constexpr int kPlottedBins = kSpectrumPoints / 2;
constexpr int kBytesPerWaveColumn = kTimeBlockBytes / kPlotWidth;

std::string cursorPlace(std::int32_t fullScale, std::int32_t cursorColumn, const char* unit)
{
    return "Cursor at column " + std::to_string(cursorColumn) + ", "
        + std::to_string(readoutOf(fullScale, cursorColumn)) + " " + unit;
}

} // namespace

std::string describeSpectrum(const SpectrumStorage& spectrum, std::int32_t nyquistHz,
                             std::int32_t cursorColumn)
{
    std::string text = cursorPlace(nyquistHz, cursorColumn, "Hz") + ". ";
    if (spectrum.FftSize == 0)
        return text + "No spectrum yet.";
    // Slot 0 is skipped, so the distance from here is the bin number itself: with nyquistHz 4000,
    // slot 65 is bin 64, giving 1000 Hz at column 65.
    const auto first = spectrum.DataRe.begin() + 1;
    const auto strongest = std::max_element(first, first + kPlottedBins);
    // Without this check an all-zero spectrum would name bin 0, as max_element returns the first
    // of equals.
    if (*strongest <= 0)
        return text + "Every bin is zero.";
    const auto bin = static_cast<std::int32_t>(strongest - first);
    return text + "Strongest bin at " + std::to_string(readoutOf(nyquistHz, bin)) + " Hz, column "
        + std::to_string(bin + 1) + ". Spectrum from 0 to " + std::to_string(nyquistHz) + " Hz.";
}

std::string describeWaveform(const std::uint8_t* data, std::int32_t size, std::int32_t spanMs,
                             std::int32_t cursorColumn)
{
    std::string text = cursorPlace(spanMs, cursorColumn, "ms");
    if (size <= 0)
        return text + ". No waveform yet.";
    const bool onPlot = cursorColumn >= 0 && cursorColumn < kPlotWidth;
    // The range test comes first, so the index is never negative; column 100 needs at least 801
    // bytes.
    if (onPlot && std::int64_t{cursorColumn} * kBytesPerWaveColumn < size) {
        // Bytes are unsigned around 128: 200 reads as +72, 28 as -100.
        const int sample = data[cursorColumn * kBytesPerWaveColumn] - 128;
        text += ", sample " + std::string(sample > 0 ? "+" : "") + std::to_string(sample);
    }
    return text + ". Waveform of " + std::to_string(spanMs) + " ms.";
}

} // namespace quavera
