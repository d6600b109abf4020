/*
 * Turns the mouse and key events an event filter catches on the plot into edits of one marker set,
 * and shows that set in a layer painted over the plot and in text lines under it. An edit ends in
 * changed(), which repaints the layer, refills the lines and tells listeners. Readings are worked
 * out afresh from the plot's trace and axis at each call, so no level is kept here that could go
 * stale. A drag spans three events: the press stores the marker's number in dragged_, the
 * crosshair's signal moves that marker, and the release clears it. The peak list stands apart,
 * refilled by a timer that runs while its dock is visible.
 */
#include "app/meterwindow/PlotMarkers.h"

#include "app/meterwindow/MeterPlot.h"
#include "app/meterwindow/MeterTexts.h"
#include "app/meterwindow/PlotColours.h"
#include "analysis/meter/PeakList.h"
#include "display/meter/MarkerCsv.h"
#include "platform/standin/vcl/Application.h"

#include <QAction>
#include <QDockWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace quavera {

namespace {

constexpr int kFirstPeakCount = 10;
constexpr int kMostPeaks = 100;
// The list changes as often as the readouts, slowly enough to read.
constexpr auto kListInterval = std::chrono::milliseconds(300);
// Shift moves a marker this many pixels at a step.
constexpr double kLongStepPixels = 10;

// "+500.00 Hz", "−24.0 dB": a difference says its sign either way.
QString signedText(double value, int decimals)
{
    // Only the plus is added here; a negative value brings its own sign from decimalText. Zero
    // takes the plus.
    const QString text = decimalText(value, decimals);
    return value >= 0 ? QStringLiteral("+") + text : text;
}

// On the difference from a reference, the level read is a difference too.
QString readingText(const meter::MarkerReading& r, bool difference)
{
    // The number fills %1 first; the two texts then go in with a single arg() call, so neither is
    // searched for the other's place.
    QString text = PlotMarkers::tr("M%1: %2, %3")
                       .arg(r.number)
                       .arg(frequencyText(r.frequencyHz), difference ? differenceText(r.levelDb) : levelText(r.levelDb));
    if (r.note)
        text += QStringLiteral(", ") + noteText(*r.note);
    if (r.difference) {
        // The level difference is optional where the frequency difference is not, hence two
        // sentences to translate rather than one with a gap in it.
        const QString hz = frequencyDifferenceText(r.difference->hz);
        text += r.difference->db
                    ? PlotMarkers::tr("; from M%1: %2, %3 dB").arg(r.difference->from).arg(hz, signedText(*r.difference->db, 1))
                    : PlotMarkers::tr("; from M%1: %2").arg(r.difference->from).arg(hz);
    }
    return text;
}

} // namespace

// Draws the markers over the plot, and takes none of its mouse: a line down the grid, a dot
// where it meets the trace, the marker's number near the top; the active one in the
// palette's highlight.
class PlotMarkers::Layer : public QWidget {
public:
    Layer(PlotMarkers& owner, MeterPlot& plot) : QWidget(&plot), owner_(owner), plot_(plot)
    {
        // As a child lying over the whole plot, the layer would otherwise receive the clicks
        // itself, and the filter, which watches the plot alone, would never see them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Without this Qt could fill the layer's background before painting, over the trace
        // beneath.
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const std::vector<meter::MarkerReading> readings = owner_.readings();
        if (readings.empty())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const meter::FrequencyAxis frequency = plot_.frequencyAxis();
        const meter::LevelAxis level = plot_.levelAxis();
        // The grid is put together from the axes in use at this paint, so the markers follow a
        // zoom without being told of it.
        const QRectF grid(frequency.left, level.top, frequency.width, level.height);
        painter.setClipRect(grid);
        const PlotColours colours = plotColours(plot_.palette());
        const QFontMetricsF metrics(font());
        for (const meter::MarkerReading& r : readings) {
            // Rounded, then set on the pixel's centre: 120.3 becomes 120.5. An antialiased line
            // one pixel wide on a whole coordinate would smear over two columns at half strength.
            const double x = std::round(frequency.xOf(r.frequencyHz)) + 0.5;
            // Written as a negation so that a NaN position is skipped along with those outside the
            // span shown.
            if (!(x >= grid.left() && x <= grid.right()))
                continue;
            const QColor colour =
                r.number == owner_.markers_.active() ? palette().color(QPalette::Highlight) : colours.gridText;
            QPen pen(colour, 1);
            pen.setCosmetic(true);
            painter.setPen(pen);
            painter.drawLine(QPointF(x, grid.top()), QPointF(x, grid.bottom()));
            const QPointF on = plot_.placeOf(r.frequencyHz, r.levelDb);
            painter.setBrush(colour);
            painter.drawPolygon(QPolygonF({on + QPointF(0, -5), on + QPointF(5, 0), on + QPointF(0, 5), on + QPointF(-5, 0)}));
            const QString number = QString::number(r.number);
            // Each number a row of its own, so that two markers on one peak both show.
            const double row = (r.number - 1) * (metrics.height() + 4);
            // The row goes by the marker's number, not by how many are set, so a number stays at
            // its height when others are removed. With a font 16 high the rows are 20 apart:
            // marker 3 begins 2 + 2 × 20 = 42 below the grid's top, and its box of 18 leaves a gap
            // of 2.
            const QRectF box(x + 2, grid.top() + 2 + row, metrics.horizontalAdvance(number) + 6, metrics.height() + 2);
            painter.setPen(Qt::NoPen);
            painter.drawRect(box);
            painter.setPen(colours.background);
            painter.drawText(box, Qt::AlignCenter, number);
        }
    }

private:
    PlotMarkers& owner_;
    MeterPlot& plot_;
};

