#pragma once
// The zoom of the measuring window's spectrum: the part of the band it shows and the level at
// its top, and the ways to change them. On the plot: the wheel over the frequency axis (under
// the grid) zooms about the frequency under the pointer, a drag along it (or a drag with
// Shift held anywhere on the grid) shows the part dragged over, a double click on it shows
// the whole band again; the wheel over the level axis (left of the grid) moves the top, a
// double click there puts it back at 0 dBFS. In its menu: zoom in and out about the middle,
// the bounds and the top typed in a small dialog, and the reset of both.
//
// It keeps the span as it was asked for and shows it within the band of the moment (the rate,
// the axis and the transform size set that), so that a span made at one rate comes back
// with that rate. What it shows is for the window to hand on: changed() says when.

#include "display/meter/FrequencySpan.h"

#include <QObject>

#include <optional>

class QMenu;
class QWidget;

namespace quavera {

class MeterPlot;

class PlotZoom : public QObject {
    Q_OBJECT
public:
    // Listens to the plot's mouse, and goes with the plot.
    explicit PlotZoom(MeterPlot& plot);

    // The band of the moment: the scale of the axis, the Nyquist frequency and the width of a
    // bin.
    void setBand(meter::FrequencyScale scale, double nyquistHz, double binHz);
    // The span shown (as asked, within the band); none while that is the whole band.
    std::optional<meter::FrequencySpan> span() const;
    double topDb() const { return topDb_; }

    // The span as it was asked for, none for the whole band: what is kept between runs.
    std::optional<meter::FrequencySpan> wantedSpan() const { return wanted_; }
    void setWantedSpan(std::optional<meter::FrequencySpan> span);
    void setTopDb(double topDb);
    // Narrower (factor below 1) or wider, about the middle of the span shown.
    void zoomBy(double factor);
    // The whole band, and 0 dBFS at the top.
    void reset();
    // The bounds and the top typed in a dialog over parent.
    void askSpan(QWidget* parent);

    // Its items, each with its key: zoom in, zoom out, the dialog, the reset.
    void addActions(QMenu& menu, QWidget& dialogParent);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sets the span shown from one in the band (the whole band: none).
    void show(meter::FrequencySpan span);
    meter::FrequencySpan shownOrWhole() const;
    void dragTo(double x);

    MeterPlot& plot_;
    meter::SpanBounds bounds_;
    meter::FrequencyScale scale_ = meter::FrequencyScale::Logarithmic;
    std::optional<meter::FrequencySpan> wanted_;
    double topDb_ = 0;
    // While the mouse drags a span: where it started and where it is, in plot coordinates.
    std::optional<double> dragFrom_;
    double dragAt_ = 0;
    // The wheel's turn over the level axis not yet taken as a step (a touchpad turns it by
    // little).
    int levelTurn_ = 0;
    // What the drag covers, drawn over the plot.
    QWidget* band_;
};

} // namespace quavera
