#include "app/mainwindow/wheel/mswheel.h"

#include "platform/standin/vcl/Form.h"

#include <new>

namespace quavera {

tmswheel::tmswheel(QObject* AOwner) : QObject(AOwner)
{
    // The base constructor made this one of the owner's components; a throw below takes it
    // out again, and nothing on the form has changed by then.
    auto* form = dynamic_cast<TForm*>(AOwner);
    if (!form)
        throw EMSWheelError("Control parent must be a form!");
    int wheels = 0;
    for (QObject* component : form->children())
        if (dynamic_cast<tmswheel*>(component))
            ++wheels;
    if (wheels > 1)
        throw EMSWheelError("Only one instance of TMSWheel allowed on form");

    formWindow_ = form->Handle();
    savedWndProc_ = reinterpret_cast<WNDPROC>(GetWindowLongA(formWindow_, GWL_WNDPROC));
    ownWndProc_ = MakeObjectInstance([this](TMessage& message) { WndProc(message); });
    if (!ownWndProc_)
        throw std::bad_alloc();
    SetWindowLongA(formWindow_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(ownWndProc_));

    const HWND support = FindWindowA("MouseZ", "Magellan MSWHEEL");
    if (reinterpret_cast<LONG_PTR>(support) > 0) {
        const UINT scrollLinesMessage = RegisterWindowMessageA("MSH_SCROLL_LINES_MSG");
        scrollLines_ = static_cast<std::int32_t>(SendMessageA(support, scrollLinesMessage, 0, 0));
    }
    rollMessage_ = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
}

tmswheel::~tmswheel()
{
    // A form window destroyed before its components keeps its handle invalid for good, and
    // SetWindowLongA then changes nothing.
    if (savedWndProc_)
        SetWindowLongA(formWindow_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(savedWndProc_));
    FreeObjectInstance(ownWndProc_);
}

void tmswheel::WndProc(TMessage& message)
{
    message.Result =
        CallWindowProcA(savedWndProc_, formWindow_, message.Msg, message.WParam, message.LParam);
    if (message.Msg == rollMessage_ && rollMessage_ != 0 && OnWheelEvent) {
        const auto lParam = static_cast<std::uint32_t>(message.LParam);
        OnWheelEvent(static_cast<std::int32_t>(static_cast<std::uint32_t>(message.WParam)),
                     static_cast<std::int32_t>(lParam & 0xFFFFu),
                     static_cast<std::int32_t>(lParam >> 16), scrollLines_);
    }
}

} // namespace quavera
