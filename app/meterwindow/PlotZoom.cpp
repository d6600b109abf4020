/*
 * Holds the frequency span and top level the user wants, and changes them from the wheel, drags
 * and double clicks on the plot, a menu and a dialog. It moves no axis itself: it emits changed(),
 * and a listener reads the new values and applies them. No wanted span means the whole band. The
 * limits come from setBand(), and spans are cut to them both when set and again when read, so the
 * band may change in between.
 */
#include "app/meterwindow/PlotZoom.h"

#include "app/meterwindow/MeterPlot.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quavera {

namespace {

// A notch of the wheel (120 eighths of a degree) shows 80 % of the span, or moves the top 3 dB.
constexpr double kNotch = 120;
constexpr double kNotchZoom = 0.8;
constexpr double kNotchTopDb = 3;
// Zoom in and out from the menu: half the span, twice the span.
constexpr double kMenuZoom = 0.5;
// A drag shorter than this is a click.
constexpr double kLeastDragPixels = 4;

// What a drag covers, over the grid.
class DraggedBand : public QWidget {
public:
    explicit DraggedBand(QWidget* parent) : QWidget(parent)
    {
        // The band lies under the pointer during a drag and must not take the plot's mouse events.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlpha(60);
        painter.fillRect(rect(), fill);
        painter.setPen(palette().color(QPalette::Highlight));
        painter.drawLine(0, 0, 0, height());
        painter.drawLine(width() - 1, 0, width() - 1, height());
    }
};

enum class Place { Elsewhere, Grid, FrequencyAxis, LevelAxis };

// The frequency axis is the strip under the grid with its labels; the level axis the margin
// left of it.
Place placeOf(const MeterPlot& plot, QPointF at)
{
    // Tested first, and its edges count as inside, so a point on the bottom edge is the grid's.
    // The strip below has no lower limit but the plot's own; the corner below and left of the grid
    // belongs to neither axis.
    const QRectF g = plot.grid();
    if (g.contains(at))
        return Place::Grid;
    if (at.y() > g.bottom() && at.x() >= g.left() && at.x() <= g.right())
        return Place::FrequencyAxis;
    if (at.x() < g.left() && at.y() >= g.top() && at.y() <= g.bottom())
        return Place::LevelAxis;
    return Place::Elsewhere;
}

} // namespace

PlotZoom::PlotZoom(MeterPlot& plot) : QObject(&plot), plot_(plot), band_(new DraggedBand(&plot))
{
    // Qt runs the filter installed last first. PlotMarkers takes any left press on the grid, Shift
    // or not, so on a plot that has both, this object must be made after it for a Shift drag to
    // zoom rather than set a marker.
    plot_.installEventFilter(this);
}

// Leaves the wanted span alone and emits nothing; the caller reads span() again afterwards.
void PlotZoom::setBand(meter::FrequencyScale scale, double nyquistHz, double binHz)
{
    scale_ = scale;
    bounds_ = meter::spanBounds(scale, nyquistHz, binHz);
}

std::optional<meter::FrequencySpan> PlotZoom::span() const
{
    if (!wanted_)
        return std::nullopt;
    // Bounded on reading, without touching wanted_: a span wanted up to 20 kHz is cut under a band
    // ending at 16 kHz, and is back in full once the band reaches that far again.
    const meter::FrequencySpan shown = meter::boundedSpan(*wanted_, bounds_);
    if (meter::isWholeBand(shown, bounds_))
        return std::nullopt;
    return shown;
}

meter::FrequencySpan PlotZoom::shownOrWhole() const
{
    return span().value_or(meter::FrequencySpan{bounds_.lowestHz, bounds_.highestHz});
}

void PlotZoom::setWantedSpan(std::optional<meter::FrequencySpan> span)
{
    if (span == wanted_)
        return;
    wanted_ = span;
    emit changed();
}

