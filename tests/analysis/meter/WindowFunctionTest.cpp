#include "analysis/meter/WindowFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>

namespace quavera::meter {
namespace {

struct WindowCase {
    WindowFunction window;
    std::string name;
    double first;          // w(0)
    double middle;         // w(N/2)
    double coherentGain;
    double noiseBandwidthBins;
};

// The published figures of each window, for a periodic window of 512 points.
TEST(WindowFunction, WeightsAndFigures)
{
    const WindowCase cases[] = {
        {WindowFunction::Hann, "Hann", 0.0, 1.0, 0.5, 1.5},
        {WindowFunction::Hamming, "Hamming", 0.08, 1.0, 0.54, 1.3628},
        {WindowFunction::BlackmanHarris, "Blackman-Harris", 0.00006, 1.0, 0.35875, 2.0044},
        {WindowFunction::FlatTop, "Flat-top", -0.000421, 1.0, 0.21558, 3.7702},
        {WindowFunction::BlackmanHarris7, "Blackman-Harris 7-term", 0.0, 1.0, 0.27105, 2.6319},
    };
    for (const WindowCase& c : cases) {
        const auto weights = windowWeights(c.window, 512);
        ASSERT_EQ(weights.size(), 512u);
        EXPECT_EQ(windowName(c.window), c.name);
        EXPECT_NEAR(weights[0], c.first, 1e-5) << c.name;
        EXPECT_NEAR(weights[256], c.middle, 1e-5) << c.name;
        // Periodic: symmetric about N/2, w(n) = w(N - n).
        for (int n = 1; n < 256; ++n) EXPECT_NEAR(weights[n], weights[512 - n], 1e-12) << c.name << n;
        const WindowFigures figures = windowFigures(weights);
        EXPECT_NEAR(figures.coherentGain, c.coherentGain, 1e-4) << c.name;
        EXPECT_NEAR(figures.noiseBandwidthBins, c.noiseBandwidthBins, 1e-3) << c.name;
    }
}

struct LobeCase {
    WindowFunction window;
    int halfWidth;
    double highestSideLobeDb;  // published: the highest side lobe under the main lobe's top
};

// The main lobe ends halfWidth bins from the tone, and beyond it no side lobe stands above the
// window's published figure: a tone's power lies within its lobe.
TEST(WindowFunction, MainLobeAndSideLobes)
{
    const LobeCase cases[] = {
        {WindowFunction::Hann, 2, -31.4},
        {WindowFunction::BlackmanHarris, 4, -92.0},
        {WindowFunction::BlackmanHarris7, 7, -177.0},
    };
    constexpr int size = 256;
    for (const LobeCase& c : cases) {
        EXPECT_EQ(mainLobeHalfWidthBins(c.window), c.halfWidth) << windowName(c.window);
        const auto weights = windowWeights(c.window, size);
        const auto response = [&](double bins) {
            std::complex<double> sum = 0;
            for (int n = 0; n < size; ++n)
                sum += weights[n] * std::polar(1.0, -2 * std::numbers::pi * bins * n / size);
            return std::abs(sum);
        };
        const double top = response(0);
        EXPECT_LT(20 * std::log10(response(c.halfWidth) / top), -250) << windowName(c.window);
        double highest = -400;
        for (double bins = c.halfWidth + 0.05; bins < 40; bins += 0.05)
            highest = std::max(highest, 20 * std::log10(response(bins) / top + 1e-30));
        EXPECT_LT(highest, c.highestSideLobeDb) << windowName(c.window);
        EXPECT_GT(highest, c.highestSideLobeDb - 1.5) << windowName(c.window);
    }
}

} // namespace
} // namespace quavera::meter