// Builds the layer, the readouts and the dock once; later calls only fill, show or hide them. The
// layer belongs to the plot and the dock to the window, while the readouts have no parent until
// the window lays them out.
PlotMarkers::PlotMarkers(MeterPlot& plot, QWidget& window) : QObject(&window), plot_(plot)
{
    layer_ = new Layer(*this, plot);
    layer_->setGeometry(plot.rect());
    layer_->show();
    plot.installEventFilter(this);
    // A click sets a marker: the keys that move it then reach the plot.
    plot.setFocusPolicy(Qt::StrongFocus);
    // Of several channels, the peak nearest the mouse catches it, the channel's the crosshair
    // reads first of two as near.
    plot.setSnap([this](int reading, double x) -> std::optional<MeterPlot::Point> {
        // Called by the plot with the channel the crosshair reads and the mouse's x. An empty
        // answer means no peak catches the crosshair; on a difference that is so everywhere, as
        // its peaks are no tones.
        const MeterPlot::Traces& traces = plot_.traces();
        const meter::FrequencyAxis frequency = axis();
        std::optional<MeterPlot::Point> caught;
        if (!peaksAreTones())
            return caught;
        // One pixel past the reach leaves room for the half pixel added below: a peak of another
        // channel at the full snap distance comes to kSnapPixels + 0.5 and still beats this start.
        double nearest = meter::kSnapPixels + 1;
        for (std::size_t c = 0; c <= traces.otherChannels.size(); ++c) {
            // Index 0 is the main trace and c the other channel c - 1; the point returned carries
            // the same numbering.
            const std::vector<double>& trace = c == 0 ? plot_.mainTrace() : traces.otherChannels[c - 1].main;
            const meter::Landing landing = meter::landingAt(trace, traces.binHz, window_, frequency, x, meter::kSnapPixels);
            if (!landing.peak)
                continue;
            // Half a pixel against every channel but the one being read. With channel 1 read and
            // its peak 2.3 pixels away, a peak of channel 0 at 2.0 counts as 2.5 and loses; at 1.7
            // it counts as 2.2 and wins.
            const double distance = std::abs(frequency.xOf(landing.peak->frequencyHz) - x) + (int(c) == reading ? 0 : 0.5);
            if (distance < nearest) {
                nearest = distance;
                caught = MeterPlot::Point{landing.peak->frequencyHz, landing.peak->levelDb, int(c)};
            }
        }
        return caught;
    });
    // A dragged marker follows the crosshair's point, not the raw mouse position, so it lands on
    // the peaks the crosshair lands on. While there is no such point it stays where it was.
    connect(&plot, &MeterPlot::pointedChanged, this, Guarded([this] {
        if (const auto at = plot_.pointed(); dragged_ && at) {
            markers_.move(dragged_, at->frequencyHz);
            changed();
        }
    }));

    // Lines of readouts under the plot, a marker a line, shown while a marker is set: the
    // window keeps the size it had without them. A long line wraps rather than widen the
    // window past the room beside the main window.
    readouts_ = new QWidget;
    readouts_->setObjectName(QStringLiteral("markerReadouts"));
    auto* line = new QGridLayout(readouts_);
    line->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(tr("Markers:"), readouts_);
    line->addWidget(caption, 0, 0, Qt::AlignTop);
    // Escaped before the paragraph tags go round it, so that a < or & in a translation shows as
    // itself.
    const QString keys = tr("Click the spectrum or press M to set a marker (up to four); drag it, or pick it with 1 to 4 "
                            "and move it with Left and Right (Shift: ten pixels, Ctrl: to the next peak); Delete or "
                            "a right click removes it, Shift+Delete all.")
                             .toHtmlEscaped();
    // As rich text a tooltip wraps, instead of running off a small screen in one line.
    const QString keysText = QStringLiteral("<p>") + keys + QStringLiteral("</p>");
    caption->setToolTip(keysText);
    readouts_->hide();
    // One label for each marker there can be, made hidden now; refresh() then only changes texts
    // and visibility and never has to touch the layout.
    for (int i = 0; i < meter::kMostMarkers; ++i) {
        auto* label = new QLabel(readouts_);
        label->setObjectName(QStringLiteral("markerReadout%1").arg(i + 1));
        // Its figures are its name (they begin with the marker's number); what it is, its
        // description, as the peak's readouts have it.
        label->setAccessibleDescription(tr("Marker"));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setFocusPolicy(Qt::StrongFocus);
        label->setWordWrap(true);
        label->hide();
        line->addWidget(label, i, 1);
        readingLabels_.push_back(label);
    }
    line->setColumnStretch(1, 1);
    plot.setWhatsThis(keysText);
    // How to set one, until one is set.
    keys_ = keysText;
    plot.setToolTip(keys_);

    // The peak list, in a dock of its own.
    dock_ = new QDockWidget(tr("Peak list"), &window);
    // A main window's saveState() and restoreState() know a dock by its object name: changing it
    // loses the place saved for it.
    dock_->setObjectName(QStringLiteral("peakListDock"));
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    auto* countLine = new QHBoxLayout;
    auto* countCaption = new QLabel(tr("Pea&ks listed"), panel);
    countBox_ = new QSpinBox(panel);
    countBox_->setObjectName(QStringLiteral("peakCountBox"));
    countBox_->setRange(1, kMostPeaks);
    countBox_->setValue(kFirstPeakCount);
    countCaption->setBuddy(countBox_);
    countLine->addWidget(countCaption);
    countLine->addWidget(countBox_);
    countLine->addStretch();
    column->addLayout(countLine);
    table_ = new QTableWidget(0, 3, panel);
    table_->setObjectName(QStringLiteral("peakTable"));
    table_->setAccessibleName(tr("Strongest peaks"));
    table_->setHorizontalHeaderLabels({tr("Frequency"), tr("Level"), tr("Note")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    // The count of bins takes in the neighbours on both sides and the bin itself, hence twice the
    // neighbours plus one.
    table_->setToolTip(tr("Peaks standing %1 dB or more above the median of the %2 bins around them, read between bins")
                           .arg(meter::kPeakProminenceDb)
                           .arg(2 * meter::kPeakNeighbourBins + 1));
    column->addWidget(table_);
    dock_->setWidget(panel);
    dock_->hide();
    QAction* show = dock_->toggleViewAction();
    show->setText(tr("Peak &list"));
    show->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    auto* listDue = new QTimer(this);
    listDue->setInterval(kListInterval);
    // Shared by the timer, the count box and the dock's appearance. With a difference on the plot
    // listedPeaks() is empty and the table is cleared.
    const auto refill = Guarded([this] {
        const std::vector<meter::Peak> peaks = listedPeaks();
        table_->setRowCount(int(peaks.size()));
        for (std::size_t i = 0; i < peaks.size(); ++i) {
            const std::optional<meter::Note> note = meter::noteOf(peaks[i].frequencyHz);
            const QString cells[] = {frequencyText(peaks[i].frequencyHz), levelText(peaks[i].levelDb),
                                     note ? noteText(*note) : QString()};
            for (int c = 0; c < 3; ++c) {
                // Rows added by setRowCount() have no items yet, and item() gives null for them;
                // existing items are reused. The table owns those handed to setItem().
                QTableWidgetItem* item = table_->item(int(i), c);
                if (!item)
                    table_->setItem(int(i), c, item = new QTableWidgetItem);
                // Most ticks change few cells; leaving equal ones alone spares their repaint.
                if (item->text() != cells[c])
                    item->setText(cells[c]);
            }
        }
    });
    connect(listDue, &QTimer::timeout, this, refill);
    connect(countBox_, &QSpinBox::valueChanged, this, refill);
    // Filled at once on showing, as the timer's first tick comes only an interval later. Stopped
    // while hidden, so no peaks are searched for that nobody sees.
    connect(dock_, &QDockWidget::visibilityChanged, this, Guarded([this, listDue, refill] {
        if (dock_->isVisible()) {
            refill();
            listDue->start();
        } else {
            listDue->stop();
        }
    }));
}

PlotMarkers::~PlotMarkers() = default;

QString PlotMarkers::markerName(int number)
{
    return tr("Marker %1").arg(number);
}

// Asked of the plot each time and not kept, since zooming or resizing changes it.
meter::FrequencyAxis PlotMarkers::axis() const
{
    return plot_.frequencyAxis();
}

// Only stores the choice: the lines under the plot take it up at the next refresh(), the layer at
// its next repaint.
void PlotMarkers::setWindow(meter::WindowFunction window)
{
    window_ = window;
}

std::vector<meter::MarkerReading> PlotMarkers::readings() const
{
    return meter::readMarkers(markers_, plot_.mainTrace(), plot_.traces().binHz, window_, axis(), peaksAreTones());
}

bool PlotMarkers::peaksAreTones() const
{
    return !plot_.scale().difference;
}

std::vector<meter::Peak> PlotMarkers::listedPeaks() const
{
    // Returning before the search also keeps the peaks out of the CSV while the list is hidden.
    if (!dock_->isVisible() || !peaksAreTones())
        return {};
    return meter::strongestPeaks(plot_.mainTrace(), plot_.traces().binHz, window_, std::size_t(countBox_->value()));
}

std::string PlotMarkers::csvComments() const
{
    // The CSV's columns are the spectrum's, in dBFS, whatever the plot shows: a marker's
    // reading of a difference does not go with them.
    if (!peaksAreTones())
        return {};
    return meter::markerCsvComments(readings()) + meter::peakCsvComments(listedPeaks());
}

QStringList PlotMarkers::readingTexts() const
{
    QStringList texts;
    for (const meter::MarkerReading& reading : readings())
        texts << readingText(reading, !peaksAreTones());
    return texts;
}

// Brings the lines up to date with the trace shown. Runs after each edit by way of changed(), and
// has to be called when the plot gets a new trace.
void PlotMarkers::refresh()
{
    // A new recording may end its band lower.
    const std::size_t bins = plot_.mainTrace().size();
    // Without a trace or a bin width the band's end is unknown, so the markers are left as they
    // are until there is one.
    if (bins > 0 && plot_.traces().binHz > 0 && !markers_.empty()) {
        const std::size_t before = markers_.markers().size();
        // The last bin's frequency, one bin width less than the count would suggest: 4097 bins of
        // 5.859375 Hz end at 4096 × 5.859375 = 24000 Hz.
        markers_.keepUpTo(double(bins - 1) * plot_.traces().binHz);
        if (markers_.markers().size() != before)
            layer_->update();
    }
    const QStringList now = readingTexts();
    readouts_->setVisible(!now.empty());
    plot_.setToolTip(now.empty() ? keys_ : QString());
    // Lines are filled from the top in the order of the readings, not by marker number: with
    // marker 2 alone set, its text stands in the first label.
    for (qsizetype i = 0; i < qsizetype(readingLabels_.size()); ++i) {
        QLabel* label = readingLabels_[std::size_t(i)];
        const QString text = i < now.size() ? now[i] : QString();
        // An unchanged text is not set again, so a reader's selection in it survives the refresh.
        if (label->text() != text)
            label->setText(text);
        label->setVisible(i < now.size());
    }
}

// Called after any edit, and also when a marker is merely made active, because the highlight moves
// with it. The lines are refilled before the signal goes out, so a listener finds them already
// matching the set.
void PlotMarkers::changed()
{
    layer_->update();
    refresh();
    emit markersChanged();
}

void PlotMarkers::place(double hz)
{
    markers_.place(hz);
    changed();
}

bool PlotMarkers::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &plot_)
        return false;
    // Stays false unless a handler claims the event; the plot then handles it as usual. Mouse
    // moves are not filtered at all, since the plot needs them for its crosshair and a drag
    // follows that.
    bool taken = false;
    RunHandler([&] {
        switch (event->type()) {
        case QEvent::Resize:
            // The layer is in no layout, so it has to be resized with the plot by hand.
            layer_->setGeometry(plot_.rect());
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            taken = mouse(event);
            break;
        case QEvent::KeyPress:
            taken = key(event);
            break;
        default:
            break;
        }
    });
    return taken;
}

