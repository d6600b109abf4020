#include "analysis/meter/Readouts.h"

#include "analysis/meter/PeakFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace quavera::meter {

double levelDb(double power)
{
    return power > 1e-20 ? 10 * std::log10(power) : kSilenceDb;
}

std::optional<Peak> strongestPeak(std::span<const double> powers, double binHz, WindowFunction window)
{
    return strongestPeakBetween(powers, binHz, window, 0, std::numeric_limits<double>::infinity());
}

std::optional<Peak> strongestPeakBetween(std::span<const double> powers, double binHz,
                                         WindowFunction window, double lowHz, double highHz)
{
    if (powers.empty() || !(binHz > 0) || !(lowHz <= highHz)) return std::nullopt;
    const double lastBin = static_cast<double>(powers.size() - 1);
    const auto first = static_cast<std::ptrdiff_t>(std::clamp(std::ceil(lowHz / binHz), 0.0, lastBin + 1));
    const auto end = static_cast<std::ptrdiff_t>(std::clamp(std::floor(highHz / binHz) + 1, 0.0, lastBin + 1));
    if (first >= end) return std::nullopt;
    // The DC and Nyquist bins hold the one side of the spectrum they are alone on, the others
    // the two sides added: as the two-sided spectrum, which the window shapes alike on every
    // bin, those two count twice. So a constant beats its own leakage into bin 1 (the flat-top
    // window's is 0.3 dB above it one-sided), and the parabola sees the true shape there.
    const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(powers.size()) - 1;
    const auto twoSided = [&](std::ptrdiff_t k) {
        // Past either end the spectrum mirrors itself: bin -1 is bin 1, bin N/2 + 1 is N/2 - 1.
        k = k < 0 ? -k : k > last ? 2 * last - k : k;
        return (k == 0 || k == last) && last > 0 ? 2 * powers[k] : powers[k];
    };
    // The first of the largest: the bins between the ends are compared as they are, the
    // last one as twoSided has it.
    std::ptrdiff_t bin = first;
    double largest = twoSided(first);
    const std::ptrdiff_t inner = std::min(end, last);
    for (std::ptrdiff_t k = first + 1; k < inner; ++k) {
        if (powers[k] > largest) {
            largest = powers[k];
            bin = k;
        }
    }
    if (inner < end && inner > first && twoSided(inner) > largest) bin = inner;
    if (!(powers[bin] > 0)) return std::nullopt;
    if (bin == 0 || bin == last)
        return Peak{static_cast<int>(bin), static_cast<double>(bin) * binHz, levelDb(powers[bin])};
    // The window's own shape through the bin and its neighbours: the tone whose main lobe
    // matches them, its offset and its level with the window's loss there given back.
    const int reach = fittedNeighbours(window);
    std::vector<double> magnitudes;
    for (std::ptrdiff_t k = bin - reach; k <= bin + reach; ++k) magnitudes.push_back(std::sqrt(twoSided(k)));
    const PeakFit fit = fitPeak(window, static_cast<int>(2 * last), magnitudes);
    const double offset = fit.offsetBins;
    const double level = levelDb(powers[bin] / (fit.response * fit.response));
    return Peak{static_cast<int>(bin), (static_cast<double>(bin) + offset) * binHz, level};
}

std::optional<Note> noteOf(double frequencyHz)
{
    if (!(frequencyHz > 0) || !std::isfinite(frequencyHz)) return std::nullopt;
    static constexpr const char* kNames[] = {"C", "C#", "D", "D#", "E", "F",
                                             "F#", "G", "G#", "A", "A#", "B"};
    const double midi = 12 * std::log2(frequencyHz / 440.0) + 69;
    const double nearest = std::round(midi);
    const int number = static_cast<int>(nearest);
    const int pitchClass = ((number % 12) + 12) % 12;
    const int octave = (number - pitchClass) / 12 - 1;
    return Note{std::string(kNames[pitchClass]) + std::to_string(octave),
                static_cast<int>(std::lround(100 * (midi - nearest)))};
}

std::uint64_t countClipped(std::span<const std::uint8_t> block)
{
    return static_cast<std::uint64_t>(
        std::count_if(block.begin(), block.end(), [](std::uint8_t b) { return b == 0 || b == 255; }));
}

std::uint64_t countClippedFloats(std::span<const float> block)
{
    return static_cast<std::uint64_t>(
        std::count_if(block.begin(), block.end(), [](float sample) { return std::abs(sample) >= 1.0f; }));
}

} // namespace quavera::meter
