#pragma once
// The measuring window's spectrum: levels in dBFS over frequency, the live trace, the
// average and the held peaks, on a labelled grid, drawn antialiased to fill the widget. It
// keeps the levels it was last given; under the mouse it draws a crosshair and reports the
// frequency and the level there.

#include <QImage>
#include <QWidget>

#include <optional>
#include <span>
#include <vector>

namespace quavera {

class MeterPlot : public QWidget {
    Q_OBJECT
public:
    // How the axes run: 0 dBFS at the top, rangeDb below it at the bottom; frequency from 0
    // (linear) or lowestHz (logarithmic) to nyquistHz.
    struct Scale {
        double nyquistHz = 11025;
        bool logarithmic = true;
        double rangeDb = 96;
        bool operator==(const Scale&) const = default;
    };
    // The traces, each one level in dBFS a bin, bins binHz apart from 0 Hz; empty ones are
    // not drawn. The main trace is the average when there is one, else the live spectrum.
    struct Traces {
        double binHz = 0;
        std::vector<double> live;
        std::vector<double> average;
        std::vector<double> hold;
    };
    struct Point {
        double frequencyHz;
        double levelDb; // of the main trace at that frequency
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

    // What lies under the mouse, none while it is outside the grid.
    std::optional<Point> pointed() const { return pointed_; }
    // Widget coordinates of a frequency and a level, on the grid.
    QPointF placeOf(double frequencyHz, double levelDb) const;

    QSize sizeHint() const override { return {720, 380}; }
    QSize minimumSizeHint() const override { return {360, 200}; }

signals:
    // The crosshair moved, or left the grid.
    void pointedChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRectF grid() const;
    double xOf(double frequencyHz) const;
    double frequencyAt(double x) const;
    double yOf(double levelDb) const;
    double levelAt(double y) const;
    // The level of the main trace at a frequency: its nearest bin.
    std::optional<double> mainLevelAt(double frequencyHz) const;
    const std::vector<double>& mainTrace() const;
    void drawTrace(QPainter& painter, const std::vector<double>& levels, const QPen& pen) const;
    void paintBackground();
    void point(std::optional<QPointF> at);

    Scale scale_;
    Traces traces_;
    std::optional<Point> peak_;
    std::optional<Point> pointed_;
    std::optional<QPointF> mouse_;
    // The grid and its labels, drawn once for each size and scale.
    QImage background_;
};

} // namespace quavera