bool PlotMarkers::mouse(QEvent* event)
{
    const auto* click = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonRelease) {
        // Only the release that ends a drag is kept from the plot; releases of other buttons, or
        // with nothing dragged, pass through.
        const bool dragging = dragged_ != 0 && click->button() == Qt::LeftButton;
        if (dragging)
            dragged_ = 0;
        return dragging;
    }
    // No point means the mouse is not on anything the plot can read, and the press is left to the
    // plot.
    const std::optional<MeterPlot::Point> at = plot_.pointed();
    if (!at)
        return false;
    // Markers are numbered from 1, so 0 can stand for none near. The test uses the mouse's own x,
    // while a new marker takes the crosshair's frequency, which may have landed on a peak.
    const int near = markers_.markerNear(axis(), click->position().x(), meter::kSnapPixels);
    if (click->button() == Qt::RightButton && near) {
        markers_.remove(near);
        changed();
        return true;
    }
    if (click->button() != Qt::LeftButton)
        return false;
    plot_.setFocus(Qt::MouseFocusReason);
    // A marker within reach is picked up rather than a second one set beside it.
    if (near) {
        markers_.activate(near);
        changed();
    } else {
        place(at->frequencyHz);
    }
    // Both branches above must leave the marker in question active: that is how the drag learns
    // which one to move, be it picked up or newly set.
    dragged_ = markers_.active();
    return true;
}

