#include "analysis/meter/WindowFunction.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace quavera::meter
