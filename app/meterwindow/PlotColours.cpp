#include "app/meterwindow/PlotColours.h"

#include <algorithm>
#include <cmath>

namespace quavera {

namespace {

// share of b in a mix of a and b
QColor mixed(const QColor& a, const QColor& b, double share)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * share),
                            float(a.greenF() + (b.greenF() - a.greenF()) * share),
                            float(a.blueF() + (b.blueF() - a.blueF()) * share));
}

// WCAG's relative luminance and the contrast of two colours by it.
double luminance(const QColor& colour)
{
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// colour, darkened on a light background or lightened on a dark one until it stands out
// from it by ratio. A one-pixel antialiased line between two rows keeps only about half its
// contrast in either: traces ask as much as text does.
QColor standingOut(QColor colour, const QColor& background, bool dark, double ratio)
{
    for (int step = 0; step < 20 && contrast(colour, background) < ratio; ++step)
        colour = dark ? mixed(colour, Qt::white, 0.15) : mixed(colour, Qt::black, 0.15);
    return colour;
}

constexpr double kTraceContrast = 7;
constexpr double kTextContrast = 7;

constexpr std::array<QRgb, 8> kChannelsOnLight = {qRgb(31, 119, 180), qRgb(230, 120, 0),  qRgb(44, 160, 44),
                                                  qRgb(148, 103, 189), qRgb(140, 86, 75), qRgb(227, 119, 194),
                                                  qRgb(23, 190, 207), qRgb(127, 127, 127)};
constexpr std::array<QRgb, 8> kChannelsOnDark = {qRgb(100, 175, 240), qRgb(255, 160, 60), qRgb(110, 210, 110),
                                                 qRgb(190, 160, 240), qRgb(210, 150, 130), qRgb(250, 160, 220),
                                                 qRgb(80, 220, 235), qRgb(180, 180, 180)};

} // namespace

PlotColours plotColours(const QPalette& palette)
{
    PlotColours colours;
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    colours.dark = base.lightnessF() < 0.5;
    colours.background = base;
    colours.gridLine = mixed(base, text, colours.dark ? 0.22 : 0.15);
    colours.gridText = standingOut(mixed(base, text, 0.8), base, colours.dark, kTextContrast);
    colours.frame = mixed(base, text, 0.5);
    colours.crosshair = mixed(base, text, 0.6);
    const std::array<QRgb, 8>& channels = colours.dark ? kChannelsOnDark : kChannelsOnLight;
    const auto trace = [&](const QColor& colour) { return standingOut(colour, base, colours.dark, kTraceContrast); };
    for (std::size_t channel = 0; channel < channels.size(); ++channel)
        colours.channels[channel] = trace(QColor(channels[channel]));
    colours.live = colours.channels[0];
    colours.average = trace(mixed(base, text, 0.92));
    colours.hold = trace(colours.dark ? QColor(255, 105, 100) : QColor(214, 39, 40));
    colours.reference = trace(colours.dark ? QColor(60, 215, 190) : QColor(0, 140, 130));
    colours.peakMark = colours.dark ? QColor(255, 180, 50) : QColor(230, 140, 0);
    return colours;
}

} // namespace quavera
