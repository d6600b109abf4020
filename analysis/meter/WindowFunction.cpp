/*
 * Builds cosine-sum windows from short coefficient tables and works out how a window scales tones
 * and noise. The table chosen for a window settles both its weights and its main lobe width, so
 * the two cannot disagree. The figures come from the finished weights alone, whatever window made
 * them.
 */
#include "analysis/meter/WindowFunction.h"

#include <cmath>
#include <numbers>

namespace quavera::meter {

namespace {

// Hamming as the main window has it (0.54, 0.46); the 4-term Blackman-Harris with its
// -92 dB side lobes; the 5-term flat-top whose pass band is flat to 0.01 dB, so that a sine
// between bins reads its level.
constexpr double kHann[] = {0.5, 0.5};
constexpr double kHamming[] = {0.54, 0.46};
constexpr double kBlackmanHarris[] = {0.35875, 0.48829, 0.14128, 0.01168};
constexpr double kFlatTop[] = {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368};
// The entries are magnitudes, because windowWeights alternates the signs. Their count is also the
// lobe's half width (7 bins here), so a padding zero would widen it.
constexpr double kBlackmanHarris7[] = {0.27105140069342, 0.43329793923448, 0.21812299954311,
                                       0.06592544638803, 0.01081174209837, 0.00077658482522,
                                       0.00001388721735};

} // namespace

std::string_view windowName(WindowFunction window)
{
    switch (window) {
    case WindowFunction::Hann: return "Hann";
    case WindowFunction::Hamming: return "Hamming";
    case WindowFunction::BlackmanHarris: return "Blackman-Harris";
    case WindowFunction::FlatTop: return "Flat-top";
    case WindowFunction::BlackmanHarris7: return "Blackman-Harris 7-term";
    }
    return "Hann";
}

std::span<const double> windowCoefficients(WindowFunction window)
{
    switch (window) {
    case WindowFunction::Hann: return kHann;
    case WindowFunction::Hamming: return kHamming;
    case WindowFunction::BlackmanHarris: return kBlackmanHarris;
    case WindowFunction::FlatTop: return kFlatTop;
    case WindowFunction::BlackmanHarris7: return kBlackmanHarris7;
    }
    // Reached only by a value outside the enumerators; windowName falls back to Hann as well.
    return kHann;
}

int mainLobeHalfWidthBins(WindowFunction window)
{
    return static_cast<int>(windowCoefficients(window).size());
}

std::vector<double> windowWeights(WindowFunction window, int size)
{
    const std::span<const double> a = windowCoefficients(window);
    std::vector<double> weights(size);
    for (int n = 0; n < size; ++n) {
        double w = 0;
        double sign = 1;
        // Dividing by size, not size - 1, makes the window periodic: Hann over 4 points gives 0,
        // 0.5, 1, 0.5, and the next 0 belongs to the following period.
        for (std::size_t k = 0; k < a.size(); ++k, sign = -sign)
            w += sign * a[k] * std::cos(2 * std::numbers::pi * double(k) * n / size);
        weights[n] = w;
    }
    return weights;
}

WindowFigures windowFigures(std::span<const double> weights)
{
    double sum = 0;
    double sumOfSquares = 0;
    for (const double w : weights) {
        sum += w;
        sumOfSquares += w * w;
    }
    const double n = static_cast<double>(weights.size());
    // The weights must not be empty or sum to zero, as both figures divide by these. A Hann window
    // gives a gain of 0.5 and a bandwidth of 0.375 / 0.25 = 1.5 bins.
    return {sum / n, n * sumOfSquares / (sum * sum)};
}

} // namespace quavera::meter
