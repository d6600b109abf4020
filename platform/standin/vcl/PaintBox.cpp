#include "platform/standin/vcl/PaintBox.h"

#include "platform/standin/vcl/Accessibility.h"
#include "platform/standin/vcl/Application.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace quavera {

namespace {

using namespace std::chrono_literals;

// A pop-up's closing uncovers the window at once; an exposure later than this comes from
// something else.
constexpr std::int64_t kShadowLifeMs = 1000;

// The application's presenter for `surface`; none under an application that has none.
std::unique_ptr<SurfacePresenter> applicationPresenter(TPaintBox& surface)
{
    const auto* application = dynamic_cast<const TApplication*>(QCoreApplication::instance());
    if (!application || !application->SurfacePresenters())
        return nullptr;
    return application->SurfacePresenters()(surface);
}

} // namespace

bool SurfacePresenter::PresentChanges(const QRegion& area, const std::vector<CanvasArea>& changed)
{
    QRect bounds;
    for (const CanvasArea& a : changed)
        bounds |= QRect(a.x1, a.y1, a.x2 - a.x1, a.y2 - a.y1);
    return Present(area | bounds);
}

std::chrono::nanoseconds SurfacePresenter::RefreshInterval(const QWidget& surface) const
{
    const QScreen* screen = surface.screen();
    const double hz = screen ? screen->refreshRate() : 0;
    return std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / (hz >= 1 ? hz : 60.0)));
}

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent), canvas_(0, 0)
{
    InstallAccessibleInterfaces();
    // Transparent: what lies beneath shows wherever this widget paints nothing.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    nextPresent_.setSingleShot(true);
    nextPresent_.setTimerType(Qt::PreciseTimer);
    connect(&nextPresent_, &QTimer::timeout, this, [this] { presentPending(); });
    // A present the window system never acknowledges (its window gone, say) holds back
    // the next one no longer than this.
    flightLimit_.setSingleShot(true);
    connect(&flightLimit_, &QTimer::timeout, this, [this] { PresentCompleted(); });
    clock_.start();
    // The program's pop-ups are seen closing wherever they belong.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

TPaintBox::~TPaintBox() = default;

void TPaintBox::SetCanvasSize(int width, int height)
{
    canvas_ = Canvas(width, height, clAqua, canvas_.Layout());
    wholeNext_ = true;
}

void TPaintBox::SetPresenter(std::unique_ptr<SurfacePresenter> presenter)
{
    presenter_ = std::move(presenter);
    wholeNext_ = true;
    inFlight_ = false;
    flightLimit_.stop();
    if (presenter_)
        canvas_.SetLayout(presenter_->Layout());
    watchWindow();
    followScreen();
}

void TPaintBox::ShowCanvas()
{
    if (!presenter_)
        SetPresenter(applicationPresenter(*this));
    // Where the screen shows something else than the canvas's last picture, this one goes
    // whole; elsewhere only what changed.
    picture_ = true;
    if (std::exchange(wholeNext_, false))
        pending_ = QRect(0, 0, canvas_.Width(), canvas_.Height());
    pending_ |= beneath_;
    const std::int64_t now = clock_.nsecsElapsed();
    pictureGap_ = std::chrono::nanoseconds(lastPictureNs_ < 0 ? 0 : now - lastPictureNs_);
    lastPictureNs_ = now;
    presentPending();
    DescriptionChanged();
}

void TPaintBox::SetDescriber(std::function<QString()> describe)
{
    describe_ = std::move(describe);
    DescriptionChanged();
}

QString TPaintBox::Description() const
{
    // Asked by a tool from the event loop: nothing may escape.
    try {
        return describe_ ? describe_() : QString();
    } catch (...) {
        return QString();
    }
}

void TPaintBox::DescriptionChanged()
{
    // Without a listening tool nothing is worded: the plot is drawn many times a second.
    if (!QAccessible::isActive())
        return;
    QString description = Description();
    if (description == toldDescription_)
        return;
    toldDescription_ = std::move(description);
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void TPaintBox::presentPending()
{
    if ((pending_.isEmpty() && !picture_) || inFlight_ || !presenter_)
        return;
    const std::chrono::nanoseconds interval = refreshInterval();
    if (!urgent_ && sinceLastPresent_.isValid()) {
        const std::chrono::nanoseconds since(sinceLastPresent_.nsecsElapsed());
        if (since < interval) {
            // The next picture presents this one's successor if it comes in time; the timer
            // only for a picture that no other follows (the last block of a recording, a
            // cursor redraw).
            const std::chrono::nanoseconds due = interval + std::min(pictureGap_, since) - since;
            if (!nextPresent_.isActive() || nextPresent_.remainingTimeAsDuration() > due)
                nextPresent_.start(std::chrono::ceil<std::chrono::milliseconds>(due));
            return;
        }
    }
    nextPresent_.stop();
    sinceLastPresent_.start();
    urgent_ = false;
    const QRegion area = std::exchange(pending_, QRegion());
    beneath_ -= area;
    picture_ = false;
    presenting_ = true;
    inFlight_ = presenter_->PresentChanges(area, canvas_.TakeChanges());
    presenting_ = false;
    if (inFlight_)
        flightLimit_.start(std::max<std::chrono::milliseconds>(
            50ms, std::chrono::ceil<std::chrono::milliseconds>(4 * interval)));
}

void TPaintBox::PresentCompleted()
{
    inFlight_ = false;
    flightLimit_.stop();
    presentPending();
}

void TPaintBox::paintEvent(QPaintEvent* event)
{
    if (presenter_)
        presenter_->Paint(*event);
    // A repaint of Qt's own (a widget beneath changed, say) hands the window what lies
    // beneath here, as the window system's do: the next picture puts the canvas back.
    if (!presenting_)
        beneath_ |= event->region();
}

void TPaintBox::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!presenter_)
        SetPresenter(applicationPresenter(*this));
    watchWindow();
    followScreen();
}

