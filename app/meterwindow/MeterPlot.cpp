#include "app/meterwindow/MeterPlot.h"

#include "app/meterwindow/MeterTexts.h"
#include "app/meterwindow/PlotColours.h"
#include "analysis/meter/Readouts.h"
#include "display/meter/LegendPlace.h"
#include "display/meter/PlotLayout.h"
#include "display/meter/TraceStroke.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QPolygonF>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace quavera {

namespace {

// Room for the frequency labels below the grid.
constexpr double kBottomMargin = 24;
// The legend's box in from the grid's edges.
constexpr int kLegendInset = 4;
// The columns restored together under the traces: where a trace moved is a quarter or so of
// the grid, and a band's rows are copied as one piece.
constexpr int kStrokeBand = 32;

} // namespace

namespace {

// A screen reader's account of the plot: a chart, named and described by the widget's
// accessible name and description.
QAccessibleInterface* chartAccount(const QString& className, QObject* object)
{
    if (className == QLatin1String("quavera::MeterPlot") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Chart);
    return nullptr;
}

} // namespace

MeterPlot::MeterPlot(QWidget* parent) : QWidget(parent)
{
    static const bool accountInstalled = [] {
        QAccessible::installFactory(chartAccount);
        return true;
    }();
    (void)accountInstalled;
    // Tab reaches it, so that a screen reader reads its description among the controls.
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    colours_ = plotColours(palette());
}

void MeterPlot::setScale(const Scale& scale)
{
    if (scale == scale_)
        return;
    scale_ = scale;
    background_ = {};
    point(mouse_);
    update();
}

void MeterPlot::setTraces(Traces traces)
{
    // The reference lies in the picture's ground, under the traces: another is drawn afresh.
    if (traces.reference != traces_.reference || traces.referenceBinHz != traces_.referenceBinHz)
        picture_ = {};
    traces_ = std::move(traces);
    // The legend names the lines drawn: redrawn with the background when they change.
    const bool average = !traces_.average.empty(), hold = !traces_.hold.empty();
    const bool reference = !traces_.reference.empty();
    if (average != legendShowsAverage_ || hold != legendShowsHold_ || reference != legendShowsReference_ ||
        traces_.channelNames != legendChannels_) {
        legendShowsAverage_ = average;
        legendShowsHold_ = hold;
        legendShowsReference_ = reference;
        legendChannels_ = traces_.channelNames;
        background_ = {};
    }
    point(mouse_);
    restroke();
}

void MeterPlot::setPeak(std::optional<Point> peak)
{
    const bool moved = peak.has_value() != peak_.has_value() ||
                       (peak && (peak->frequencyHz != peak_->frequencyHz || peak->levelDb != peak_->levelDb));
    if (!moved)
        return;
    // Within the grid, as its mark is drawn: the grid's rectangle then holds all that changes
    // in a refresh, and its paint stays one piece.
    update(peakMarkArea(peak_) & grid().toAlignedRect());
    peak_ = peak;
    update(peakMarkArea(peak_) & grid().toAlignedRect());
    placeLegend();
}

QRectF MeterPlot::grid() const
{
    const meter::PlotGrid g = meter::plotGrid(width(), height(), kBottomMargin);
    return QRectF(g.left, g.top, g.width, g.height);
}

meter::FrequencyAxis MeterPlot::frequencyAxis() const
{
    const QRectF g = grid();
    return meter::axisOver(scale_.logarithmic ? meter::FrequencyScale::Logarithmic : meter::FrequencyScale::Linear,
                           scale_.nyquistHz, scale_.span, g.left(), g.width());
}

meter::LevelAxis MeterPlot::levelAxis() const
{
    const QRectF g = grid();
    // A difference lies around 0 dB, whatever top the levels in dBFS are shown under.
    if (scale_.difference)
        return {scale_.rangeDb / 2, scale_.rangeDb, g.top(), g.height()};
    return {scale_.topDb, scale_.rangeDb, g.top(), g.height()};
}

QPointF MeterPlot::placeOf(double frequencyHz, double levelDb) const
{
    return {frequencyAxis().xOf(frequencyHz), levelAxis().clampedYOf(levelDb)};
}

const std::vector<double>& MeterPlot::mainTrace() const
{
    return traces_.average.empty() ? traces_.live : traces_.average;
}

