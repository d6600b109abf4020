/*
 * Checks the arithmetic that decides which part of the frequency band a plot shows. spanBounds
 * derives the limits from the scale, the band's top and the bin width, and boundedSpan fits a
 * wanted span into them. zoomedSpan takes no limits, so its result has to go through boundedSpan
 * before it can be relied on to lie in the band. axisOver then lays a span, or the whole band when
 * there is none, over pixels. The plot's top level has a bounding rule of its own, tested last.
 */
#include "display/meter/FrequencySpan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quavera::meter {
namespace {

TEST(FrequencySpan, BoundedWithinTheBandAndNoNarrowerThanFourBins)
{
    // 8000 Hz in bins of 7.8125 Hz: 0 to 4000 Hz, 31.25 Hz at least.
    const SpanBounds linear = spanBounds(FrequencyScale::Linear, 4000, 7.8125);
    EXPECT_EQ(linear, (SpanBounds{0, 4000, 31.25}));
    // 44100 Hz in bins of 10.7666 Hz, logarithmic: from 20 Hz.
    const SpanBounds log = spanBounds(FrequencyScale::Logarithmic, 22050, 44100.0 / 4096);
    EXPECT_DOUBLE_EQ(log.lowestHz, 20);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        SpanBounds bounds;
        FrequencySpan wanted;
        FrequencySpan shown;
    };
    // Widening comes before moving. For 3999 to 4000 the middle is 3999.5, so 31.25 Hz about it
    // gives 3983.875 to 4015.125, which is then moved down by 15.125 to end at 4000. A span wider
    // than the band, or with an end that is not finite, becomes the whole band.
    const Case cases[] = {
        {"inside", linear, {1000, 2000}, {1000, 2000}},
        {"typed the wrong way round", linear, {2000, 1000}, {1000, 2000}},
        {"too narrow: widened about its middle", linear, {1000, 1010}, {989.375, 1020.625}},
        {"one frequency", linear, {1500, 1500}, {1484.375, 1515.625}},
        {"below 0: moved up, width kept", linear, {-500, 500}, {0, 1000}},
        {"past Nyquist: moved down", linear, {3500, 4500}, {3000, 4000}},
        {"narrow at the top end", linear, {3999, 4000}, {3968.75, 4000}},
        {"narrow at 0", linear, {0, 10}, {0, 31.25}},
        {"wider than the band", linear, {-100, 5000}, {0, 4000}},
        {"not a number", linear, {nan, 1000}, {0, 4000}},
        {"infinite", linear, {0, inf}, {0, 4000}},
        {"below a logarithmic axis's start", log, {5, 100}, {20, 115}},
        {"a linear span from 0 on a logarithmic axis", log, {0, 22050}, {20, 22050}},
    };
    for (const Case& c : cases) {
        const FrequencySpan shown = boundedSpan(c.wanted, c.bounds);
        EXPECT_NEAR(shown.lowHz, c.shown.lowHz, 1e-9) << c.what;
        EXPECT_NEAR(shown.highHz, c.shown.highHz, 1e-9) << c.what;
    }
    // The span is bounded first, so one that overshoots at both ends counts as the whole band,
    // while one that stops 1 Hz short does not.
    EXPECT_TRUE(isWholeBand(boundedSpan({-1, 1e6}, linear), linear));
    EXPECT_FALSE(isWholeBand(boundedSpan({0, 3999}, linear), linear));
    // A band narrower than four bins (a tiny transform at a low rate) is shown whole.
    const SpanBounds tiny = spanBounds(FrequencyScale::Linear, 100, 50);
    // Four bins of 50 Hz would be 200 Hz, more than the band holds; the band's ends win over the
    // least width.
    EXPECT_EQ(boundedSpan({10, 20}, tiny), (FrequencySpan{0, 100}));
}

TEST(FrequencySpan, ZoomKeepsTheFrequencyUnderThePointerInPlace)
{
    struct Case {
        FrequencyScale scale;
        FrequencySpan span;
        double aboutHz;
        // Scales the distance from aboutHz to each end, so below 1 zooms in: 0 to 4000 about 1000
        // by 0.5 gives 1000 - 500 and 1000 + 1500. On a logarithmic axis the distances are ratios,
        // and halving gives sqrt(20 x 1000) = 141.42.
        double factor;
        FrequencySpan zoomed;
    };
    const Case cases[] = {
        {FrequencyScale::Linear, {0, 4000}, 1000, 0.5, {500, 2500}},
        {FrequencyScale::Linear, {1000, 2000}, 2000, 2, {0, 2000}},
        // Along log f: 20..1000 is 1.699 decades, 1000..20000 1.301; halved both.
        {FrequencyScale::Logarithmic, {20, 20000}, 1000, 0.5, {141.421356, 4472.135955}},
        {FrequencyScale::Logarithmic, {100, 1000}, 100, 2, {100, 10000}},
    };
    for (const Case& c : cases) {
        const FrequencySpan zoomed = zoomedSpan(c.span, c.scale, c.aboutHz, c.factor);
        // Looser than the pixel check below because the logarithmic results are written out to six
        // decimals.
        EXPECT_NEAR(zoomed.lowHz, c.zoomed.lowHz, 1e-5);
        EXPECT_NEAR(zoomed.highHz, c.zoomed.highHz, 1e-5);
        // Where the frequency zoomed about lies, on an axis of 700 pixels from 50.
        const FrequencyAxis before{c.scale, c.span.lowHz, c.span.highHz, 50, 700};
        const FrequencyAxis after{c.scale, zoomed.lowHz, zoomed.highHz, 50, 700};
        EXPECT_NEAR(after.xOf(c.aboutHz), before.xOf(c.aboutHz), 1e-9);
        // Out again by the inverse factor: where it started.
        const FrequencySpan back = zoomedSpan(zoomed, c.scale, c.aboutHz, 1 / c.factor);
        EXPECT_NEAR(back.lowHz, c.span.lowHz, 1e-6);
        EXPECT_NEAR(back.highHz, c.span.highHz, 1e-6);
    }
}

TEST(FrequencySpan, AnAxisOverTheSpanOrTheWholeBand)
{
    const FrequencyAxis whole = axisOver(FrequencyScale::Logarithmic, 22050, std::nullopt, 64, 640);
    EXPECT_EQ(whole, FrequencyAxis::spanning(FrequencyScale::Logarithmic, 22050, 64, 640));
    // 1000 Hz over 640 pixels from x = 64: 1500 Hz lies 320 pixels in, at 384, and the right end
    // is 704.
    const FrequencyAxis part = axisOver(FrequencyScale::Linear, 22050, FrequencySpan{1000, 2000}, 64, 640);
    EXPECT_DOUBLE_EQ(part.xOf(1000), 64);
    EXPECT_DOUBLE_EQ(part.xOf(1500), 384);
    EXPECT_DOUBLE_EQ(part.frequencyAt(704), 2000);
}

TEST(FrequencySpan, TheTopLevelInWholeDecibelsWithinItsRange)
{
    // Rounded to a whole decibel and held within -120 to 20; a value that is not a number falls
    // back to 0.
    const std::pair<double, double> cases[] = {{0, 0},        {-60, -60},   {12, 12},  {-6.4, -6}, {-120, -120},
                                               {-200, -120},  {50, 20},     {20.4, 20},
                                               {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& [wanted, top] : cases) EXPECT_EQ(boundedTopDb(wanted), top) << wanted;
}

} // namespace
} // namespace quavera::meter
