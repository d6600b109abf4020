// Tones between bins read from the window's shape: spectra made here by a direct transform
// of a windowed sine, so that the fit is checked against the tone that made them.

#include "analysis/meter/PeakFit.h"
#include "analysis/meter/Readouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace quavera::meter {
namespace {

// The published cosine coefficients, written out here rather than taken from the code.
std::vector<double> coefficientsOf(WindowFunction window)
{
    switch (window) {
    case WindowFunction::Hann: return {0.5, 0.5};
    case WindowFunction::Hamming: return {0.54, 0.46};
    case WindowFunction::BlackmanHarris: return {0.35875, 0.48829, 0.14128, 0.01168};
    case WindowFunction::FlatTop: return {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368};
    case WindowFunction::BlackmanHarris7:
        return {0.27105140069342, 0.43329793923448, 0.21812299954311, 0.06592544638803,
                0.01081174209837, 0.00077658482522, 0.00001388721735};
    }
    return {};
}

// Bins 0 to size/2 of a sine of amplitude `amplitude` at `bin` (fractional) through the
// window, as powers of a full-scale sine (the coherent gain divided out); only the bins
// within six of the tone are transformed, the rest stay 0.
std::vector<double> toneSpectrum(WindowFunction window, int size, double bin, double amplitude, double phase)
{
    const std::vector<double> a = coefficientsOf(window);
    std::vector<double> weighted(size);
    double sum = 0;
    for (int n = 0; n < size; ++n) {
        double w = 0;
        for (std::size_t k = 0; k < a.size(); ++k)
            w += (k % 2 == 0 ? 1 : -1) * a[k] * std::cos(2 * std::numbers::pi * double(k) * n / size);
        sum += w;
        weighted[n] = w * amplitude * std::sin(2 * std::numbers::pi * bin * n / size + phase);
    }
    std::vector<double> powers(size / 2 + 1, 0.0);
    const int centre = static_cast<int>(std::lround(bin));
    for (int k = std::max(0, centre - 6); k <= std::min(size / 2, centre + 6); ++k) {
        std::complex<double> x = 0;
        for (int n = 0; n < size; ++n)
            x += weighted[n] * std::polar(1.0, -2 * std::numbers::pi * double(k) * n / size);
        powers[k] = std::norm(2.0 * x / sum);
    }
    return powers;
}

struct Response {
    WindowFunction window;
    double offset;
    double db;
};

// The window's response at known points: the centre, the scalloping loss at half a bin as
// the literature gives it, and the first nulls.
TEST(WindowResponse, CentreScallopingAndNulls)
{
    const Response cases[] = {
        {WindowFunction::Hann, 0, 0},           {WindowFunction::Hann, 0.5, -1.4236},
        {WindowFunction::Hamming, 0.5, -1.7514}, {WindowFunction::BlackmanHarris, 0.5, -0.8256},
        {WindowFunction::FlatTop, 0.5, -0.0089}, {WindowFunction::Hann, -0.5, -1.4236},
    };
    for (const Response& c : cases)
        EXPECT_NEAR(20 * std::log10(windowResponse(c.window, 8192, c.offset)), c.db, 2e-3)
            << windowName(c.window) << " at " << c.offset;
    EXPECT_NEAR(windowResponse(WindowFunction::Hann, 1024, 2), 0, 1e-12);
    EXPECT_NEAR(windowResponse(WindowFunction::Hann, 1024, 3), 0, 1e-12);
    EXPECT_NEAR(windowResponse(WindowFunction::BlackmanHarris, 1024, 4), 0, 1e-12);
    // Hann one bin off: half the centre.
    EXPECT_NEAR(windowResponse(WindowFunction::Hann, 1024, 1), 0.5, 1e-6);
}

struct FitCase {
    WindowFunction window;
    int size;
    double frequencyToleranceBins;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << windowName(c.window) << ' ' << c.size; }

class ToneBetweenBins : public ::testing::TestWithParam<FitCase> {};

// Every offset from -0.5 to 0.5 of a bin, at a few levels and phases, in a low and a high
// part of the band: the frequency within the tolerance, the level within 0.05 dB.
TEST_P(ToneBetweenBins, ReadsFrequencyAndLevel)
{
    const FitCase& c = GetParam();
    const double binHz = 8000.0 / c.size;
    for (const double base : {c.size / 16.0, c.size * 3 / 8.0}) {
        for (int step = -5; step <= 5; ++step) {
            const double bin = std::round(base) + step / 10.0;
            const double levelDbfs = -1.0 - 3 * (step + 5);
            const auto powers = toneSpectrum(c.window, c.size, bin, std::pow(10, levelDbfs / 20), 0.4 * step);
            const auto peak = strongestPeak(powers, binHz, c.window);
            ASSERT_TRUE(peak);
            EXPECT_NEAR(peak->frequencyHz / binHz, bin, c.frequencyToleranceBins) << "bin " << bin;
            EXPECT_NEAR(peak->levelDb, levelDbfs, 0.05) << "bin " << bin;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ToneBetweenBins,
    ::testing::Values(FitCase{WindowFunction::Hann, 512, 0.01}, FitCase{WindowFunction::Hann, 8192, 0.01},
                      FitCase{WindowFunction::Hamming, 512, 0.01}, FitCase{WindowFunction::Hamming, 8192, 0.01},
                      FitCase{WindowFunction::BlackmanHarris, 512, 0.01},
                      FitCase{WindowFunction::BlackmanHarris, 2048, 0.01},
                      FitCase{WindowFunction::BlackmanHarris7, 1024, 0.01},
                      FitCase{WindowFunction::FlatTop, 512, 0.02}, FitCase{WindowFunction::FlatTop, 4096, 0.02}),
    [](const auto& info) {
        std::string name(windowName(info.param.window));
        std::erase_if(name, [](char c) { return c == '-' || c == ' '; });
        return name + std::to_string(info.param.size);
    });

} // namespace
} // namespace quavera::meter
