/*
 * Draws a scrolling history of spectrum frames, newest at the top, with its controls. The view
 * feeds sample blocks to the analysis; when the count of analysed frames changes, the pacer calls
 * refresh(), and the picture adds the new frames to a ring image, one row of device pixels a
 * frame, so that older rows need no repainting. The ring reaches the screen through native windows
 * of the picture's own or through paintEvent(), and both bring it up to date first. A new size,
 * look or analysis marks the ring stale and drops the background, and both are then made afresh.
 */
#include "app/meterwindow/SpectrogramView.h"

#include "base/file/ReplaceFile.h"
#include "app/meterwindow/MeterTexts.h"
#include "app/meterwindow/PictureWindow.h"
#include "app/meterwindow/PlotColours.h"
#include "app/meterwindow/RefreshPacer.h"
#include "analysis/meter/MeterRules.h"
#include "analysis/meter/Readouts.h"
#include "display/meter/PlotLayout.h"
#include "display/meter/SpectrogramCsv.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace quavera {

namespace {

// Below the grid (the margins around it are the spectrum view's, PlotLayout.h): the frequency
// labels and the colour legend.
constexpr double kLegendBar = 10;
constexpr auto kReadoutInterval = std::chrono::milliseconds(300);
constexpr auto kBarInterval = std::chrono::milliseconds(500);
// Qt hands a copy of more pixels than about 32768 to its thread pool, whose wake-ups cost
// more than the copy itself: the pictures are copied in bands of fewer.
constexpr int kBandPixels = 16384;

const QRgb kNoFrame = qRgb(96, 96, 96); // rows the history has no frame for yet

double bottomMargin(const QFontMetricsF& metrics)
{
    // Frequency labels, a gap, the legend's bar and its labels.
    return 4 + metrics.height() + 8 + kLegendBar + 3 + metrics.height() + 4;
}

// Gives the centre of a pixel, where a line one pixel wide fills that pixel instead of half of
// two: 12.3 becomes 12.5.
double sharp(double at)
{
    return std::round(at) + 0.5;
}

// The part `source` of image (device pixels) to the widget at `at` (widget pixels), in bands.
void drawInBands(QPainter& painter, const QImage& image, QRect source, QPointF at, qreal ratio)
{
    // A band is as many whole rows as fit into kBandPixels, and at least one. A source 1000 pixels
    // wide gets bands of 16 rows, so 40 rows are drawn as 16, 16 and 8.
    const int band = std::max(1, kBandPixels / std::max(1, source.width()));
    for (int row = 0; row < source.height(); row += band) {
        const int count = std::min(band, source.height() - row);
        painter.drawImage(QRectF(at.x(), at.y() + row / ratio, source.width() / ratio, count / ratio), image,
                          QRectF(source.x(), source.y() + row, source.width(), count));
    }
}

} // namespace

SpectrogramPicture::SpectrogramPicture(const meter::Spectrogram& spectrogram, QWidget* parent)
    : QWidget(parent), spectrogram_(spectrogram)
{
    // Moves are needed without a button held, since the cross and the readout follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt then does not fill the ground before a paint, so paintEvent() has to cover all it is
    // asked for: the margins from the background, the grid from the ring.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    colours_ = meter::codeColours(look_.map, look_.colours);
}

QRectF SpectrogramPicture::grid() const
{
    const double bottom = bottomMargin(QFontMetricsF(font()));
    const meter::PlotGrid g = meter::plotGrid(width(), height(), bottom);
    return QRectF(g.left, g.top, g.width, g.height);
}

QSize SpectrogramPicture::gridPixels() const
{
    const QRectF g = grid();
    const qreal ratio = devicePixelRatioF();
    // Rounded to whole device pixels and at least 1 each way, so that the ring and the columns are
    // not made empty in a tiny widget. A grid of 300.4 by 200 at a ratio of 1.5 gives 451 by 300.
    return {std::max(1, int(std::lround(g.width() * ratio))), std::max(1, int(std::lround(g.height() * ratio)))};
}

int SpectrogramPicture::rows() const
{
    return gridPixels().height();
}

// What changes with each frame: the picture and the time labels beside it.
QRect SpectrogramPicture::movingArea() const
{
    const QRectF g = grid();
    // Half a text height more at the top and the bottom, because a label centred on a tick at the
    // grid's edge reaches beyond it.
    const double half = QFontMetricsF(font()).height() / 2 + 1;
    return QRectF(0, g.top() - half, g.right() + 1, g.height() + 2 * half).toAlignedRect();
}

meter::FrequencyAxis SpectrogramPicture::frequencyAxis() const
{
    // This axis is in widget coordinates, for the labels and the pointer. fitRing() makes the same
    // one in device pixels, starting at 0, for the ring's columns. The two must agree in scale,
    // top frequency and span, or the readout would name another frequency than that of the column
    // under the mouse.
    const QRectF g = grid();
    return meter::axisOver(look_.logarithmic ? meter::FrequencyScale::Logarithmic : meter::FrequencyScale::Linear,
                           spectrogram_.timing().sampleRateHz / 2, look_.span, g.left(), g.width());
}

void SpectrogramPicture::setLook(const Look& look)
{
    if (look == look_)
        return;
    look_ = look;
    colours_ = meter::codeColours(look_.map, look_.colours);
    ringStale_ = true;
    background_ = {};
    // The mouse has not moved, but the frequency under it may have, so its reading is worked out
    // again.
    point(mouse_);
    repaintAll();
}