std::chrono::nanoseconds TPaintBox::refreshInterval()
{
    if (!refreshInterval_)
        refreshInterval_ = presenter_->RefreshInterval(*this);
    return *refreshInterval_;
}

void TPaintBox::followScreen()
{
    refreshInterval_.reset();
    QWindow* handle = window()->windowHandle();
    if (handle != followedWindow_) {
        disconnect(screenOfWindow_);
        followedWindow_ = handle;
        if (handle)
            screenOfWindow_ = connect(handle, &QWindow::screenChanged, this, [this] { followScreen(); });
    }
    disconnect(rateOfScreen_);
    if (QScreen* shown = screen())
        rateOfScreen_ = connect(shown, &QScreen::refreshRateChanged, this, [this] { refreshInterval_.reset(); });
}

void TPaintBox::watchWindow()
{
    // The window's exposures matter only to a presenter whose window system repaints
    // covered windows.
    QWindow* handle = presenter_ && presenter_->RepaintsCoveredWindows() ? window()->windowHandle() : nullptr;
    if (handle == watchedWindow_)
        return;
    if (watchedWindow_)
        watchedWindow_->removeEventFilter(this);
    watchedWindow_ = handle;
    if (handle)
        handle->installEventFilter(this);
}

QRegion TPaintBox::shadowedPart(const QRegion& exposed)
{
    const std::int64_t now = clock_.elapsed();
    std::erase_if(shadows_, [now](const Shadow& s) { return s.expiresMs <= now; });
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    QRegion shadowed;
    for (const Shadow& s : shadows_)
        shadowed |= exposed & QRegion(s.globalBounds.translated(-origin));
    return shadowed;
}

bool TPaintBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && (widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip))
            shadows_.push_back({widget->frameGeometry(), clock_.elapsed() + kShadowLifeMs});
        return false;
    }
    // The window system repaints the window from Qt's backing store: the part of the
    // surface exposed shows what lies beneath it, or the canvas again where a pop-up of
    // the program's own covered it.
    if (watched == watchedWindow_ && event->type() == QEvent::Expose
        && static_cast<QWindow*>(watched)->isExposed()) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        const QRegion exposed = static_cast<QExposeEvent*>(event)->region();
        QT_WARNING_POP
        const QRegion here = exposed.translated(-mapTo(window(), QPoint(0, 0))) & rect();
        if (here.isEmpty())
            return false;
        // Under a pop-up the surface showed the canvas, or what lay beneath if the window
        // system had repainted it before the pop-up came.
        const QRegion shadowed = shadowedPart(here);
        const QRegion restored = shadowed - beneath_;
        const QRegion uncovered = here - shadowed;
        beneath_ |= uncovered;
        if (!uncovered.isEmpty())
            presenter_->Uncovered(uncovered);
        if (!restored.isEmpty()) {
            // After Qt has repainted the exposed part from its backing store.
            QMetaObject::invokeMethod(
                this,
                [this, restored] {
                    pending_ |= restored - beneath_;
                    urgent_ = true;
                    presentPending();
                },
                Qt::QueuedConnection);
        }
    }
    return false;
}

} // namespace quavera