void PlotZoom::show(meter::FrequencySpan span)
{
    // The whole band is stored as no span, not as its two numbers, so it stays whole when the band
    // grows: kept as numbers, 24 kHz would remain the end under a band of 48 kHz.
    setWantedSpan(meter::isWholeBand(span, bounds_) ? std::nullopt : std::optional(span));
}

void PlotZoom::setTopDb(double topDb)
{
    // Bounded before the comparison, so pushing on against a limit emits nothing.
    const double top = meter::boundedTopDb(topDb);
    if (top == topDb_)
        return;
    topDb_ = top;
    emit changed();
}

void PlotZoom::zoomBy(double factor)
{
    const meter::FrequencySpan now = shownOrWhole();
    // The middle as seen on the axis: the mean on a linear scale, the geometric mean otherwise.
    // For 100 to 10000 Hz the latter gives 1000 Hz, where the mean, 5050, would lie far to the
    // right.
    const double middle = scale_ == meter::FrequencyScale::Linear ? (now.lowHz + now.highHz) / 2
                                                                  : std::sqrt(now.lowHz * now.highHz);
    show(meter::boundedSpan(meter::zoomedSpan(now, scale_, middle, factor), bounds_));
}

void PlotZoom::reset()
{
    // Both values are cleared before a single signal, so no listener sees the span reset and the
    // top not yet.
    const bool changing = wanted_ || topDb_ != 0;
    wanted_.reset();
    topDb_ = 0;
    if (changing)
        emit changed();
}

void PlotZoom::askSpan(QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("spanDialog"));
    dialog.setWindowTitle(tr("Span and Top"));
    auto* form = new QFormLayout(&dialog);
    const meter::FrequencySpan now = shownOrWhole();
    const auto frequencyBox = [&](const char* name, double value) {
        auto* box = new QDoubleSpinBox(&dialog);
        box->setObjectName(QLatin1String(name));
        box->setDecimals(2);
        // The range has to come before the value: a spin box cuts what it is given to its present
        // range, which by default ends below 100.
        box->setRange(bounds_.lowestHz, bounds_.highestHz);
        box->setValue(value);
        return box;
    };
    QDoubleSpinBox* from = frequencyBox("spanFromBox", now.lowHz);
    QDoubleSpinBox* to = frequencyBox("spanToBox", now.highHz);
    auto* top = new QSpinBox(&dialog);
    top->setObjectName(QStringLiteral("topLevelBox"));
    top->setRange(int(meter::kLowestTopDb), int(meter::kHighestTopDb));
    top->setValue(int(topDb_));
    form->addRow(tr("&From (Hz):"), from);
    form->addRow(tr("&To (Hz):"), to);
    form->addRow(tr("Top &level (dBFS):"), top);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // Nothing changes before OK. The boxes are children of the dialog, which lives to the end of
    // this method, so they can still be read after exec().
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Bounds typed the wrong way round are taken the right way; too close, widened.
    show(meter::boundedSpan({from->value(), to->value()}, bounds_));
    setTopDb(top->value());
}

void PlotZoom::addActions(QMenu& menu, QWidget& dialogParent)
{
    const auto item = [&](const char* name, const QString& text, const QKeySequence& key, auto what) {
        QAction* action = menu.addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        // With this object as context the connection ends with it. The span action keeps a
        // reference to dialogParent, which therefore has to outlive the action.
        connect(action, &QAction::triggered, this, what);
        return action;
    };
    item("zoomInAction", tr("Zoom &In"), QKeySequence::ZoomIn, [this] { zoomBy(kMenuZoom); });
    item("zoomOutAction", tr("Zoom &Out"), QKeySequence::ZoomOut, [this] { zoomBy(1 / kMenuZoom); });
    item("spanAction", tr("&Span and Top..."), QKeySequence(), [this, &dialogParent] { askSpan(&dialogParent); });
    item("resetZoomAction", tr("&Reset Zoom"), QKeySequence(QStringLiteral("Ctrl+0")), [this] { reset(); });
}