SpectrogramPicture::~SpectrogramPicture()
{
    // The windows' callbacks use the ring and the label image, so the windows go here, before
    // those members are destroyed. Either pointer may be null, which delete allows.
    delete window_.data();
    delete labelsWindow_.data();
}

void SpectrogramPicture::repaintAll()
{
    // Asked for even when the native windows show the picture, because the frequency labels and
    // the legend are drawn by the widget itself.
    update();
    if (windowsShown())
        presentAll();
}

bool SpectrogramPicture::windowsShown() const
{
    return window_ && labelsWindow_ && window_->isVisible();
}

QRect SpectrogramPicture::labelStrip() const
{
    // Left of the grid's frame, as high as the labels reach.
    const QRect moving = movingArea();
    // Stops one pixel short of the grid, where the frame's line runs, and is at least one pixel
    // wide so that the label image cannot be empty.
    return QRect(moving.left(), moving.top(), std::max(1, int(grid().left()) - 1), moving.height());
}

void SpectrogramPicture::drawLabelStrip(QPainter& painter)
{
    // Made on demand: the background is null after a change of size, look or font, and a new pixel
    // ratio shows as a size in device pixels that no longer matches.
    if (background_.isNull() || background_.size() != size() * devicePixelRatioF())
        paintBackground();
    const QRect strip = labelStrip();
    const qreal ratio = devicePixelRatioF();
    drawInBands(painter, background_, QRect(strip.topLeft() * ratio, strip.size() * ratio), strip.topLeft(), ratio);
    painter.setClipRect(strip);
    drawTimeLabels(painter);
}

void SpectrogramPicture::presentLabels()
{
    const QRect strip = labelStrip();
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = strip.size() * ratio;
    if (labelsImage_.size() != pixels)
        labelsImage_ = QImage(pixels, QImage::Format_RGB32);
    labelsImage_.setDevicePixelRatio(ratio);
    {
        QPainter painter(&labelsImage_);
        // Moves the strip's top left corner to the image's origin, so that drawLabelStrip() can
        // work in the widget's coordinates here as well.
        painter.translate(-strip.topLeft());
        drawLabelStrip(painter);
    }
    // The painter's block has closed by now, so nothing is still drawing into the image when it is
    // handed over.
    labelsWindow_->presenter().show(labelsImage_, 0, labelsImage_.height(), std::nullopt);
}

void SpectrogramPicture::presentAll()
{
    bringRingUpToDate();
    presentRing();
    presentLabels();
    emit pictureShown();
}

void SpectrogramPicture::bringRingUpToDate()
{
    // A stale ring is painted whole; otherwise only the frames since ringEnd_ are added. fitRing()
    // has to come first, because both ways write through the image and the columns it sets up.
    if (!fitRing() || ringStale_)
        paintRing();
    else
        advanceRing();
}

void SpectrogramPicture::presentRing()
{
    std::optional<QPoint> cross;
    if (mouse_ && pointed_) {
        const QPointF at = (*mouse_ - grid().topLeft()) * devicePixelRatioF();
        // In device pixels from the grid's corner, rounded down to the pixel that holds the
        // pointer: at a ratio of 2, 10.7 into the grid is pixel 21.
        cross = QPoint(int(std::floor(at.x())), int(std::floor(at.y())));
    }
    window_->presenter().show(ring_, ringTop_, rowsWritten_, cross);
    // The count runs from one showing to the next. paintEvent() may add rows to the ring without
    // clearing it, so the next showing still tells the presenter of those rows.
    rowsWritten_ = 0;
}

void SpectrogramPicture::framesChanged(bool restarted)
{
    if (restarted) {
        ringStale_ = true;
        background_ = {}; // the frequency axis may have changed with the rate
        repaintAll();
        return;
    }
    if (windowsShown()) {
        // The server moves the picture and takes the new rows, and the labels beside it.
        presentAll();
        return;
    }
    // Painted whole: moving the rows on screen through Qt instead (QWidget::scroll) cost more
    // on X, where Qt's backing store moves them in its own memory, in its thread pool, and
    // sends the whole picture to the server all the same (docs/performance.md).
    update(movingArea());
}

QRect SpectrogramPicture::pictureRect() const
{
    const QRectF g = grid();
    // Measured from the ring's device pixels, as the grid itself may end on a fraction of one;
    // toAlignedRect() then rounds outwards to whole widget pixels.
    return QRectF(g.topLeft(), QSizeF(gridPixels()) / devicePixelRatioF()).toAlignedRect();
}

