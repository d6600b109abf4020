#pragma once
// The mouse software that wheel-aware programs of the registered-message kind rely on,
// played on Qt:
//  - its window, class "MouseZ" titled "Magellan MSWHEEL", answers "MSH_SCROLL_LINES_MSG"
//    with the desktop's wheel scroll lines;
//  - a wheel turn over the watched window (any of its widgets) is sent to the target window
//    as "MSWHEEL_ROLLMSG": wParam the rotation as a 32-bit pattern (120 a notch, negative
//    towards the user), lParam the pointer's screen position (x in the low 16 bits, y in
//    the high 16). The turn goes nowhere else: no widget of the watched window sees it.
// Rotations finer than a notch (high-resolution wheels, touchpads) are added up and sent
// once they make whole notches; a turn the other way drops what was pending.
//
// It must exist before a component asks for the scroll lines, and lives on the GUI thread.

#include "platform/standin/winmsg/WinMsg.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace quavera {

inline constexpr const char* kWheelSupportClass = "MouseZ";
inline constexpr const char* kWheelSupportTitle = "Magellan MSWHEEL";
inline constexpr const char* kScrollLinesMessage = "MSH_SCROLL_LINES_MSG";
inline constexpr const char* kRollMessage = "MSWHEEL_ROLLMSG";
inline constexpr int kWheelNotch = 120;

class MouseWheelSupport : public QObject {
public:
    // Creates the support window and starts watching the application's wheel events.
    MouseWheelSupport();
    ~MouseWheelSupport() override;

    // From now on, wheel turns over `window` go to `target` as roll messages; until the
    // window is destroyed or another is watched.
    void Watch(QWidget* window, HWND target);

    HWND SupportWindow() const { return supportWindow_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HWND supportWindow_ = nullptr;
    UINT rollMessage_ = 0;
    QPointer<QWidget> window_;
    HWND target_ = nullptr;
    int pendingRotation_ = 0;
};

} // namespace quavera
