#pragma once
// The measuring window's plot in the colours of the widget's palette: its background the
// palette's base (dark under a dark palette), the grid and labels of its text colour, and
// traces in colours that stand out from that background, lighter ones on a dark base.

#include <QColor>
#include <QPalette>

#include <array>

namespace quavera {

struct PlotColours {
    bool dark = false;
    QColor background;
    QColor gridLine;
    QColor gridText;
    QColor frame;
    QColor crosshair;
    QColor live;
    QColor average;
    QColor hold;
    QColor peakMark;
    // A reference trace kept to compare with, drawn dashed beside the live one.
    QColor reference;
    // The channels', told apart also by those who confuse red and green; the first is the
    // live trace's.
    std::array<QColor, 8> channels;

    // A held trace: its channel's colour, nearer the background.
    QColor heldOf(const QColor& trace) const { return dark ? trace.darker(160) : trace.lighter(150); }
};

PlotColours plotColours(const QPalette& palette);

} // namespace quavera
