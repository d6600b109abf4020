/*
 * Centres windows in two passes, driven by the events that reach the filter. The show event of a
 * qualifying widget moves its QWindow and marks it; the first exposure that finds the mark clears
 * it and centres again. Both passes go through CentreFrameOnScreen().
 */
#include "platform/standin/vcl/ScreenCentring.h"

#include <QEvent>
#include <QExposeEvent>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace quavera {

namespace {

bool isWindowOrBox(const QWidget* widget)
{
    const Qt::WindowType type = widget->windowType();
    return widget->isWindow() && (type == Qt::Window || type == Qt::Dialog) &&
           !widget->property(kPlacesItself).toBool();
}

} // namespace

void CentreFrameOnScreen(QWindow* window)
{
    QScreen* screen = window->screen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    // A frame already in place is left alone, so the second pass requests no move when the first
    // one was right.
    if (frame.topLeft() != window->framePosition())
        window->setFramePosition(frame.topLeft());
}

bool ScreenCentring::eventFilter(QObject* watched, QEvent* event)
{
    // The window waits for its first exposure after a show; the mark lives on the window.
    static constexpr const char* kAwaitingExpose = "quaveraCentreWhenExposed";
    switch (event->type()) {
    case QEvent::Show:
        if (watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            // windowHandle() is null until the native window exists; without it there is nothing
            // to move or mark.
            if (isWindowOrBox(widget) && widget->windowHandle()) {
                CentreFrameOnScreen(widget->windowHandle());
                widget->windowHandle()->setProperty(kAwaitingExpose, true);
            }
        }
        break;
    case QEvent::Expose:
        if (watched->isWindowType()) {
            auto* window = static_cast<QWindow*>(watched);
            // The first exposure after the map: the window manager has framed it by now.
            if (window->isExposed() && window->property(kAwaitingExpose).toBool()) {
                // Clearing the mark limits this to one exposure per show, so a window the user has
                // moved since stays put when exposed again.
                window->setProperty(kAwaitingExpose, QVariant());
                CentreFrameOnScreen(window);
            }
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quavera