void MeterPlot::paintBackground()
{
    const qreal ratio = devicePixelRatioF();
    // In the window system's own format (on X, premultiplied ARGB), so that each picture
    // copies it as it is instead of converting every pixel.
    background_ = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    background_.setDevicePixelRatio(ratio);
    const PlotColours& colours = colours_;
    background_.fill(colours.background);
    QPainter painter(&background_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const QRectF g = grid();
    const meter::FrequencyAxis frequency = frequencyAxis();
    const meter::LevelAxis level = levelAxis();

    // Lines on whole pixels, so that they stay one pixel wide and sharp.
    const auto sharp = [](double at) { return std::round(at) + 0.5; };
    for (const meter::Tick& tick : meter::levelTicks(level, 2.2 * metrics.height())) {
        const double y = sharp(tick.position);
        painter.setPen(QPen(colours.gridLine, 1));
        painter.drawLine(QPointF(g.left(), y), QPointF(g.right(), y));
        painter.setPen(colours.gridText);
        // A difference is signed either way from 0 dB.
        const QString label = (scale_.difference && tick.value > 0 ? QStringLiteral("+") : QString()) + tickLabelText(tick.label);
        painter.drawText(QRectF(0, y - metrics.height() / 2, g.left() - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    }
    // Frequency labels at least a wide label's width apart, none over the unit at the left;
    // a narrow span's labels ("1000.05") may be wider, and ask for lines further apart.
    double labelRoom = metrics.horizontalAdvance(QStringLiteral("22.05k")) + 8;
    std::vector<meter::Tick> frequencyTicks = meter::frequencyTicks(frequency, labelRoom);
    for (int widened = 0; widened < 3; ++widened) {
        double widest = 0;
        for (const meter::Tick& tick : frequencyTicks)
            widest = std::max(widest, metrics.horizontalAdvance(tickLabelText(tick.label)));
        if (widest + 8 <= labelRoom)
            break;
        labelRoom = widest + 8;
        frequencyTicks = meter::frequencyTicks(frequency, labelRoom);
    }
    double lastLabelRight = g.left() - 4;
    for (const meter::Tick& tick : frequencyTicks) {
        const double x = sharp(tick.position);
        painter.setPen(QPen(colours.gridLine, 1));
        painter.drawLine(QPointF(x, g.top()), QPointF(x, g.bottom()));
        if (tick.label.empty())
            continue;
        // "22.05k" in the locale's form, as the readouts write their numbers.
        const QString text = tickLabelText(tick.label);
        const double w = metrics.horizontalAdvance(text);
        const double left = std::min(x - w / 2, double(width()) - w - 1);
        if (left < lastLabelRight + 4)
            continue;
        lastLabelRight = left + w;
        painter.setPen(colours.gridText);
        painter.drawText(QPointF(left, g.bottom() + 4 + metrics.ascent()), text);
    }
    // The units: the level's up the left edge, the frequency's under the grid's left end.
    painter.setPen(colours.gridText);
    painter.drawText(QRectF(0, g.bottom() + 4, g.left() - 8, metrics.height()),
                     Qt::AlignRight | Qt::AlignTop, tr("Hz"));
    painter.save();
    painter.translate(2 + metrics.ascent(), g.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-g.height() / 2, -metrics.ascent(), g.height(), metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop, scale_.difference ? tr("dB") : tr("dBFS"));
    painter.restore();
    painter.setPen(QPen(colours.frame, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(sharp(g.left()), sharp(g.top()), std::round(g.width()) - 1, std::round(g.height()) - 1));

    // Which line is which, in the grid's top right corner.
    std::vector<std::pair<QString, QColor>> legend;
    if (scale_.difference) {
        legend.emplace_back(tr("live − reference"), channelColour(0));
        legend.emplace_back(tr("reference: 0 dB"), colours.reference);
    } else if (legendChannels_.empty()) {
        legend.emplace_back(legendShowsAverage_ ? tr("average") : tr("last block"),
                            legendShowsAverage_ ? colours.average : colours.live);
        if (legendShowsHold_)
            legend.emplace_back(tr("peak hold"), colours.hold);
    } else {
        const QString what = legendShowsAverage_ ? tr(", average") : QString();
        for (std::size_t c = 0; c < legendChannels_.size(); ++c)
            legend.emplace_back(QString::fromStdString(legendChannels_[c]) + what, channelColour(c));
        if (legendShowsHold_)
            legend.emplace_back(tr("peak hold: paler"), colours.heldOf(channelColour(0)));
    }
    if (legendShowsReference_ && !scale_.difference)
        legend.emplace_back(tr("reference"), colours.reference);
    // In the corner placeLegend chose, clear of the marks; its lines right-aligned in it.
    double widest = 0;
    for (const auto& entry : legend)
        widest = std::max(widest, metrics.horizontalAdvance(entry.first));
    legendExtent_ = {int(std::ceil(widest)) + 34, int(std::ceil(legend.size() * (metrics.height() + 2))) + 2};
    const meter::Box box = meter::legendBox(gridBox(), legendExtent_, legendCorner_, kLegendInset);
    double y = box.y + 2;
    legendArea_ = QRectF();
    for (const auto& [text, colour] : legend) {
        const double w = metrics.horizontalAdvance(text);
        const double right = box.right() - 4;
        legendArea_ |= QRectF(right - w - 30, y - 2, w + 34, metrics.height() + 4);
        // The reference's sample dashed, as its line is.
        painter.setPen(QPen(colour, 2, colour == colours.reference ? Qt::DashLine : Qt::SolidLine));
        painter.drawLine(QPointF(right - w - 26, y + metrics.height() / 2), QPointF(right - w - 8, y + metrics.height() / 2));
        painter.setPen(colours.gridText);
        painter.drawText(QPointF(right - w, y + metrics.ascent()), text);
        y += metrics.height() + 2;
    }
}

std::vector<meter::TracePoint> MeterPlot::tracePoints(const std::vector<double>& powers, std::span<const double> placing,
                                                      double binHz, meter::TraceLayout& layout) const
{
    if (powers.empty() || binHz <= 0)
        return {};
    const meter::FrequencyAxis frequency = frequencyAxis();
    if (!layout.fits(powers.size(), binHz, frequency))
        layout = meter::TraceLayout(powers.size(), binHz, frequency);
    return layout.points(powers, placing.empty() ? std::span<const double>(powers) : placing, levelAxis());
}

std::vector<MeterPlot::Stroke> MeterPlot::strokes()
{
    const qreal ratio = devicePixelRatioF();
    std::vector<Stroke> strokes;
    const auto add = [&](const std::vector<double>& powers, const QColor& colour, std::span<const double> placing = {}) {
        std::vector<meter::TracePoint> points = tracePoints(powers, placing, traces_.binHz, layout_);
        if (points.size() < 2)
            return;
        for (meter::TracePoint& p : points)
            p = {p.x * ratio, p.y * ratio};
        strokes.push_back({std::move(points), colour});
    };
    // Under the main trace, in the order they were always drawn: the holds, the other channels.
    const bool channels = !traces_.channelNames.empty();
    add(traces_.hold, channels ? colours_.heldOf(channelColour(0)) : colours_.hold);
    for (std::size_t c = 0; c < traces_.otherChannels.size(); ++c)
        add(traces_.otherChannels[c].hold, colours_.heldOf(channelColour(c + 1)));
    for (std::size_t c = 0; c < traces_.otherChannels.size(); ++c)
        add(traces_.otherChannels[c].main, channelColour(c + 1));
    add(mainTrace(), channelColour(0), traces_.placing);
    return strokes;
}

meter::Box MeterPlot::gridPixels() const
{
    const qreal ratio = devicePixelRatioF();
    const QRect g = QRectF(grid().topLeft() * ratio, grid().size() * ratio).toAlignedRect();
    return {g.x(), g.y(), g.width(), g.height()};
}

namespace {

meter::PixelRows pixelRows(QImage& picture)
{
    return {reinterpret_cast<std::uint32_t*>(picture.bits()), picture.width(), picture.height(),
            static_cast<int>(picture.bytesPerLine() / 4)};
}

} // namespace

void MeterPlot::strokeInto(QImage& picture, const std::vector<Stroke>& strokes) const
{
    for (const Stroke& stroke : strokes)
        meter::strokePolyline(pixelRows(picture), stroke.points, qPremultiply(stroke.colour.rgba()), gridPixels());
}

bool MeterPlot::pictureFits() const
{
    return !background_.isNull() && !picture_.isNull() && background_.size() == size() * devicePixelRatioF() &&
           picture_.size() == background_.size();
}

void MeterPlot::makePicture()
{
    if (background_.isNull() || background_.size() != size() * devicePixelRatioF())
        paintBackground();
    // Opaque, in the one format every backing store copies as it is (X's and Wayland's
    // premultiplied ARGB takes it unconverted, and the offscreen RGB32 is the same).
    ground_ = background_.convertToFormat(QImage::Format_RGB32);
    {
        QPainter painter(&ground_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(grid());
        drawReference(painter);
    }
    // Plain pixels from here: a paint copies them as they are, at any scale.
    ground_.setDevicePixelRatio(1);
    picture_ = ground_.copy();
    const std::vector<Stroke> now = strokes();
    strokeInto(picture_, now);
    stroked_ = meter::StrokeCover(gridPixels(), kStrokeBand);
    for (const Stroke& stroke : now)
        stroked_.add(stroke.points);
}

void MeterPlot::restroke()
{
    // Unseen or laid out anew, the next paint makes the picture afresh.
    if (!isVisible() || !pictureFits()) {
        picture_ = {};
        update();
        return;
    }
    // Back to the ground where the last traces or the new ones lie (no pixel of theirs lies
    // outside), and the new ones over it.
    const std::vector<Stroke> now = strokes();
    meter::StrokeCover cover(gridPixels(), kStrokeBand);
    for (const Stroke& stroke : now)
        cover.add(stroke.points);
    meter::StrokeCover restored = stroked_;
    restored.add(cover);
    const meter::PixelRows rows = pixelRows(picture_);
    const auto* ground = reinterpret_cast<const std::uint32_t*>(ground_.constBits());
    const qsizetype groundStride = ground_.bytesPerLine() / 4;
    for (const meter::Box& b : restored.boxes())
        for (int y = b.y; y < b.bottom(); ++y)
            std::copy_n(ground + y * groundStride + b.x, b.width, rows.pixels + qsizetype(y) * rows.stride + b.x);
    strokeInto(picture_, now);
    stroked_ = std::move(cover);
    // The grid as one rectangle: a paint copies it in one piece, where the bands' outline
    // would have it copied span by span.
    update(grid().toAlignedRect());
}

// The reference, dashed so that it is told from the live trace by more than its colour; in
// the difference it is the 0 dB line.
void MeterPlot::drawReference(QPainter& painter)
{
    QPen pen(colours_.reference, 1, Qt::DashLine);
    pen.setCosmetic(true);
    if (scale_.difference) {
        const QRectF g = grid();
        const double y = levelAxis().yOf(0);
        painter.setPen(pen);
        painter.drawLine(QPointF(g.left(), y), QPointF(g.right(), y));
        return;
    }
    const std::vector<meter::TracePoint> points =
        tracePoints(traces_.reference, traces_.reference, traces_.referenceBinHz, referenceLayout_);
    QPolygonF line;
    line.reserve(qsizetype(points.size()));
    for (const meter::TracePoint& p : points)
        line.append(QPointF(p.x, p.y));
    painter.setPen(pen);
    painter.drawPolyline(line);
}

QColor MeterPlot::channelColour(std::size_t channel) const
{
    const PlotColours& colours = colours_;
    if (traces_.channelNames.empty() && channel == 0)
        return traces_.average.empty() ? colours.live : colours.average;
    return colours.channels[channel % colours.channels.size()];
}

void MeterPlot::setMarks(std::vector<Mark> marks)
{
    marks_ = std::move(marks);
    placeLegend();
    update();
}

meter::Box MeterPlot::gridBox() const
{
    const QRect g = grid().toAlignedRect();
    return {g.x(), g.y(), g.width(), g.height()};
}

void MeterPlot::placeLegend()
{
    // The harmonics' marks with their numbers, and the strongest peak's, as paintEvent draws
    // them. One off the grid is not seen there (a peak at 0 Hz lies at minus infinity on a
    // logarithmic axis; a zoomed span leaves others out) and the legend need not give way.
    std::vector<meter::Box> marks;
    const QRectF g = grid();
    const auto addBox = [&](double frequencyHz, double levelDb, int dx, int dy, int w, int h) {
        const QPointF top = placeOf(frequencyHz, levelDb);
        if (std::isfinite(top.x()) && top.x() >= g.left() - w && top.x() <= g.right() + w)
            marks.push_back({int(top.x()) - dx, int(top.y()) - dy, w, h});
    };
    for (const Mark& mark : marks_)
        addBox(mark.frequencyHz, mark.levelDb, 12, 24, 24, 24);
    if (peak_)
        addBox(peak_->frequencyHz, peak_->levelDb, 5, 11, 10, 11);
    const meter::Corner corner = meter::legendCorner(gridBox(), legendExtent_, kLegendInset, marks, legendCorner_);
    if (corner != legendCorner_) {
        legendCorner_ = corner;
        background_ = {};
        update();
    }
}

QRect MeterPlot::peakMarkArea(const std::optional<Point>& peak) const
{
    if (!peak || scale_.difference)
        return {};
    // The mark's triangle above the peak, with its antialiased edge.
    const QPointF top = placeOf(peak->frequencyHz, peak->levelDb);
    if (!std::isfinite(top.x()) || std::abs(top.x()) > 1e6)
        return {};
    return QRectF(top.x() - 7, top.y() - 13, 14, 13).toAlignedRect();
}

void MeterPlot::paintEvent(QPaintEvent* event)
{
    if (!pictureFits())
        makePicture();
    QPainter painter(this);
    {
        // The picture's pixels as they are, a rectangle at a time: copied, not blended.
        const qreal ratio = devicePixelRatioF();
        painter.save();
        painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
        for (const QRect& r : event->region()) {
            const QRect pixels = QRectF(r.topLeft() * ratio, r.size() * ratio).toAlignedRect();
            painter.setClipRect(pixels);
            painter.drawImage(pixels.topLeft(), picture_, pixels);
        }
        painter.restore();
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(grid());
    const PlotColours& colours = colours_;
    // A difference crosses the legend's corner as often as not: the legend stays over it.
    if (scale_.difference && !legendArea_.isEmpty()) {
        const qreal ratio = background_.devicePixelRatio();
        painter.drawImage(legendArea_, background_,
                          QRectF(legendArea_.topLeft() * ratio, legendArea_.size() * ratio));
    }
    if (peak_ && !scale_.difference) {
        const QPointF top = placeOf(peak_->frequencyHz, peak_->levelDb);
        QPainterPath mark;
        mark.moveTo(top + QPointF(0, -2));
        mark.lineTo(top + QPointF(-5, -11));
        mark.lineTo(top + QPointF(5, -11));
        mark.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.peakMark);
        painter.drawPath(mark);
    }
    painter.setBrush(Qt::NoBrush);
    const std::vector<Mark> noMarks;
    for (const Mark& mark : scale_.difference ? noMarks : marks_) {
        const QPointF top = placeOf(mark.frequencyHz, mark.levelDb);
        QPen pen(colours.peakMark, 1.2);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.drawPolygon(QPolygonF({top + QPointF(0, -2), top + QPointF(-4, -9), top + QPointF(4, -9)}));
        painter.drawText(QRectF(top.x() - 12, top.y() - 24, 24, 14), Qt::AlignCenter, QString::number(mark.order));
    }
    if (pointed_) {
        const QRectF g = grid();
        const QPointF at = placeOf(pointed_->frequencyHz, pointed_->levelDb);
        QPen dashed(colours.crosshair, 1, Qt::DashLine);
        dashed.setCosmetic(true);
        painter.setPen(dashed);
        painter.drawLine(QPointF(at.x(), g.top()), QPointF(at.x(), g.bottom()));
        painter.drawLine(QPointF(g.left(), at.y()), QPointF(g.right(), at.y()));
    }
    // Reached by Tab: a dotted frame says so.
    if (hasFocus()) {
        painter.setClipping(false);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void MeterPlot::resizeEvent(QResizeEvent*)
{
    background_ = {};
    point(mouse_);
}

void MeterPlot::showEvent(QShowEvent* event)
{
    // Traces that came while it was hidden are not in the picture.
    picture_ = {};
    QWidget::showEvent(event);
}

void MeterPlot::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        colours_ = plotColours(palette());
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        background_ = {};
        update();
    }
    QWidget::changeEvent(event);
}

void MeterPlot::point(std::optional<QPointF> at)
{
    mouse_ = at;
    std::optional<Point> now;
    const std::vector<double>& trace = mainTrace();
    if (at && grid().contains(*at) && !trace.empty() && traces_.binHz > 0) {
        const meter::FrequencyAxis frequency = frequencyAxis();
        const double hz = frequency.frequencyAt(at->x());
        const std::span<const double> placing = traces_.placing.empty() ? std::span<const double>(trace) : traces_.placing;
        now = Point{hz, meter::levelAtFrequency(trace, placing, traces_.binHz, hz, frequency), 0};
        // Of several channels, the trace nearest the mouse at that frequency.
        const auto distance = [&](double level) { return std::abs(placeOf(hz, level).y() - at->y()); };
        for (std::size_t c = 0; c < traces_.otherChannels.size(); ++c) {
            const std::vector<double>& other = traces_.otherChannels[c].main;
            if (other.empty())
                continue;
            const double level = meter::levelAtFrequency(other, traces_.binHz, hz, frequency);
            if (distance(level) < distance(now->levelDb))
                now = Point{hz, level, static_cast<int>(c) + 1};
        }
        if (const std::optional<Point> snapped = snap_ ? snap_(now->channel, at->x()) : std::nullopt)
            now = *snapped;
    }
    const bool changed = now.has_value() != pointed_.has_value() ||
                         (now && (now->frequencyHz != pointed_->frequencyHz || now->levelDb != pointed_->levelDb ||
                                  now->channel != pointed_->channel));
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
