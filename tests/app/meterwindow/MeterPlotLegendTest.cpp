// The measuring window's legend and the distortion panel's marks on the plot: at a range of
// 160 dB a strong tone's harmonics sit high in the grid, where the legend stands at first.
#include "app/meterwindow/MeterPlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quavera::test {
namespace {

// A mark with its number above it, as the plot draws one.
QRectF markArea(const MeterPlot& plot, const MeterPlot::Mark& mark)
{
    const QPointF top = plot.placeOf(mark.frequencyHz, mark.levelDb);
    return {top.x() - 12, top.y() - 24, 24, 24};
}

// The plot at 48000 Hz on `scale`, its trace a floor at -150 dBFS, painted once.
void showFloor(MeterPlot& plot, MeterPlot::Scale scale)
{
    plot.resize(720, 300);
    scale.nyquistHz = 24000;
    plot.setScale(scale);
    MeterPlot::Traces traces;
    traces.binHz = 24000.0 / 512;
    traces.live.assign(513, std::pow(10, -150 / 10.0));
    plot.setTraces(traces);
    (void)plot.grab();
}

TEST(MeterPlotLegend, MovesToACornerThatLeavesTheHarmonicsInView)
{
    MeterPlot plot;
    MeterPlot::Scale scale;
    scale.logarithmic = false;
    scale.rangeDb = 160;
    showFloor(plot, scale);
    const QRectF first = plot.legendArea();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_GT(first.center().x(), plot.width() / 2.0);
    EXPECT_LT(first.center().y(), plot.height() / 2.0);

    // The 2nd to 5th harmonics of a clipped 4400 Hz tone: the odd ones strong.
    const std::vector<MeterPlot::Mark> marks{{8800, -40, 2}, {13200, -9.5, 3}, {17600, -45, 4}, {22000, -14, 5}};
    bool underTheFirst = false;
    for (const MeterPlot::Mark& mark : marks)
        underTheFirst = underTheFirst || markArea(plot, mark).intersects(first);
    ASSERT_TRUE(underTheFirst) << "the marks would not meet the legend where it stood";
    plot.setMarks(marks);
    (void)plot.grab();
    const QRectF moved = plot.legendArea();
    for (const MeterPlot::Mark& mark : marks)
        EXPECT_FALSE(markArea(plot, mark).intersects(moved)) << mark.order;
    // Still inside the grid, clear of the level labels at its left.
    EXPECT_GE(moved.left(), plot.placeOf(0, 0).x());
    // Marks gone, it stays where it went rather than jumping back.
    plot.setMarks({});
    (void)plot.grab();
    EXPECT_EQ(plot.legendArea(), moved);
}

// A peak off the grid is not seen and moves no legend: at 0 Hz on a logarithmic axis (where
// its place is minus infinity) or beyond a zoomed span.
TEST(MeterPlotLegend, APeakOffTheGridLeavesTheLegendWhereItIs)
{
    MeterPlot plot;
    MeterPlot::Scale scale;
    scale.nyquistHz = 24000;
    showFloor(plot, scale);
    const QRectF first = plot.legendArea();
    ASSERT_FALSE(first.isEmpty());
    plot.setPeak(MeterPlot::Point{0, -3});
    (void)plot.grab();
    EXPECT_EQ(plot.legendArea(), first);
    scale.span = meter::FrequencySpan{100, 1000};
    plot.setScale(scale);
    plot.setPeak(MeterPlot::Point{20000, -3});
    (void)plot.grab();
    EXPECT_EQ(plot.legendArea(), first);
}

} // namespace
} // namespace quavera::test
