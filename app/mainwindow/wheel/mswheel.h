#pragma once
// tmswheel: reports turns of the mouse wheel to its owner form. The mouse software sends a
// turn to the form's window as the registered message "MSWHEEL_ROLLMSG"; the component
// puts its own window procedure in front of the form's, passes every message on to the
// form's procedure first, and then fires OnWheelEvent for the roll message.
//
// Only a form may own one, and only one: otherwise construction fails with EMSWheelError,
// before anything on the form's window has changed. Destruction puts the form's procedure
// back.

#include "platform/standin/vcl/Errors.h"
#include "platform/standin/winmsg/WinMsg.h"

#include <QObject>

#include <cstdint>
#include <functional>

namespace quavera {

// zdelta: the rotation, 120 a notch, negative towards the user. xpos, ypos: the pointer's
// screen position, each 0 to 65535. ScrollLines: the mouse software's lines per notch, 0
// when there is none.
using TMouseWheelEvent = std::function<void(std::int32_t zdelta, std::int32_t xpos,
                                            std::int32_t ypos, std::int32_t ScrollLines)>;

class EMSWheelError : public Exception {
public:
    using Exception::Exception;
};

class tmswheel : public QObject {
public:
    explicit tmswheel(QObject* AOwner);
    ~tmswheel() override;

    TMouseWheelEvent OnWheelEvent;

private:
    void WndProc(TMessage& message);

    std::int32_t scrollLines_ = 0;
    UINT rollMessage_ = 0;
    WNDPROC savedWndProc_ = nullptr;
    WNDPROC ownWndProc_ = nullptr;
    HWND formWindow_ = nullptr;
};

} // namespace quavera
