#pragma once
// Window messages: the small part of a window system that the components rely on.
//
// A window is a handle with a class name, a title and a current window procedure. Messages
// reach a window in two ways: SendMessageA calls its procedure at once on the caller's
// thread; PostMessageA queues the message on the GUI thread's Qt event loop (through
// QCoreApplication::postEvent), and when the loop dispatches it, the procedure that the
// window has at that moment handles it. A message posted to a window that is destroyed
// before dispatch is dropped. Everything belongs to the GUI thread, the one thread that
// creates, destroys, posts to and dispatches for the windows, so nothing here is locked.
//
// Handles are never reused while the process runs, so a stale handle stays invalid.
// Values are pointer-sized, as on a 64-bit Windows: a procedure stored with SetWindowLongA
// (GWL_WNDPROC) comes back unchanged from GetWindowLongA.
#include <cstdint>
#include <functional>

namespace quavera {

struct HWND__;
using HWND = HWND__*;          // opaque: never dereferenced, 0 means no window
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr int GWL_WNDPROC = -4;
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
// Identifiers that RegisterWindowMessageA hands out.
inline constexpr UINT kFirstRegisteredMessage = 0xC000;
inline constexpr UINT kLastRegisteredMessage = 0xFFFF;

// One message as an object's handler sees it; the handler sets Result.
struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};
using TWndMethod = std::function<void(TMessage&)>;

// The default handling of a message: nothing happens, the result is 0.
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// An ordinary window of the given class and title that FindWindowA can find; its procedure
// is `proc` (DefWindowProcA when null). Returns 0 when className is null.
HWND CreateWindowA(const char* className, const char* windowName, WNDPROC proc = nullptr);
// Destroys the window; messages still queued for it are dropped. False for an invalid handle.
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);

// A hidden utility window whose messages go to `method` (an operation of an object).
// DeallocateHWnd destroys it; no message reaches the method afterwards.
HWND AllocateHWnd(TWndMethod method);
void DeallocateHWnd(HWND hwnd);

// A callable window procedure bound to `method`: calling it passes the message to the
// method and returns the Result the method set. The procedures come from a fixed pool of
// kObjectInstances; MakeObjectInstance returns null when all are in use or method is empty.
// FreeObjectInstance releases one (null is ignored); the procedure must no longer be
// installed in any window by then.
inline constexpr int kObjectInstances = 64;
WNDPROC MakeObjectInstance(TWndMethod method);
void FreeObjectInstance(WNDPROC proc);

// Queues the message for the window; false (and nothing queued) for an invalid handle.
// Inside RunAsMessageBatch the message waits for the batch's end instead.
bool PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Runs `work`, an event loop's own handling of something outside (a socket that became
// readable, a timer), and then hands the messages it posted to their windows at once, in
// the order posted, without a trip through Qt's event queue: an event and its allocation
// less for each. The procedures run after `work` has returned, each after the one before
// has returned, as the loop would run them. The messages go through Qt's queue as usual,
// in their order, when messages posted before them still wait there, when the batch ends
// inside a procedure (a modal loop that a handler runs must hand them on) or when `work`
// throws; and so do messages still waiting when a procedure posts one or throws. Batches
// nest: the outermost hands on what the inner ones posted.
template <typename Work>
void RunAsMessageBatch(Work&& work);

namespace detail {
void beginMessageBatch();
void endMessageBatch(bool completed);
} // namespace detail

template <typename Work>
void RunAsMessageBatch(Work&& work)
{
    detail::beginMessageBatch();
    try {
        work();
    } catch (...) {
        detail::endMessageBatch(false);
        throw;
    }
    detail::endMessageBatch(true);
}
// Calls the window's current procedure and returns its result; 0 for an invalid handle.
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Calls `proc` (null gives 0).
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The same name (ASCII letters compared without case) always gives the same identifier,
// from kFirstRegisteredMessage to kLastRegisteredMessage; 0 for a null or empty name or
// when every identifier is taken.
UINT RegisterWindowMessageA(const char* name);

// The first window with that class (compared without case) and exactly that title; a null
// argument matches any. 0 when there is none.
HWND FindWindowA(const char* className, const char* windowName);

// GWL_WNDPROC reads or replaces the window's procedure (SetWindowLongA returns the previous
// one; a null procedure stands for DefWindowProcA). Any other index, or an invalid
// handle, gives 0 and changes nothing.
LONG_PTR GetWindowLongA(HWND hwnd, int index);
LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR newValue);

} // namespace quavera
