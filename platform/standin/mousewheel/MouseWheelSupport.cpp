/*
 * An application-wide event filter turns wheel events over one watched window into roll messages,
 * while a separate support window answers scroll-line queries. Until Watch names a window, wheel
 * events pass through untouched. Partial notches carry over between events.
 */
#include "platform/standin/mousewheel/MouseWheelSupport.h"

#include <QApplication>
#include <QWheelEvent>

#include <cstdint>

namespace quavera {
namespace {

LRESULT SupportWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == RegisterWindowMessageA(kScrollLinesMessage))
        return QApplication::wheelScrollLines();
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

MouseWheelSupport::MouseWheelSupport()
    : supportWindow_(CreateWindowA(kWheelSupportClass, kWheelSupportTitle, &SupportWindowProc)),
      rollMessage_(RegisterWindowMessageA(kRollMessage))
{
    QCoreApplication::instance()->installEventFilter(this);
}

MouseWheelSupport::~MouseWheelSupport() { DestroyWindow(supportWindow_); }

void MouseWheelSupport::Watch(QWidget* window, HWND target)
{
    window_ = window;
    target_ = target;
    pendingRotation_ = 0;
}

bool MouseWheelSupport::eventFilter(QObject* watched, QEvent* event)
{
    // Wheel events for a native QWindow pass, so Qt can still route them to a widget.
    if (event->type() != QEvent::Wheel || !watched->isWidgetType() || !window_)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window_)
        return false;

    const int rotation = static_cast<QWheelEvent*>(event)->angleDelta().y();
    if ((rotation > 0 && pendingRotation_ < 0) || (rotation < 0 && pendingRotation_ > 0))
        pendingRotation_ = 0;
    pendingRotation_ += rotation;
    // Division truncates towards zero: -250 sends -240 and leaves -10 pending.
    const int whole = pendingRotation_ / kWheelNotch * kWheelNotch;
    if (whole != 0) {
        pendingRotation_ -= whole;
        const QPoint at = static_cast<QWheelEvent*>(event)->globalPosition().toPoint();
        // Going through 32 bits keeps a negative rotation from being sign-extended into a wider
        // WPARAM.
        const auto wParam = static_cast<WPARAM>(static_cast<std::uint32_t>(whole));
        // The masks keep a negative coordinate from spilling into the other half.
        const auto lParam = static_cast<LPARAM>(
            (static_cast<std::uint32_t>(at.y() & 0xFFFF) << 16) |
            static_cast<std::uint32_t>(at.x() & 0xFFFF));
        SendMessageA(target_, rollMessage_, wParam, lParam);
    }
    return true;
}

} // namespace quavera