bool PlotMarkers::key(QEvent* event)
{
    const auto* press = static_cast<QKeyEvent*>(event);
    // The keypad's digits, arrows and Delete carry this modifier, and would otherwise fail the
    // exact comparisons below.
    const Qt::KeyboardModifiers modifiers = press->modifiers() & ~Qt::KeypadModifier;
    const std::span<const double> trace = plot_.mainTrace();
    const double binHz = plot_.traces().binHz;
    const meter::FrequencyAxis frequency = axis();
    if (press->key() == Qt::Key_M && modifiers == Qt::NoModifier) {
        // The key is taken even with nothing to mark; the negated test also catches a NaN bin
        // width.
        if (trace.empty() || !(binHz > 0))
            return true;
        // Where the crosshair is; else on the strongest peak; else mid-axis.
        if (const auto at = plot_.pointed())
            place(at->frequencyHz);
        else if (const auto peak = plot_.peak())
            place(peak->frequencyHz);
        else
            place(frequency.frequencyAt(frequency.left + frequency.width / 2));
        return true;
    }
    if (press->key() >= Qt::Key_1 && press->key() < Qt::Key_1 + meter::kMostMarkers && modifiers == Qt::NoModifier) {
        // The key codes of the digits are consecutive, so Key_3 less Key_0 is 3. A digit whose
        // marker is not set is still taken, but changes nothing.
        if (markers_.activate(press->key() - Qt::Key_0))
            changed();
        return true;
    }
    const meter::Marker* active = markers_.find(markers_.active());
    if (!active)
        return false;
    // Copied out, because the edits below change the very set the pointer leads into.
    const int number = active->number;
    const double hz = active->frequencyHz;
    switch (press->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int direction = press->key() == Qt::Key_Right ? 1 : -1;
        if (modifiers == Qt::ControlModifier) {
            // With no further peak that way the marker stays put, and the key still counts as
            // handled.
            if (const auto peak = meter::nextPeak(trace, binHz, window_, frequency, hz, direction))
                markers_.move(number, peak->frequencyHz);
        } else if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) {
            const double pixels = modifiers == Qt::ShiftModifier ? kLongStepPixels : 1;
            // Steps are in pixels, so they grow finer with the zoom: with 20000 Hz over 1000
            // pixels on a linear axis a step is 20 Hz, with Shift 200 Hz.
            markers_.move(number, meter::steppedFrequency(frequency, hz, direction * pixels));
        } else {
            return false;
        }
        changed();
        return true;
    }
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Only Shift alone clears the set; with any other modifiers the active marker goes by
        // itself.
        if (modifiers == Qt::ShiftModifier)
            markers_.clear();
        else
            markers_.remove(number);
        changed();
        return true;
    default:
        return false;
    }
}

} // namespace quavera
