// How the measuring window's spectrum is painted: its traces look as Qt's antialiased
// one-pixel pens drew them, and a new spectrum repaints the grid alone, leaving a picture the
// same as one made afresh for it.
#include "app/meterwindow/MeterPlot.h"
#include "app/meterwindow/PlotColours.h"
#include "app/meterwindow/PlotMarkers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPolygonF>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace quavera::test {
namespace {

constexpr double kNyquistHz = 22050;
constexpr std::size_t kBins = 4097;

// A spectrum as a tone at `toneHz` and its window's leakage over a noise floor that rises and
// falls from bin to bin, in powers; `seed` picks the noise.
std::vector<double> spectrum(double toneHz, double floorDb, unsigned seed)
{
    std::vector<double> powers(kBins);
    const double binHz = kNyquistHz / double(kBins - 1);
    for (std::size_t k = 0; k < kBins; ++k) {
        seed = seed * 1103515245u + 12345u;
        const double noiseDb = floorDb + 18 * (double(seed >> 8) / double(1u << 24)) - 9;
        const double offset = std::abs(double(k) * binHz - toneHz) / binHz;
        const double toneDb = -6 - 40 * std::log10(1 + offset * offset);
        powers[k] = std::pow(10, noiseDb / 10) + std::pow(10, toneDb / 10);
    }
    return powers;
}

MeterPlot::Traces tracesOf(std::vector<double> live, std::vector<double> hold = {})
{
    MeterPlot::Traces traces;
    traces.binHz = kNyquistHz / double(kBins - 1);
    traces.live = std::move(live);
    traces.hold = std::move(hold);
    return traces;
}

void setUp(MeterPlot& plot, bool logarithmic, bool dark)
{
    if (dark) {
        QPalette palette = plot.palette();
        palette.setColor(QPalette::Base, QColor(30, 30, 32));
        palette.setColor(QPalette::Text, QColor(230, 230, 230));
        plot.setPalette(palette);
    }
    plot.resize(720, 380);
    MeterPlot::Scale scale;
    scale.nyquistHz = kNyquistHz;
    scale.logarithmic = logarithmic;
    plot.setScale(scale);
}

QImage picture(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The largest difference of a colour byte between two pictures, and how many pixels differ.
struct Difference {
    int largest = 0;
    int pixels = 0;
};

Difference differenceOf(const QImage& a, const QImage& b)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
            d.largest = std::max(d.largest, most);
            d.pixels += most > 0;
        }
    return d;
}

TEST(MeterPlotPaint, TheTracesLookAsQtsAntialiasedPensDrawThem)
{
    for (const bool logarithmic : {true, false})
        for (const bool dark : {false, true}) {
            const std::vector<double> live = spectrum(1000, -78, 7), hold = spectrum(1000, -66, 11);
            MeterPlot plot;
            setUp(plot, logarithmic, dark);
            plot.setTraces(tracesOf(live, hold));
            const QImage drawn = picture(plot);

            // The same plot with the same legend and no lines, and the lines drawn over it with
            // Qt's pens, as the plot drew them before it stroked them itself.
            MeterPlot empty;
            setUp(empty, logarithmic, dark);
            MeterPlot::Traces none = tracesOf(live, hold);
            none.binHz = 0;
            empty.setTraces(none);
            QImage expected = picture(empty);
            {
                QPainter painter(&expected);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setClipRect(plot.grid());
                const PlotColours colours = plotColours(plot.palette());
                const double binHz = kNyquistHz / double(kBins - 1);
                for (const auto& [powers, colour] : {std::pair{hold, colours.hold}, std::pair{live, colours.live}}) {
                    QPolygonF line;
                    for (const meter::TracePoint& p : meter::tracePoints(powers, binHz, plot.frequencyAxis(), plot.levelAxis()))
                        line.append(QPointF(p.x, p.y));
                    QPen pen(colour, 1);
                    pen.setCosmetic(true);
                    painter.setPen(pen);
                    painter.drawPolyline(line);
                }
            }
            const Difference d = differenceOf(drawn, expected);
            const char* name = logarithmic ? (dark ? "log, dark" : "log, light") : (dark ? "linear, dark" : "linear, light");
            // Every pixel within 4 of 255 in each colour: the blend's rounding, a pixel inked
            // twice where two segments meet a little more than one inked once.
            EXPECT_LE(d.largest, 4) << name;
            const Difference fromEmpty = differenceOf(drawn, picture(empty));
            EXPECT_GT(fromEmpty.pixels, 4000) << name << ": the traces are drawn at all";
        }
}

// Records the area of each paint a widget gets.
class PaintAreas : public QObject {
public:
    std::vector<QRegion> areas;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            areas.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
};

