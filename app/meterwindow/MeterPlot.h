#pragma once
// The measuring window's spectrum: levels in dBFS over frequency, the live trace, the
// average and the held peaks, on a labelled grid, drawn antialiased to fill the widget. The
// axes, their ticks and the traces' points come from analysis/meter (MeterAxes.h); this
// widget only paints them. Under the mouse it draws a crosshair and reports the frequency
// there and the level the main trace shows at it.
//
// New traces are stroked into a picture of the plot kept between paints (display/meter
// TraceStroke.h), over the grid and the reference kept in another; a paint copies the
// picture's pixels as they are and draws the marks over them.

#include "app/meterwindow/PlotColours.h"
#include "display/meter/LegendPlace.h"
#include "display/meter/FrequencySpan.h"
#include "display/meter/MeterAxes.h"
#include "display/meter/TraceStroke.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quavera {

class MeterPlot : public QWidget {
    Q_OBJECT
public:
    // topDb at the top, rangeDb below it at the bottom; frequency across the span, or
    // without one from 0 (linear) or from where a logarithmic axis starts, to nyquistHz.
    struct Scale {
        double nyquistHz = 11025;
        bool logarithmic = true;
        double rangeDb = 96;
        std::optional<meter::FrequencySpan> span;
        double topDb = 0;
        // The difference from a reference: levels in dB around 0 dB, rangeDb across, the
        // main trace's powers being 10^(dB/10) of the difference; no peak or marks drawn.
        bool difference = false;
        bool operator==(const Scale&) const = default;
    };
    // Powers (1.0 = a full-scale sine) a bin, bins binHz apart from 0 Hz, as a
    // SpectrumAnalyser gives them. The main trace, the one drawn and read under the mouse,
    // is the average when there is one, else the live spectrum; the hold is drawn when it
    // is not empty.
    struct Traces {
        double binHz = 0;
        std::vector<double> live;
        std::vector<double> average;
        std::vector<double> hold;
        // Further channels beside the first (whose traces are the ones above), each with its
        // main trace and its hold (empty when not held), drawn in colours of their own.
        struct Channel {
            std::vector<double> main;
            std::vector<double> hold;
        };
        std::vector<Channel> otherChannels;
        // What the legend calls the channels drawn, the first one's first; none: one
        // unnamed trace, as the 8-bit feed has.
        std::vector<std::string> channelNames;
        // A reference to compare with, on bins of its own (referenceBinHz apart from 0 Hz),
        // drawn dashed under the others; none while empty. In the difference it is 0 dB.
        double referenceBinHz = 0;
        std::vector<double> reference;
        // Where the main trace's points go in each pixel column: at the bin where these
        // powers (as many as its own) are strongest; none: where its own are.
        std::vector<double> placing;
    };
    struct Point {
        double frequencyHz;
        double levelDb;
        int channel = 0; // which channel's trace: 0 the first, n the n-th of otherChannels
    };

    explicit MeterPlot(QWidget* parent = nullptr);

    void setScale(const Scale& scale);
    const Scale& scale() const { return scale_; }
    // Takes the traces; the widget repaints at its next refresh.
    void setTraces(Traces traces);
    const Traces& traces() const { return traces_; }
    // The strongest peak, marked on the main trace; none hides the mark.
    void setPeak(std::optional<Point> peak);
    const std::optional<Point>& peak() const { return peak_; }
    // The harmonics of the distortion panel's tone, each marked with its order above its
    // level; none: no marks.
    struct Mark {
        double frequencyHz;
        double levelDb;
        int order;
    };
    void setMarks(std::vector<Mark> marks);
    const std::vector<Mark>& marks() const { return marks_; }

    // What lies under the mouse: its frequency and the main trace's level there (of several
    // channels', the one nearest the mouse); none while the mouse is outside the grid or
    // there is no trace.
    std::optional<Point> pointed() const { return pointed_; }
    // Widget coordinates of a frequency and a level (kept within the grid's height).
    QPointF placeOf(double frequencyHz, double levelDb) const;
    // The grid's axes in widget coordinates, as the traces are drawn on them.
    meter::FrequencyAxis frequencyAxis() const;
    meter::LevelAxis levelAxis() const;
    // The trace read under the mouse: the average when there is one, else the live spectrum.
    const std::vector<double>& mainTrace() const;
    // Where the crosshair lands instead for the mouse at x (a peak near it, of the channel
    // it reads there or another's), if anywhere.
    using Snap = std::function<std::optional<Point>(int channel, double x)>;
    void setSnap(Snap snap) { snap_ = std::move(snap); }

    // The grid in widget coordinates, as drawn now.
    QRectF grid() const;

    QSize sizeHint() const override { return {720, 380}; }
    QSize minimumSizeHint() const override { return {360, 200}; }
    // Where the legend was last drawn, in the widget.
    QRectF legendArea() const { return legendArea_; }

signals:
    // The crosshair moved, or left the grid.
    void pointedChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    meter::Box gridBox() const;
    // The legend's corner, clear of the marks where one is.
    void placeLegend();
    // A trace as it is stroked into the picture: its points in the picture's pixels.
    struct Stroke {
        std::vector<meter::TracePoint> points;
        QColor colour;
    };
    std::vector<Stroke> strokes();
    std::vector<meter::TracePoint> tracePoints(const std::vector<double>& powers, std::span<const double> placing,
                                               double binHz, meter::TraceLayout& layout) const;
    void drawReference(QPainter& painter);
    QColor channelColour(std::size_t channel) const;
    void paintBackground();
    // The picture made afresh for this size, scale, palette and set of lines.
    void makePicture();
    bool pictureFits() const;
    // The new traces into the picture over the ground; repaints the grid.
    void restroke();
    void strokeInto(QImage& picture, const std::vector<Stroke>& strokes) const;
    meter::Box gridPixels() const;
    // The peak's mark, in widget coordinates; empty for none drawn.
    QRect peakMarkArea(const std::optional<Point>& peak) const;
    void point(std::optional<QPointF> at);

    Scale scale_;
    Traces traces_;
    std::optional<Point> peak_;
    std::vector<Mark> marks_;
    std::optional<Point> pointed_;
    std::optional<QPointF> mouse_;
    Snap snap_;
    PlotColours colours_;
    // Which bins make each point of a trace, for this size and axis.
    meter::TraceLayout layout_;
    meter::TraceLayout referenceLayout_;
    // The grid, its labels and the legend, drawn once for each size, scale and set of lines.
    QImage background_;
    // In the picture's own pixels: the background with the reference under the traces, and
    // that with the traces stroked over it, which a paint copies; where those strokes lie.
    QImage ground_;
    QImage picture_;
    meter::StrokeCover stroked_;
    bool legendShowsAverage_ = false;
    bool legendShowsHold_ = false;
    bool legendShowsReference_ = false;
    QRectF legendArea_;  // where the legend lies on the background
    meter::Extent legendExtent_;
    meter::Corner legendCorner_ = meter::Corner::TopRight;
    std::vector<std::string> legendChannels_;
};

} // namespace quavera
