#include "analysis/meter/PeakFit.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace quavera::meter {

namespace {

// The transform of a rectangle of n points, y bins from its centre:
// e^(-i pi y (n-1)/n) sin(pi y) / sin(pi y / n), n at y = 0.
std::complex<double> rectangleResponse(double y, int n)
{
    const double size = n;
    const double denominator = std::sin(std::numbers::pi * y / size);
    const double magnitude =
        std::abs(denominator) < 1e-300 ? size : std::sin(std::numbers::pi * y) / denominator;
    return std::polar(magnitude, -std::numbers::pi * y * (size - 1) / size);
}

} // namespace

// w(n) = sum_k (-1)^k a_k cos(2 pi k n / N) = sum_k (-1)^k a_k/2 (e^(i2pikn/N) + e^(-i2pikn/N)):
// each term shifts the rectangle's response by +-k bins.
double windowResponse(WindowFunction window, int size, double offsetBins)
{
    const auto a = windowCoefficients(window);
    std::complex<double> sum = a[0] * rectangleResponse(offsetBins, size);
    double sign = -1;
    for (std::size_t k = 1; k < a.size(); ++k, sign = -sign) {
        const double shift = static_cast<double>(k);
        sum += sign * a[k] / 2 *
               (rectangleResponse(offsetBins - shift, size) + rectangleResponse(offsetBins + shift, size));
    }
    return std::abs(sum) / (a[0] * size);
}

// The flat-top window's top changes so little over a bin that the next neighbours carry
// most of what tells the offset; wider reaches would take in a nearby tone's lobe.
int fittedNeighbours(WindowFunction window)
{
    return window == WindowFunction::FlatTop ? 2 : 1;
}

PeakFit fitPeak(WindowFunction window, int size, std::span<const double> magnitudes)
{
    const int middle = static_cast<int>(magnitudes.size() / 2);
    // For an offset d the best amplitude is sum(m r)/sum(r^2), leaving sum(m^2) minus that
    // times sum(m r): the best offset maximises sum(m r)^2 / sum(r^2).
    const auto fitAt = [&](double offset) {
        double cross = 0;
        double squares = 0;
        for (std::size_t i = 0; i < magnitudes.size(); ++i) {
            const double response =
                windowResponse(window, size, static_cast<double>(static_cast<int>(i) - middle) - offset);
            cross += magnitudes[i] * response;
            squares += response * response;
        }
        return cross * cross / squares;
    };
    // Neighbours alike on both sides: the tone is on the bin.
    if (std::equal(magnitudes.begin(), magnitudes.end(), magnitudes.rbegin())) return PeakFit{0, 1};
    // A coarse look for the best tenth of a bin, then a golden-section search around it
    // (the match has one top near the true offset).
    double best = 0;
    double bestScore = -1;
    for (int step = -5; step <= 5; ++step) {
        const double score = fitAt(step / 10.0);
        if (score > bestScore) {
            bestScore = score;
            best = step / 10.0;
        }
    }
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double low = std::max(-0.5, best - 0.1);
    double high = std::min(0.5, best + 0.1);
    double left = high - ratio * (high - low);
    double right = low + ratio * (high - low);
    double leftScore = fitAt(left);
    double rightScore = fitAt(right);
    for (int step = 0; step < 64; ++step) {
        if (leftScore < rightScore) {
            low = left;
            left = right;
            leftScore = rightScore;
            right = low + ratio * (high - low);
            rightScore = fitAt(right);
        } else {
            high = right;
            right = left;
            rightScore = leftScore;
            left = high - ratio * (high - low);
            leftScore = fitAt(left);
        }
    }
    const double offset = 0.5 * (low + high);
    return PeakFit{offset, windowResponse(window, size, offset)};
}

} // namespace quavera::meter