TEST(MeterPlotPaint, ANewSpectrumRepaintsTheGridAloneAndLeavesThePictureAsMadeAfresh)
{
    MeterPlot plot;
    setUp(plot, true, false);
    // The same lines from the start: another set of them is another legend, and a whole paint.
    plot.setTraces(tracesOf(spectrum(1000, -78, 1), spectrum(1000, -60, 99)));
    // Shown, it would take the focus and its frame, which the plot compared with has not.
    plot.setFocusPolicy(Qt::NoFocus);
    plot.show();
    QApplication::processEvents();
    QApplication::processEvents();
    PaintAreas paints;
    plot.installEventFilter(&paints);
    // Spectra whose floor and tone move about, with and without a hold, a peak's mark moving.
    for (unsigned i = 2; i < 12; ++i) {
        const double toneHz = 500 + 300 * i;
        plot.setTraces(tracesOf(spectrum(toneHz, -84 + 3 * double(i % 5), i), i % 3 ? spectrum(1000, -60, i + 50)
                                                                                     : spectrum(1000, -60, 99)));
        plot.setPeak(MeterPlot::Point{toneHz, -6});
        QApplication::processEvents();
    }
    ASSERT_FALSE(paints.areas.empty());
    const QRect grid = plot.grid().toAlignedRect();
    for (const QRegion& area : paints.areas)
        EXPECT_TRUE(grid.contains(area.boundingRect())) << "a paint beyond the grid";

    // What the plot shows now, on the screen and when painted whole, is what a plot shows
    // that was given these traces alone.
    MeterPlot fresh;
    setUp(fresh, true, false);
    fresh.setTraces(plot.traces());
    fresh.setPeak(plot.peak());
    const QImage expected = picture(fresh);
    EXPECT_EQ(differenceOf(picture(plot), expected).largest, 0);
    const QImage shown = plot.screen()->grabWindow(plot.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), expected.size());
    const Difference onScreen = differenceOf(shown, expected);
    EXPECT_EQ(onScreen.largest, 0) << onScreen.pixels << " pixels differ on the screen";
}

TEST(MeterPlotPaint, AnotherReferenceIsDrawnInPlaceOfTheLast)
{
    const auto withReference = [](double floorDb) {
        MeterPlot::Traces traces = tracesOf(spectrum(1000, -78, 3));
        traces.referenceBinHz = kNyquistHz / 256;
        traces.reference.assign(257, std::pow(10, floorDb / 10));
        return traces;
    };
    MeterPlot plot;
    setUp(plot, false, false);
    plot.setFocusPolicy(Qt::NoFocus);
    plot.setTraces(withReference(-40));
    plot.show();
    QApplication::processEvents();
    plot.setTraces(withReference(-20));
    QApplication::processEvents();
    MeterPlot fresh;
    setUp(fresh, false, false);
    fresh.setTraces(withReference(-20));
    EXPECT_EQ(differenceOf(picture(plot), picture(fresh)).largest, 0);
}

// A window with the plot and its markers, a marker set by its key on a flat trace at
// levelDb; on the screen as its backing store holds it once the trace is at nowDb.
QImage markedWindowShown(double levelDb, double nowDb)
{
    QWidget window;
    window.resize(720, 380);
    auto* plot = new MeterPlot(&window);
    PlotMarkers markers(*plot, window);
    // The readouts' line is the window's to lay out, and to own.
    markers.readouts().setParent(&window);
    markers.readouts().hide();
    setUp(*plot, true, false);
    plot->setFocusPolicy(Qt::NoFocus);
    plot->setTraces(tracesOf(std::vector<double>(kBins, std::pow(10, levelDb / 10))));
    window.show();
    QApplication::processEvents();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier);
    QApplication::sendEvent(plot, &press);
    QApplication::processEvents();
    plot->setTraces(tracesOf(std::vector<double>(kBins, std::pow(10, nowDb / 10))));
    QApplication::processEvents();
    QApplication::processEvents();
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(MeterPlotPaint, AMarkersDotFollowsTheTraceItSitsOn)
{
    // The dot moves 20 dB down with the trace, and none is left where it was.
    const QImage moved = markedWindowShown(-30, -50);
    const QImage there = markedWindowShown(-50, -50);
    ASSERT_EQ(moved.size(), there.size());
    const Difference d = differenceOf(moved, there);
    EXPECT_EQ(d.largest, 0) << d.pixels << " pixels differ";
    EXPECT_GT(differenceOf(there, markedWindowShown(-30, -30)).pixels, 50) << "the dot is drawn at all";
}

} // namespace
} // namespace quavera::test