// Needs dragFrom_ set, as it is read unchecked. The end is held within the grid, so a drag past
// its edge selects up to the edge.
void PlotZoom::dragTo(double x)
{
    const QRectF g = plot_.grid();
    dragAt_ = std::clamp(x, g.left(), g.right());
    const double left = std::min(*dragFrom_, dragAt_);
    band_->setGeometry(QRectF(left, g.top(), std::abs(dragAt_ - *dragFrom_), g.height()).toAlignedRect());
    band_->setVisible(std::abs(dragAt_ - *dragFrom_) >= kLeastDragPixels);
}

bool PlotZoom::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &plot_)
        return false;
    switch (event->type()) {
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint turn = wheel->angleDelta();
        // A purely sideways turn counts like an upright one.
        const int delta = turn.y() != 0 ? turn.y() : turn.x();
        const Place place = placeOf(plot_, wheel->position());
        if (place == Place::FrequencyAxis) {
            // Up (away from the user) narrows, about the frequency under the pointer.
            const double about = plot_.frequencyAxis().frequencyAt(wheel->position().x());
            // The exponent takes parts of a notch, so fine turns zoom smoothly: 240 gives 0.8² =
            // 0.64 of the span, 60 about 0.89, and -120 widens it to 1.25.
            show(meter::boundedSpan(meter::zoomedSpan(shownOrWhole(), scale_, about, std::pow(kNotchZoom, delta / kNotch)),
                                    bounds_));
            wheel->accept();
            return true;
        }
        if (place == Place::LevelAxis) {
            // Up raises the top; whole notches only, however the turn arrives.
            levelTurn_ += delta;
            // The rest is carried over: turns of 50, 50 and 50 add up to 150, which is one notch
            // with 30 left. Division truncates towards zero, so -150 likewise gives -1 and leaves
            // -30.
            const int notches = levelTurn_ / int(kNotch);
            levelTurn_ -= notches * int(kNotch);
            if (notches != 0)
                setTopDb(topDb_ + notches * kNotchTopDb);
            wheel->accept();
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const Place place = placeOf(plot_, mouse->position());
        // A plain press on the grid is passed on, free for setting markers.
        if (mouse->button() != Qt::LeftButton ||
            !(place == Place::FrequencyAxis || (place == Place::Grid && mouse->modifiers() & Qt::ShiftModifier)))
            return false;
        const QRectF g = plot_.grid();
        dragFrom_ = std::clamp(mouse->position().x(), g.left(), g.right());
        // Sets the drag's end to its start, so a release without any move measures zero and not
        // the distance to an earlier drag's end.
        dragTo(mouse->position().x());
        return true;
    }
    case QEvent::MouseMove:
        if (dragFrom_)
            dragTo(static_cast<QMouseEvent*>(event)->position().x());
        return false; // the crosshair follows the mouse as ever
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!dragFrom_ || mouse->button() != Qt::LeftButton)
            return false;
        dragTo(mouse->position().x());
        // Copied only after the last dragTo(), which still needs dragFrom_; the reset then ends
        // the drag before any listener hears of the new span.
        const double from = *dragFrom_;
        dragFrom_.reset();
        band_->hide();
        if (std::abs(dragAt_ - from) >= kLeastDragPixels) {
            const meter::FrequencyAxis axis = plot_.frequencyAxis();
            // Ordered by position, so dragging leftwards selects the same span as dragging
            // rightwards. A shorter drag is taken as a click and leaves the span alone.
            show(meter::boundedSpan({axis.frequencyAt(std::min(from, dragAt_)), axis.frequencyAt(std::max(from, dragAt_))},
                                    bounds_));
        }
        return true;
    }
    // Qt sends this in place of the second press, so no drag begins, and the release that follows
    // finds none to end. Each axis resets only its own value.
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const Place place = placeOf(plot_, mouse->position());
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (place == Place::FrequencyAxis) {
            setWantedSpan(std::nullopt);
            return true;
        }
        if (place == Place::LevelAxis) {
            setTopDb(0);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace quavera
