/*
 * Draws the spectrum plot in two layers: a cached image holding the grid and its labels, and over
 * it the traces, the peak mark and the crosshair, painted afresh at each paint event. xOf and yOf
 * turn frequencies and levels into widget coordinates and frequencyAt turns a mouse position back,
 * all through grid(), so that drawing and pointing agree. A setter stores its data and asks for a
 * repaint; a new scale also empties background_, which paintEvent then rebuilds. New traces, a new
 * scale and mouse events pass through point(), which keeps pointed_ in step and emits
 * pointedChanged().
 */
#include "app/MeterPlot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quavera {

namespace {

// Room for the level labels on the left, the frequency labels below.
constexpr double kLeftMargin = 64;
constexpr double kRightMargin = 14;
constexpr double kTopMargin = 10;
constexpr double kBottomMargin = 24;
// A logarithmic axis starts here: the lowest frequency a listener hears.
constexpr double kLowestLogHz = 20;

const QColor kBackground(252, 252, 250);
const QColor kGridLine(218, 218, 214);
const QColor kGridText(70, 70, 70);
const QColor kLiveColour(31, 119, 180);
const QColor kAverageColour(20, 20, 20);
const QColor kHoldColour(214, 39, 40);

} // namespace

MeterPlot::MeterPlot(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and the crosshair would
    // not follow a free mouse.
    setMouseTracking(true);
    // Qt no longer erases the widget before painting, so paintEvent has to cover all of it; the
    // background image does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void MeterPlot::setScale(const Scale& scale)
{
    if (scale == scale_)
        return;
    scale_ = scale;
    background_ = {};
    // The mouse may not have moved, but another frequency now lies under it.
    point(mouse_);
    update();
}

void MeterPlot::setTraces(Traces traces)
{
    traces_ = std::move(traces);
    // The level under a resting mouse changes with the traces, so pointedChanged() can come
    // without any mouse move.
    point(mouse_);
    update();
}

void MeterPlot::setPeak(std::optional<Point> peak)
{
    peak_ = peak;
    update();
}

QRectF MeterPlot::grid() const
{
    // At least one pixel each way: frequencyAt() and levelAt() divide by these sizes, which a tiny
    // widget would make zero or negative.
    return QRectF(kLeftMargin, kTopMargin, std::max(1.0, width() - kLeftMargin - kRightMargin),
                  std::max(1.0, height() - kTopMargin - kBottomMargin));
}

double MeterPlot::xOf(double frequencyHz) const
{
    const QRectF g = grid();
    double fraction;
    if (scale_.logarithmic) {
        // Equal ratios take equal widths. With nyquistHz 11025, 1000 Hz gives log(50) /
        // log(551.25), about 0.62 of the width. Frequencies below 20 Hz, 0 included, land on the
        // left edge instead of reaching log(0). nyquistHz has to be above 20 here.
        fraction = std::log(std::max(frequencyHz, kLowestLogHz) / kLowestLogHz) /
                   std::log(scale_.nyquistHz / kLowestLogHz);
    } else {
        fraction = frequencyHz / scale_.nyquistHz;
    }
    return g.left() + fraction * g.width();
}

// The inverse of xOf() inside the grid: with nyquistHz 11025 the middle of a logarithmic axis is
// 20 * sqrt(551.25), about 470 Hz, and of a linear one 5512.5 Hz.
double MeterPlot::frequencyAt(double x) const
{
    const QRectF g = grid();
    const double fraction = (x - g.left()) / g.width();
    if (scale_.logarithmic)
        return kLowestLogHz * std::pow(scale_.nyquistHz / kLowestLogHz, fraction);
    return fraction * scale_.nyquistHz;
}

double MeterPlot::yOf(double levelDb) const
{
    const QRectF g = grid();
    // Levels outside the range stick to the grid's edges: above 0 dBFS to the top, below -rangeDb,
    // minus infinity included, to the bottom. With rangeDb 96, -24 dB lies a quarter of the way
    // down.
    const double fraction = std::clamp(-levelDb / scale_.rangeDb, 0.0, 1.0);
    return g.top() + fraction * g.height();
}

double MeterPlot::levelAt(double y) const
{
    const QRectF g = grid();
    return -(y - g.top()) / g.height() * scale_.rangeDb;
}

QPointF MeterPlot::placeOf(double frequencyHz, double levelDb) const
{
    return {xOf(frequencyHz), yOf(levelDb)};
}

const std::vector<double>& MeterPlot::mainTrace() const
{
    return traces_.average.empty() ? traces_.live : traces_.average;
}

std::optional<double> MeterPlot::mainLevelAt(double frequencyHz) const
{
    const std::vector<double>& levels = mainTrace();
    if (levels.empty() || traces_.binHz <= 0)
        return std::nullopt;
    // With bins 43.07 Hz apart, 1000 Hz is 23.2 bins and reads bin 23. The clamp keeps a frequency
    // beyond the last bin inside the vector; it needs the check for an empty trace above.
    const auto bin = static_cast<std::size_t>(
        std::clamp(std::lround(frequencyHz / traces_.binHz), 0L, long(levels.size()) - 1));
    return levels[bin];
}

void MeterPlot::paintBackground()
{
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels, while its ratio lets the painter below work in widget
    // coordinates, the same ones grid() uses.
    background_ = QImage(size() * ratio, QImage::Format_RGB32);
    background_.setDevicePixelRatio(ratio);
    background_.fill(kBackground);
    QPainter painter(&background_);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF g = grid();
    painter.setPen(QPen(kGridLine, 1));
    painter.setFont(font());
    const QFontMetricsF metrics(font());

    // Levels: a line every 6 dB for the narrow range, every 12 dB for the wider ones.
    const double stepDb = scale_.rangeDb <= 48 ? 6 : 12;
    // The small slack keeps the bottom line when rounding puts the last level a hair below
    // -rangeDb.
    for (double level = 0; level >= -scale_.rangeDb - 1e-9; level -= stepDb) {
        // The half pixel centres a one-pixel line on a pixel row; on a whole coordinate
        // antialiasing would smear it over two.
        const double y = std::round(yOf(level)) + 0.5;
        painter.setPen(QPen(kGridLine, 1));
        painter.drawLine(QPointF(g.left(), y), QPointF(g.right(), y));
        painter.setPen(kGridText);
        const QString text = QString::number(level, 'f', 0).replace(QLatin1Char('-'), QChar(0x2212));
        painter.drawText(QRectF(0, y - metrics.height() / 2, g.left() - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, text);
    }

    // Frequencies.
    std::vector<std::pair<double, bool>> lines; // frequency, labelled
    if (scale_.logarithmic) {
        // Lines stand at 1 to 9 times each power of ten, labels at 1, 2 and 5 times. Decades start
        // at 10 so that 20 to 90 Hz get their lines; 10 Hz itself fails the test below.
        for (double decade = 10; decade <= scale_.nyquistHz; decade *= 10)
            for (int m = 1; m <= 9; ++m) {
                const double f = decade * m;
                if (f >= kLowestLogHz && f <= scale_.nyquistHz)
                    lines.emplace_back(f, m == 1 || m == 2 || m == 5);
            }
    } else {
        // Picks a round step that splits the axis into at most about eight parts. For 11025 Hz,
        // rough is 1378 and magnitude 1000; factor 1 is too small, 2 fits, so lines stand every
        // 2000 Hz. Factor 10 catches what 5 leaves.
        const double rough = scale_.nyquistHz / 8;
        const double magnitude = std::pow(10, std::floor(std::log10(rough)));
        double step = magnitude;
        for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0})
            if (magnitude * factor >= rough) {
                step = magnitude * factor;
                break;
            }
        for (double f = 0; f <= scale_.nyquistHz + 1e-9; f += step)
            lines.emplace_back(f, true);
    }
    // Right end of the last label drawn. This start makes the test below drop a label that would
    // begin left of the grid, where "Hz" goes. Later labels need a gap of 4 pixels; a dropped
    // label still has its line.
    double lastLabelRight = g.left() - 4;
    for (const auto& [f, labelled] : lines) {
        const double x = std::round(xOf(f)) + 0.5;
        painter.setPen(QPen(kGridLine, 1));
        painter.drawLine(QPointF(x, g.top()), QPointF(x, g.bottom()));
        if (!labelled)
            continue;
        const QString text = f >= 1000 ? QString::number(f / 1000, 'g', 3) + 'k' : QString::number(f, 'g', 4);
        const double w = metrics.horizontalAdvance(text);
        const double left = std::min(x - w / 2, double(width()) - w - 1);
        if (left < lastLabelRight + 4)
            continue;
        lastLabelRight = left + w;
        painter.setPen(kGridText);
        painter.drawText(QPointF(left, g.bottom() + 4 + metrics.ascent()), text);
    }
    // The units: the level's up the left edge, the frequency's under the grid's left end.
    painter.setPen(kGridText);
    painter.drawText(QRectF(0, g.bottom() + 4, g.left() - 8, metrics.height()),
                     Qt::AlignRight | Qt::AlignTop, QStringLiteral("Hz"));
    painter.save();
    // After the turn, x runs up the widget from the middle of the grid's height, so a rectangle
    // from -height / 2 spans the grid and centres the text on it.
    painter.translate(2 + metrics.ascent(), g.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-g.height() / 2, -metrics.ascent(), g.height(), metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("dBFS"));
    painter.restore();
    painter.setPen(QPen(kGridText, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(g.adjusted(0.5, 0.5, -0.5, -0.5));
}

void MeterPlot::drawTrace(QPainter& painter, const std::vector<double>& levels, const QPen& pen) const
{
    if (levels.empty() || traces_.binHz <= 0)
        return;
    // One point for each pixel column at most: the highest level among the bins that fall
    // into it, so no peak is lost to the width of the window.
    QPolygonF points;
    points.reserve(std::min<int>(int(levels.size()), 2 * width()));
    // Bin 0 is 0 Hz, which has no place on a logarithmic axis. Other bins below 20 Hz are skipped
    // in the loop, as xOf() would pile them up on the left edge.
    const std::size_t first = scale_.logarithmic ? 1 : 0;
    double column = -1e9;
    for (std::size_t bin = first; bin < levels.size(); ++bin) {
        const double f = double(bin) * traces_.binHz;
        if (scale_.logarithmic && f < kLowestLogHz)
            continue;
        const double x = xOf(f);
        const double y = yOf(levels[bin]);
        // y grows downwards, so the smaller y is the higher level. The point keeps the x of the
        // first bin in its column. With 4096 bins on a linear grid 642 pixels wide, about six bins
        // share a column.
        if (std::floor(x) == column && !points.isEmpty()) {
            points.back().setY(std::min(points.back().y(), y));
        } else {
            points.append(QPointF(x, y));
            column = std::floor(x);
        }
    }
    // A cosmetic pen: Qt draws its antialiased lines without stroking them into outlines
    // first, several times faster.
    QPen cosmetic = pen;
    cosmetic.setCosmetic(true);
    painter.setPen(cosmetic);
    painter.drawPolyline(points);
}

void MeterPlot::paintEvent(QPaintEvent*)
{
    // Rebuilt after a setter or event emptied it, and also when the screen's pixel ratio changed
    // without a resize; hence the comparison in device pixels.
    if (background_.isNull() || background_.size() != size() * devicePixelRatioF())
        paintBackground();
    QPainter painter(this);
    painter.drawImage(0, 0, background_);
    painter.setRenderHint(QPainter::Antialiasing);
    // Holds for everything drawn below, so a mark for a peak near 0 dBFS is cut off at the grid's
    // top.
    painter.setClipRect(grid());
    const bool averaged = !traces_.average.empty();
    // Later traces cover earlier ones: the average ends on top, and the live trace turns paler
    // beside it.
    drawTrace(painter, traces_.hold, QPen(kHoldColour, 1));
    drawTrace(painter, traces_.live, QPen(averaged ? kLiveColour.lighter(160) : kLiveColour, 1));
    drawTrace(painter, traces_.average, QPen(kAverageColour, 1));
    if (peak_) {
        const QPointF top = placeOf(peak_->frequencyHz, peak_->levelDb);
        QPainterPath mark;
        // The triangle's tip rests on the peak and its body stands above, leaving the trace
        // visible.
        mark.moveTo(top);
        mark.lineTo(top + QPointF(-5, -9));
        mark.lineTo(top + QPointF(5, -9));
        mark.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(230, 140, 0));
        painter.drawPath(mark);
    }
    if (mouse_ && pointed_) {
        const QRectF g = grid();
        const QPointF at = placeOf(pointed_->frequencyHz, pointed_->levelDb);
        painter.setPen(QPen(QColor(90, 90, 90), 1, Qt::DashLine));
        painter.drawLine(QPointF(at.x(), g.top()), QPointF(at.x(), g.bottom()));
        painter.drawLine(QPointF(g.left(), at.y()), QPointF(g.right(), at.y()));
    }
}

void MeterPlot::resizeEvent(QResizeEvent*)
{
    background_ = {};
}

void MeterPlot::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        background_ = {};
    QWidget::changeEvent(event);
}

void MeterPlot::point(std::optional<QPointF> at)
{
    // Remembered even outside the grid, so that setScale() and setTraces() can look the same place
    // up again.
    mouse_ = at;
    std::optional<Point> now;
    if (at && grid().contains(*at)) {
        const double f = frequencyAt(at->x());
        if (const std::optional<double> level = mainLevelAt(f))
            now = Point{f, *level};
    }
    const bool changed = now.has_value() != pointed_.has_value() ||
                         (now && (now->frequencyHz != pointed_->frequencyHz || now->levelDb != pointed_->levelDb));
    // Stored before the signal, so that a slot calling pointed() reads the new value.
    pointed_ = now;
    if (changed) {
        update();
        emit pointedChanged();
    }
}

void MeterPlot::mouseMoveEvent(QMouseEvent* event)
{
    point(event->position());
}

void MeterPlot::leaveEvent(QEvent*)
{
    point(std::nullopt);
}

} // namespace quavera