void SpectrogramPicture::paintBackground()
{
    const qreal ratio = devicePixelRatioF();
    // Opaque, as the window is: each picture copies its margins as they are, no blending.
    background_ = QImage(size() * ratio, QImage::Format_RGB32);
    background_.setDevicePixelRatio(ratio);
    // The spectrum view's colours, which follow the palette.
    const PlotColours& colours = plotColours();
    background_.fill(colours.background);
    QPainter painter(&background_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const QRectF g = grid();

    // Frequency labels under the picture, on the spectrum view's ticks.
    const meter::FrequencyAxis frequency = frequencyAxis();
    const double labelRoom = metrics.horizontalAdvance(QStringLiteral("22.05k")) + 8;
    // Starting 4 to the left of the grid cancels the gap asked for below, so the first label may
    // begin right at the grid's edge but not further left, where the unit stands.
    double lastLabelRight = g.left() - 4;
    for (const meter::Tick& tick : meter::frequencyTicks(frequency, labelRoom)) {
        const double x = sharp(tick.position);
        painter.setPen(QPen(colours.frame, 1));
        painter.drawLine(QPointF(x, g.bottom()), QPointF(x, g.bottom() + 3));
        if (tick.label.empty())
            continue;
        const QString text = tickLabelText(tick.label);
        const double w = metrics.horizontalAdvance(text);
        // A label that would run over the right edge is pushed back: 30 wide at x 495 in a widget
        // 500 wide, it starts at 469 instead of 480. If it then comes within 4 pixels of the label
        // before it, it is left out, while its tick line stays.
        const double left = std::min(x - w / 2, double(width()) - w - 1);
        if (left < lastLabelRight + 4)
            continue;
        lastLabelRight = left + w;
        painter.setPen(colours.gridText);
        painter.drawText(QPointF(left, g.bottom() + 4 + metrics.ascent()), text);
    }
    painter.setPen(colours.gridText);
    painter.drawText(QRectF(0, g.bottom() + 4, g.left() - 8, metrics.height()), Qt::AlignRight | Qt::AlignTop,
                     tr("Hz"));
    // The time's unit up the left edge.
    painter.save();
    // The origin goes to the left edge at the grid's middle height and the axes turn a quarter to
    // the left, so the rectangle's width runs up the edge and centring in it centres the unit on
    // the grid.
    painter.translate(2 + metrics.ascent(), g.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-g.height() / 2, -metrics.ascent(), g.height(), metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop, tr("s"));
    painter.restore();

    // The colour legend: the map from the floor (left) to floor + span (right), in dBFS.
    const double barTop = g.bottom() + 4 + metrics.height() + 8;
    const QRectF bar(g.left(), barTop, g.width(), kLegendBar);
    const auto table = meter::colourTable(look_.map);
    // One pixel for each entry of the colour table, stretched over the bar when drawn.
    QImage ramp(meter::kColourEntries, 1, QImage::Format_RGB32);
    for (int i = 0; i < meter::kColourEntries; ++i)
        ramp.setPixel(i, 0, qRgb(table[i].r, table[i].g, table[i].b));
    painter.drawImage(bar, ramp);
    painter.setPen(QPen(colours.frame, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(bar);
    const meter::ColourScale& scale = look_.colours;
    const meter::LevelAxis legend{scale.floorDb + scale.rangeDb, scale.rangeDb, bar.left(), bar.width()};
    double lastLegendRight = -1e9;
    std::vector<meter::Tick> legendTicks = meter::levelTicks(legend, metrics.horizontalAdvance(QStringLiteral("-160")) + 12);
    // Mirroring turns the order of the positions round: on a bar from 50 to 450, a tick at 150
    // goes to 350. Reversing the list makes them run left to right again, which the test against
    // the last label's right edge relies on.
    std::reverse(legendTicks.begin(), legendTicks.end());
    for (const meter::Tick& tick : legendTicks) {
        // levelTicks runs from the top down; the legend runs from the floor up, left to right.
        const double x = sharp(bar.left() + bar.right() - tick.position);
        const QString text = tickLabelText(tick.label);
        const double w = metrics.horizontalAdvance(text);
        const double left = std::clamp(x - w / 2, 0.0, double(width()) - w - 1);
        painter.setPen(QPen(colours.frame, 1));
        painter.drawLine(QPointF(x, bar.bottom()), QPointF(x, bar.bottom() + 2));
        if (left < lastLegendRight + 4)
            continue;
        lastLegendRight = left + w;
        painter.setPen(colours.gridText);
        painter.drawText(QPointF(left, bar.bottom() + 3 + metrics.ascent()), text);
    }
    painter.setPen(colours.gridText);
    painter.drawText(QRectF(0, bar.top() - 3, g.left() - 8, metrics.height()), Qt::AlignRight | Qt::AlignTop,
                     tr("dBFS"));
}

void SpectrogramPicture::paintFrameRow(std::uint64_t frame, int row)
{
    // A pixel of Format_RGB32 takes 32 bits, so a scan line can be filled as one std::uint32_t for
    // each column. The row is counted in the ring, not in the picture as shown.
    columns_.paintRow(spectrogram_.history().frame(frame), colours_,
                      reinterpret_cast<std::uint32_t*>(ring_.scanLine(row)));
}

// Makes the image anew when the grid's device size has changed, and the columns when the bins,
// their width, the axis or the picture's width have. Either marks the ring stale, and the result
// says whether its rows are still good. Nothing is painted here: bringRingUpToDate() does that,
// while point() needs just the columns.
bool SpectrogramPicture::fitRing()
{
    const QSize pixels = gridPixels();
    if (ring_.size() != pixels) {
        ring_ = QImage(pixels, QImage::Format_RGB32);
        ringStale_ = true;
    }
    const meter::SpectrogramHistory& history = spectrogram_.history();
    const meter::FrequencyAxis deviceAxis =
        meter::axisOver(look_.logarithmic ? meter::FrequencyScale::Logarithmic : meter::FrequencyScale::Linear,
                        spectrogram_.timing().sampleRateHz / 2, look_.span, 0, pixels.width());
    if (!columns_.fits(std::size_t(history.bins()), spectrogram_.binHz(), deviceAxis, pixels.width())) {
        columns_ = meter::ColumnBins(std::size_t(history.bins()), spectrogram_.binHz(), deviceAxis, pixels.width());
        ringStale_ = true;
    }
    return !ringStale_;
}

void SpectrogramPicture::paintRing()
{
    const int rowCount = ring_.height();
    const meter::ShownFrames frames = scroll_.shown(spectrogram_.history(), rowCount);
    ring_.fill(kNoFrame);
    ringTop_ = 0;
    rowsWritten_ = rowCount;
    // Row 0 gets the newest frame: of frames 100 to 139, where end is 140, frame 139 goes to row 0
    // and frame 100 to row 39, and rows below keep the fill. The loop compares f before lowering
    // it, so that it ends properly at a first frame of 0 though f is unsigned.
    for (std::uint64_t f = frames.end; f-- > frames.first;)
        paintFrameRow(f, int(frames.end - 1 - f));
    ringEnd_ = frames.end;
    ringStale_ = false;
}

void SpectrogramPicture::advanceRing()
{
    const int rowCount = ring_.height();
    const meter::ShownFrames frames = scroll_.shown(spectrogram_.history(), rowCount);
    // The picture may have been scrolled back, so that it ends before the ring does, or have moved
    // on so far that no row could stay; both need the whole ring painted. The first test also
    // keeps the unsigned subtraction in the second from wrapping.
    if (frames.end < ringEnd_ || frames.end - ringEnd_ >= std::uint64_t(rowCount)) {
        paintRing();
        return;
    }
    // The oldest rows give way to the new frames: a row each, the rest stays.
    for (std::uint64_t f = ringEnd_; f < frames.end; ++f) {
        // The top steps back by one, so the bottom row becomes the top one: with 400 rows it goes
        // from 0 to 399, then to 398. Adding rowCount first keeps the value from falling below 0.
        ringTop_ = (ringTop_ + rowCount - 1) % rowCount;
        paintFrameRow(f, ringTop_);
        rowsWritten_ = std::min(rowsWritten_ + 1, rowCount);
    }
    ringEnd_ = frames.end;
}

void SpectrogramPicture::drawRingRows(QPainter& painter, int first, int end) const
{
    // Shown row r is the ring's row (ringTop_ + r) % rows: up to the ring's end, then from its start.
    const int rowCount = ring_.height();
    const qreal ratio = devicePixelRatioF();
    const QPointF at = grid().topLeft();
    while (first < end) {
        const int ringRow = (ringTop_ + first) % rowCount;
        // A run stops at the ring's end and goes on from its start: with 400 rows and the top at
        // 390, shown rows 0 to 49 are ring rows 390 to 399, then 0 to 39.
        const int count = std::min(end - first, rowCount - ringRow);
        drawInBands(painter, ring_, QRect(0, ringRow, ring_.width(), count), at + QPointF(0, first / ratio), ratio);
        first += count;
    }
}

void SpectrogramPicture::paintEvent(QPaintEvent* event)
{
    if (background_.isNull() || background_.size() != size() * devicePixelRatioF())
        paintBackground();
    QPainter painter(this);
    const QRectF g = grid();
    const qreal ratio = devicePixelRatioF();
    // The margins from the background (the grid is all picture), a rectangle at a time.
    for (const QRect& part : event->region() - QRegion(g.toAlignedRect()))
        drawInBands(painter, background_, QRect(part.topLeft() * ratio, part.size() * ratio), part.topLeft(), ratio);
    painter.setClipRegion(event->region());
    // Beneath the picture's own windows where there are some (shown in a grab, the export).
    bringRingUpToDate();
    drawPicture(painter, event->region());
    drawTimeLabels(painter);
    const PlotColours& colours = plotColours();
    painter.setPen(QPen(colours.frame, 1));
    // The frame's lines lie on the pixels just outside the grid, so that they hide no frame or
    // column: a grid starting at 50 has its left line at 49.5.
    painter.drawRect(QRectF(sharp(g.left()) - 1, sharp(g.top()) - 1, std::round(g.width()) + 1, std::round(g.height()) + 1));
    // While the native windows show the picture, presentAll() gives this signal, so a paint of the
    // widget beneath them does not give it as well.
    if (!windowsShown())
        emit pictureShown();
}

const PlotColours& SpectrogramPicture::plotColours() const
{
    // Worked out at the first use and kept until changeEvent() drops it.
    if (!plotColours_)
        plotColours_ = quavera::plotColours(palette());
    return *plotColours_;
}

const QImage& SpectrogramPicture::timeLabel(const QString& text) const
{
    // Laid out once: the labels move with the frames, a row at a time, and come back as they
    // pass. Each is drawn on a clear ground a pixel on either side of its text, as drawText
    // would draw it at the labels' common fraction of a pixel down.
    const qreal ratio = devicePixelRatioF();
    // A change of ratio empties the list, so the labels in it share one ratio and the first can
    // answer for the rest.
    if (!timeLabels_.empty() && timeLabels_.front().image.devicePixelRatio() != ratio)
        timeLabels_.clear(); // another screen's
    for (const TimeLabel& label : timeLabels_)
        if (label.text == text)
            return label.image;
    // A full list is emptied, not trimmed, and the labels still in view are laid out again as they
    // are asked for. The reference returned can therefore be lost at a later call, so it has to be
    // used before asking for another label.
    if (timeLabels_.size() >= 64)
        timeLabels_.clear();
    const QFontMetricsF metrics(font());
    const double height = metrics.height();
    // Ticks lie on pixel centres, so a label's top is 0.5 - height / 2 from a whole pixel. Just
    // the fraction is drawn into the image, 0.5 for a height of 16 and 0 for 15, and
    // drawTimeLabels() places the image at the whole pixel.
    const double fraction = 0.5 - height / 2 - std::floor(0.5 - height / 2);
    const double width = std::ceil(metrics.horizontalAdvance(text)) + 2;
    QImage image(QSizeF(width * ratio, std::ceil(height + 1) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font());
    painter.setPen(plotColours().gridText);
    painter.drawText(QRectF(0, fraction, width - 1, height), Qt::AlignRight | Qt::AlignVCenter, text);
    painter.end();
    timeLabels_.push_back({text, std::move(image)});
    return timeLabels_.back().image;
}

void SpectrogramPicture::drawTimeLabels(QPainter& painter) const
{
    // The time down the left: seconds since the history began, moving with the frames.
    const QRectF g = grid();
    const QFontMetricsF metrics(font());
    const meter::TimeAxis time = meter::timeAxisOf(spectrogram_.timing(), shown(), g.top(), g.height(), devicePixelRatioF());
    const QPen tickPen(plotColours().frame, 1);
    for (const meter::Tick& tick : meter::timeTicks(time, 2.2 * metrics.height())) {
        // None below the first frame, nor before the recording began.
        if (tick.position > g.bottom() || tick.value < 0)
            continue;
        const double y = sharp(tick.position);
        painter.setPen(tickPen);
        painter.drawLine(QPointF(g.left() - 4, y), QPointF(g.left() - 1, y)); // up to the frame
        // Right-aligned 7 pixels left of the grid, centred on the tick.
        const QImage& label = timeLabel(tickLabelText(tick.label));
        const double labelWidth = double(label.width()) / label.devicePixelRatio();
        // The image has one clear pixel to the right of its text, so it ends 6 pixels from the
        // grid for the text to end at 7.
        painter.drawImage(QPointF(g.left() - 6 - labelWidth, std::floor(y - metrics.height() / 2)), label);
    }
}

void SpectrogramPicture::drawPicture(QPainter& painter, const QRegion& region) const
{
    const QRectF g = grid();
    const qreal ratio = devicePixelRatioF();
    // The ring's rows this paint covers, newest at the top.
    const QRect asked = region.boundingRect() & pictureRect();
    if (!asked.isEmpty()) {
        // Rows covered in part are drawn too: the first is rounded down and the end up. bottom()
        // is the last pixel inside, hence the 1 added. At a ratio of 1.5, widget rows 10 and 11 of
        // the grid need ring rows 15 to 17 as shown.
        const int first = std::max(0, int(std::floor((asked.top() - g.top()) * ratio)));
        const int end = std::min(ring_.height(), int(std::ceil((asked.bottom() + 1 - g.top()) * ratio)));
        drawRingRows(painter, first, end);
    }
    if (mouse_ && pointed_) {
        QPen dashed(QColor(255, 255, 255, 170), 1, Qt::DashLine);
        dashed.setCosmetic(true);
        painter.setPen(dashed);
        painter.drawLine(QPointF(mouse_->x(), g.top()), QPointF(mouse_->x(), g.bottom()));
        painter.drawLine(QPointF(g.left(), mouse_->y()), QPointF(g.right(), mouse_->y()));
    }
}

void SpectrogramPicture::setSideBar(QWidget* bar)
{
    sideBar_ = bar;
    bar->setParent(this);
    // It fills its own background, so that its changes repaint it alone, not the picture.
    bar->setAutoFillBackground(true);
    // Gives the bar its place now, without waiting for the next resize. The null is fine because
    // resizeEvent() does not use its argument.
    resizeEvent(nullptr);
}

void SpectrogramPicture::resizeEvent(QResizeEvent*)
{
    if (sideBar_) {
        const QRectF g = grid();
        sideBar_->setGeometry(QRectF(g.right() + 1, g.top() - 1, meter::kPlotRightMargin - 1, g.height() + 2).toAlignedRect());
    }
    background_ = {};
    ringStale_ = true;
    if (window_ && labelsWindow_) {
        window_->place(pictureRect());
        labelsWindow_->place(labelStrip());
    }
    point(mouse_);
}

void SpectrogramPicture::showEvent(QShowEvent* event)
{
    // Made once the window is shown, so that a measuring window never opened makes no
    // native window.
    if (!std::exchange(windowTried_, true)) {
        window_ = PictureWindow::Create(*this, [this] {
            bringRingUpToDate();
            presentRing();
        });
        // The picture and its labels have to move together, so either both get a window or Qt
        // paints both: the second is tried only after the first was made, and if it fails the
        // first is deleted. windowTried_ stays set, so a failure is not tried again at the next
        // show.
        labelsWindow_ = window_ ? PictureWindow::Create(*this, [this] { presentLabels(); }) : nullptr;
        if (!labelsWindow_)
            delete window_.data();
    }
    QWidget::showEvent(event);
    if (window_ && labelsWindow_) {
        window_->place(pictureRect());
        labelsWindow_->place(labelStrip());
    }
}

void SpectrogramPicture::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        // The font sets the margin under the grid, and with it the ring's height, and the palette
        // sets the colours. All that was laid out or coloured by either is dropped together.
        background_ = {};
        ringStale_ = true;
        plotColours_.reset();
        timeLabels_.clear();
        if (windowsShown()) {
            bringRingUpToDate();
            presentRing();
            presentLabels();
        }
    }
    QWidget::changeEvent(event);
}

// Reads the same spot again: frames move on under a mouse at rest, so the time and the level there
// change without any mouse event.
void SpectrogramPicture::repoint()
{
    point(mouse_);
}

void SpectrogramPicture::point(std::optional<QPointF> at)
{
    const bool hadMouse = mouse_.has_value();
    mouse_ = at;
    std::optional<Point> now;
    const QRectF g = grid();
    if (at && g.contains(*at)) {
        const qreal ratio = devicePixelRatioF();
        const meter::ShownFrames frames = shown();
        // The row counts device pixels down from the newest frame: at a ratio of 2, 10.3 below the
        // grid's top is row 20, which with an end of 140 is frame 119. Below the oldest frame
        // shown there is nothing to read, and the point stays empty.
        const std::uint64_t row = std::uint64_t(std::max(0.0, std::floor((at->y() - g.top()) * ratio)));
        if (row < frames.end - frames.first) {
            const std::uint64_t frame = frames.end - 1 - row;
            // The columns for this size and axis; a ring that must be made afresh is at the next paint.
            if (!fitRing())
                update();
            // QRectF::contains() counts the right edge as inside, where the division into columns
            // would give one past the last, so the column is clamped.
            const int column = std::clamp(int(std::floor((at->x() - g.left()) * ratio)), 0, columns_.columns() - 1);
            const std::uint8_t code = columns_.strongest(spectrogram_.history().frame(frame), column);
            now = Point{spectrogram_.timing().secondsOf(frame), frequencyAxis().frequencyAt(at->x()), meter::codeDb(code)};
        }
    }
    const bool changed = now.has_value() != pointed_.has_value() ||
                         (now && (now->seconds != pointed_->seconds || now->frequencyHz != pointed_->frequencyHz ||
                                  now->levelDb != pointed_->levelDb));
    pointed_ = now;
    // Drawn again even when the reading is the same, because the cross follows the mouse itself,
    // and once more when the mouse leaves, to take the cross away. With no mouse before or after
    // and the same reading, nothing is drawn.
    if (changed || hadMouse != at.has_value() || at) {
        if (windowsShown()) {
            bringRingUpToDate();
            presentRing();
        } else {
            update(movingArea());
        }
    }
    if (changed)
        emit pointedChanged();
}

void SpectrogramPicture::mouseMoveEvent(QMouseEvent* event)
{
    point(event->position());
}

void SpectrogramPicture::leaveEvent(QEvent*)
{
    point(std::nullopt);
}

void SpectrogramPicture::wheelEvent(QWheelEvent* event)
{
    // A notch moves an eighth of the picture; up, towards the newest at the top.
    const std::int64_t notch = std::max(1, rows() / 8);
    // A notch of a wheel is 120 in angleDelta(): 240 makes two steps, -120 one step back, and a
    // turn of less than 120 none.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        emit scrollRequested(steps * notch);
    event->accept();
}

void SpectrogramPicture::keyPressEvent(QKeyEvent* event)
{
    const std::int64_t page = std::max(1, rows());
    // Home and End use the same signal as the other keys, with a distance of 2147483647 frames
    // standing for as far as it goes.
    const std::int64_t far = std::numeric_limits<std::int32_t>::max();
    switch (event->key()) {
    case Qt::Key_PageUp: emit scrollRequested(page); break;
    case Qt::Key_PageDown: emit scrollRequested(-page); break;
    // An arrow key moves a sixteenth of a page, 25 frames for 400 rows, and at least one in a
    // picture too low for that.
    case Qt::Key_Up: emit scrollRequested(std::max<std::int64_t>(1, page / 16)); break;
    case Qt::Key_Down: emit scrollRequested(-std::max<std::int64_t>(1, page / 16)); break;
    case Qt::Key_Home: emit scrollRequested(far); break;
    case Qt::Key_End: emit scrollRequested(-far); break;
    // Returns ahead of accept(), which leaves the event to the base class, so that a key not used
    // here can still reach the parent.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

SpectrogramView::SpectrogramView(QWidget* parent)
    : QWidget(parent),
      spectrogram_(std::make_unique<meter::Spectrogram>(22050, 4096, meter::WindowFunction::Hann))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* controls = new QHBoxLayout;
    // Making the box the label's buddy lets the letter marked in the caption move the focus to the
    // box.
    const auto caption = [&](const QString& text, QWidget* buddy) {
        auto* label = new QLabel(text, this);
        label->setBuddy(buddy);
        controls->addWidget(label);
        controls->addWidget(buddy);
    };
    mapBox_ = new QComboBox(this);
    mapBox_->setObjectName(QStringLiteral("colourMapBox"));
    mapBox_->addItems({tr("Viridis"), tr("Grey")});
    caption(tr("&Colours"), mapBox_);
    floorBox_ = new QSpinBox(this);
    floorBox_->setObjectName(QStringLiteral("colourFloorBox"));
    floorBox_->setRange(-200, 0);
    floorBox_->setSingleStep(6);
    floorBox_->setValue(-96);
    floorBox_->setSuffix(tr(" dBFS"));
    caption(tr("Fro&m"), floorBox_);
    spanBox_ = new QComboBox(this);
    spanBox_->setObjectName(QStringLiteral("colourSpanBox"));
    for (const int span : meter::kMeterLevelRangesDb)
        spanBox_->addItem(tr("%1 dB").arg(span));
    spanBox_->setCurrentIndex(meter::kFirstLevelRange);
    caption(tr("&dB span"), spanBox_);
    liveButton_ = new QPushButton(tr("&Live"), this);
    liveButton_->setObjectName(QStringLiteral("liveButton"));
    liveButton_->setAccessibleDescription(tr("Show the newest frames"));
    liveButton_->setEnabled(false);
    controls->addWidget(liveButton_);
    controls->addSpacing(16);
    controls->addWidget(new QLabel(tr("Cursor:"), this));
    readout_ = new QLabel(this);
    readout_->setObjectName(QStringLiteral("spectrogramCursorLabel"));
    readout_->setAccessibleDescription(tr("Spectrogram cursor"));
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    controls->addWidget(readout_);
    controls->addStretch(1);
    layout->addLayout(controls);

    picture_ = new SpectrogramPicture(*spectrogram_, this);
    picture_->setObjectName(QStringLiteral("spectrogramPicture"));
    picture_->setAccessibleName(tr("Spectrogram in dBFS"));
    scrollBar_ = new QScrollBar(Qt::Vertical, this);
    scrollBar_->setObjectName(QStringLiteral("historyBar"));
    scrollBar_->setAccessibleName(tr("Spectrogram history"));
    picture_->setSideBar(scrollBar_);
    layout->addWidget(picture_, 1);

    pacer_ = new RefreshPacer(*picture_, [this] { refresh(); });
    readoutTimer_.setInterval(kReadoutInterval);
    barTimer_.setSingleShot(true);
    barTimer_.setInterval(kBarInterval);
    connect(&barTimer_, &QTimer::timeout, this, [this] { refreshScrollBar(); });
    connect(&readoutTimer_, &QTimer::timeout, this, [this] { picture_->repoint(); });
    connect(mapBox_, &QComboBox::currentIndexChanged, this, [this] { applyLook(); });
    connect(floorBox_, &QSpinBox::valueChanged, this, [this] { applyLook(); });
    connect(spanBox_, &QComboBox::currentIndexChanged, this, [this] { applyLook(); });
    connect(liveButton_, &QPushButton::clicked, this, [this] {
        picture_->scroll().follow();
        refresh();
        // refresh() merely starts the bar's timer while the newest frames are followed, so the bar
        // and this button are brought up to date here without that delay.
        refreshScrollBar();
    });
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) { scrollTo(value); });
    connect(picture_, &SpectrogramPicture::scrollRequested, this, [this](std::int64_t frames) {
        picture_->scroll().scrollBy(frames, spectrogram_->history(), picture_->rows());
        refresh();
    });
    connect(picture_, &SpectrogramPicture::pointedChanged, this, [this] {
        refreshReadout();
        // The signal also comes with each new reading, and starting a running timer begins its
        // interval again, so the next repoint() is a full interval after the last change.
        if (picture_->pointed())
            readoutTimer_.start();
        else
            readoutTimer_.stop();
    });
    // The boxes got their first values before they were connected, so the picture is given them
    // here.
    applyLook();
}

SpectrogramView::~SpectrogramView() = default;

void SpectrogramView::applyLook()
{
    // Starts from the look the picture has, so that the axis and the frequency span set through
    // the other setters are kept.
    SpectrogramPicture::Look look = picture_->look();
    look.map = mapBox_->currentIndex() == 1 ? meter::ColourMap::Grey : meter::ColourMap::Viridis;
    // A combo box with nothing selected has the index -1, which the lower bound of 0 turns into
    // the first range.
    look.colours = {double(floorBox_->value()), double(meter::kMeterLevelRangesDb[std::max(0, spanBox_->currentIndex())])};
    picture_->setLook(look);
}

void SpectrogramView::setLogarithmic(bool logarithmic)
{
    SpectrogramPicture::Look look = picture_->look();
    look.logarithmic = logarithmic;
    picture_->setLook(look);
}

void SpectrogramView::setFrequencySpan(std::optional<meter::FrequencySpan> span)
{
    SpectrogramPicture::Look look = picture_->look();
    look.span = span;
    picture_->setLook(look);
}

void SpectrogramView::setAnalysis(double sampleRateHz, int transformSize, meter::WindowFunction window, int channels)
{
    const meter::FrameTiming before = spectrogram_->timing();
    const int channelsBefore = spectrogram_->channelCount();
    spectrogram_->setSampleRate(sampleRateHz);
    spectrogram_->setTransformSize(transformSize);
    spectrogram_->setChannelCount(channels);
    spectrogram_->setWindow(window);
    // The window function is not compared, so a change of it alone neither goes back to the newest
    // frames nor starts the picture afresh. restarted_ stays set until refresh() hands it on,
    // however long the pacer puts that off.
    if (before.sampleRateHz != sampleRateHz || before.transformSize != transformSize || channelsBefore != channels) {
        picture_->scroll().follow();
        restarted_ = true;
        pacer_->changed();
    }
}

void SpectrogramView::setFrozen(bool frozen)
{
    spectrogram_->setFrozen(frozen);
}

void SpectrogramView::reset()
{
    spectrogram_->reset();
    picture_->scroll().follow();
    restarted_ = true;
    pacer_->changed();
}

void SpectrogramView::takeBlock(std::span<const std::uint8_t> block)
{
    const std::uint64_t before = spectrogram_->framesAnalysed();
    spectrogram_->takeBlock(block);
    framesMayHaveCome(before);
}

void SpectrogramView::takeFloatBlock(std::span<const float> block)
{
    const std::uint64_t before = spectrogram_->framesAnalysed();
    spectrogram_->takeFloatBlock(block);
    framesMayHaveCome(before);
}

void SpectrogramView::framesMayHaveCome(std::uint64_t before)
{
    // A block need not complete a frame, so the pacer is told only when the count differs from the
    // one taken before the block.
    if (spectrogram_->framesAnalysed() != before)
        pacer_->changed();
}

void SpectrogramView::refresh()
{
    // The flag goes to the picture and is then cleared, so that several restarts waiting on the
    // pacer make one whole repaint.
    picture_->framesChanged(restarted_);
    restarted_ = false;
    // While the picture follows the newest frames, only the bar's length changes, by a hair a
    // frame: it is brought up to date twice a second, not at every frame (its picture costs
    // more than a frame's row).
    if (!picture_->scroll().following())
        refreshScrollBar();
    else if (!barTimer_.isActive())
        barTimer_.start();
}

void SpectrogramView::refreshScrollBar()
{
    const meter::SpectrogramHistory& history = spectrogram_->history();
    const int rows = picture_->rows();
    const meter::ShownFrames shown = picture_->shown();
    // What is held beyond the rows shown is how far the bar can go: 1000 frames held and 400 rows
    // give a range of 0 to 600. With no more held than rows the range is 0, and the comparison
    // below comes before the subtraction because the numbers are unsigned.
    const std::uint64_t held = history.end() - history.oldest();
    // Without this, the changes below would come back through valueChanged to scrollTo() as if the
    // user had moved the bar.
    const QSignalBlocker blocker(scrollBar_);
    // 0 at the top: the newest frames; down the bar, further back.
    scrollBar_->setRange(0, int(std::min<std::uint64_t>(held > std::uint64_t(rows) ? held - rows : 0,
                                                        std::numeric_limits<int>::max())));
    scrollBar_->setPageStep(rows);
    scrollBar_->setSingleStep(std::max(1, rows / 16));
    // The distance from the newest frame to the end of what is shown; scrollTo() turns it back
    // into a frame.
    scrollBar_->setValue(int(history.end() - shown.end));
    liveButton_->setEnabled(!picture_->scroll().following());
}

void SpectrogramView::scrollTo(int value)
{
    const meter::ShownFrames shown = picture_->shown();
    // With the history's end at 5000, a value of 200 asks for a picture ending at 4800; if it now
    // ends at 4900, the step is -100. The numbers are made signed first, as the step can go either
    // way.
    const std::int64_t wanted = std::int64_t(spectrogram_->history().end()) - value;
    picture_->scroll().scrollBy(wanted - std::int64_t(shown.end), spectrogram_->history(), picture_->rows());
    refresh();
}

void SpectrogramView::refreshReadout()
{
    const std::optional<SpectrogramPicture::Point> at = picture_->pointed();
    if (!at) {
        readout_->clear();
        return;
    }
    //: The time, frequency and level under the mouse: "12.35 s, 999.92 Hz, −5.9 dBFS".
    readout_->setText(tr("%1 s, %2, %3").arg(decimalText(at->seconds, 2), frequencyText(at->frequencyHz), levelText(at->levelDb)));
}

void SpectrogramView::hideEvent(QHideEvent* event)
{
    // Stops whatever was due for a view no longer seen. refresh() starts the bar's timer again
    // when it is needed, and pointedChanged the readout's.
    pacer_->cancel();
    readoutTimer_.stop();
    barTimer_.stop();
    QWidget::hideEvent(event);
}

void SpectrogramView::exportPng(const QString& fileName)
{
    // The picture is encoded in memory first, so that ReplaceFile() gets its whole content in one
    // call.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // grab() goes through paintEvent(), which draws the ring even where native windows lie over
    // it, so the export does not depend on how the picture gets to the screen.
    picture_->grab().save(&buffer, "PNG");
    ReplaceFile(QFile::encodeName(fileName).toStdString(), std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

void SpectrogramView::exportCsv(const QString& fileName, const std::string& sourceDescription)
{
    // The axis limits the export to the frequencies in view, as shown() limits it to the frames in
    // view, so a zoomed or scrolled picture exports that part and not the whole history.
    const meter::FrequencyAxis axis = picture_->frequencyAxis();
    ReplaceFile(QFile::encodeName(fileName).toStdString(),
                meter::spectrogramCsv(*spectrogram_, picture_->shown(), axis.lowHz, axis.highHz, sourceDescription));
}

} // namespace quavera
