// The measuring window's plot in the colours of a light and a dark palette: its background
// the palette's base, its traces and labels readable on it.
#include "app/meterwindow/MeterPlot.h"
#include "app/meterwindow/SpectrogramView.h"
#include "analysis/meter/Spectrogram.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace quavera::test {
namespace {

// WCAG's relative luminance and contrast ratio.
double luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The pixel of the strongest contrast against background within a rectangle.
double strongestContrast(const QImage& image, const QRect& area, QRgb background)
{
    double strongest = 1;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            strongest = std::max(strongest, contrast(image.pixel(x, y), background));
    return strongest;
}

struct PaletteCase {
    const char* name;
    QColor base;
    QColor text;
    bool dark;
};

const std::vector<PaletteCase> kPalettes = {
    {"light", QColor(255, 255, 255), QColor(0, 0, 0), false},
    {"dark", QColor(30, 30, 32), QColor(230, 230, 230), true},
    {"dark grey", QColor(60, 63, 65), QColor(187, 187, 187), true},
};

void takePalette(QWidget& widget, const PaletteCase& test)
{
    QPalette palette = widget.palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Base, test.base), palette.setColor(group, QPalette::Text, test.text),
            palette.setColor(group, QPalette::Window, test.base), palette.setColor(group, QPalette::WindowText, test.text);
    widget.setPalette(palette);
}

TEST(MeterPlotThemeTest, ThePlotTakesThePalettesColoursAndStaysReadable)
{
    for (const PaletteCase& test : kPalettes) {
        MeterPlot plot;
        takePalette(plot, test);
        plot.resize(720, 380);
        MeterPlot::Scale scale;
        scale.nyquistHz = 11025;
        scale.logarithmic = false;
        scale.rangeDb = 96;
        plot.setScale(scale);
        // A flat spectrum at -48 dBFS, the hold 12 dB above it.
        MeterPlot::Traces traces;
        traces.binHz = 11025.0 / 256;
        traces.live.assign(257, std::pow(10, -48 / 10.0));
        traces.hold.assign(257, std::pow(10, -36 / 10.0));
        // A reference of its own bins, dashed, 18 dB under the live trace.
        traces.referenceBinHz = 11025.0 / 64;
        traces.reference.assign(65, std::pow(10, -66 / 10.0));
        plot.setTraces(traces);
        const QImage image = plot.grab().toImage().convertToFormat(QImage::Format_RGB32);

        // Between grid lines (every 12 dB, every 1 kHz), the palette's base.
        const QPoint empty = plot.placeOf(1500, -42).toPoint();
        const QRgb background = image.pixel(empty);
        EXPECT_EQ(QColor(background), test.base) << test.name;
        EXPECT_EQ(luminance(background) < 0.2, test.dark) << test.name;
        // The traces, and the labels left of the grid, stand out from it.
        const QPoint live = plot.placeOf(5000, -48).toPoint();
        const QPoint hold = plot.placeOf(5000, -36).toPoint();
        EXPECT_GE(strongestContrast(image, QRect(live - QPoint(0, 2), QSize(1, 5)), background), 3.0) << test.name;
        EXPECT_GE(strongestContrast(image, QRect(hold - QPoint(0, 2), QSize(1, 5)), background), 3.0) << test.name;
        // Its dashes, along a stretch longer than a dash and its gap.
        const QPoint reference = plot.placeOf(5300, -66).toPoint();
        EXPECT_GE(strongestContrast(image, QRect(reference - QPoint(0, 2), QSize(12, 5)), background), 3.0) << test.name;
        EXPECT_GE(strongestContrast(image, QRect(0, 0, 56, plot.height() - 30), background), 4.5) << test.name;
        // A grid line shows, faintly.
        const QPoint line = plot.placeOf(1500, -60).toPoint();
        const double grid = strongestContrast(image, QRect(line - QPoint(0, 2), QSize(1, 5)), background);
        EXPECT_GE(grid, 1.15) << test.name;
        EXPECT_LE(grid, 3.0) << test.name;
    }
}

// The spectrogram's margins (its axes' labels, the colour legend's) in the same colours.
TEST(MeterPlotThemeTest, TheSpectrogramsMarginsTakeThePalettesColoursToo)
{
    const meter::Spectrogram spectrogram(8000, 512, meter::WindowFunction::Hann);
    for (const PaletteCase& test : kPalettes) {
        SpectrogramPicture picture(spectrogram);
        takePalette(picture, test);
        picture.resize(720, 380);
        const QImage image = picture.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb background = image.pixel(2, 2); // above the picture
        EXPECT_EQ(QColor(background), test.base) << test.name;
        // "Hz" and "dBFS" left of the axis and the legend.
        EXPECT_GE(strongestContrast(image, QRect(0, picture.height() - 60, 56, 60), background), 4.5) << test.name;
    }
}

} // namespace
} // namespace quavera::test
