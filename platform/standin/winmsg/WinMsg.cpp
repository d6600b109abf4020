#include "platform/standin/winmsg/WinMsg.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quavera {
namespace {

QEvent::Type postedMessageType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// A message posted inside a batch, waiting for the batch's end.
struct WaitingMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

struct MessageBatches {
    int open = 0;             // batches whose work is running
    bool handingOn = false;   // the waiting messages are being handed to their windows
    std::vector<WaitingMessage> waiting; // kept between batches: no allocation once grown
    std::size_t next = 0;     // the first of `waiting` not handed on yet
    int queued = 0;           // messages in Qt's event queue
};

MessageBatches& batches()
{
    static MessageBatches b;
    return b;
}

// A posted message on its way through Qt's event queue, in order with everything else
// posted on the GUI thread.
struct PostedMessage : QEvent {
    explicit PostedMessage(const WaitingMessage& m) : QEvent(postedMessageType()), message(m)
    {
        ++batches().queued;
    }
    ~PostedMessage() override { --batches().queued; }
    PostedMessage(const PostedMessage&) = delete;
    PostedMessage& operator=(const PostedMessage&) = delete;
    WaitingMessage message;
};

// Receives the posted messages on the GUI thread and hands each to its window.
class WindowReceiver : public QObject {
protected:
    bool event(QEvent* e) override
    {
        if (e->type() != postedMessageType())
            return QObject::event(e);
        // SendMessageA looks the window's current procedure up at this moment, and drops
        // the message if the window has gone meanwhile.
        const WaitingMessage& posted = static_cast<PostedMessage*>(e)->message;
        SendMessageA(posted.hwnd, posted.msg, posted.wParam, posted.lParam);
        return true;
    }
};

struct Window {
    std::string className;
    std::string title;
    WNDPROC proc;
    std::shared_ptr<TWndMethod> method; // set for utility windows only
};

struct WindowTable {
    std::map<std::uintptr_t, Window> windows;
    std::uintptr_t lastId = 0;
    std::map<std::string, UINT> registeredMessages;
    UINT nextRegistered = kFirstRegisteredMessage;
};

WindowTable& table()
{
    static WindowTable t;
    return t;
}

// Made with the first window and kept for the life of the process: a window may be
// destroyed from inside its own procedure, so the receiver must not go with any window.
WindowReceiver* receiver()
{
    static auto* r = new WindowReceiver;
    return r;
}

std::uintptr_t idOf(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }

void postToQueue(const WaitingMessage& message)
{
    QCoreApplication::postEvent(receiver(), new PostedMessage(message));
}

// The messages that wait in the batch go into Qt's queue, in their order, ahead of anything
// posted after them.
void queueWaiting()
{
    auto& b = batches();
    for (; b.next < b.waiting.size(); ++b.next)
        postToQueue(b.waiting[b.next]);
    b.waiting.clear();
    b.next = 0;
}

void handOnWaiting()
{
    auto& b = batches();
    struct Finished {
        ~Finished()
        {
            // What a procedure's throw or post left waiting goes through the queue.
            batches().handingOn = false;
            try {
                queueWaiting();
            } catch (...) {
            }
        }
    } finished;
    b.handingOn = true;
    while (b.next < b.waiting.size()) {
        const WaitingMessage m = b.waiting[b.next++];
        SendMessageA(m.hwnd, m.msg, m.wParam, m.lParam);
    }
}

std::string lowerAscii(const char* s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

HWND insertWindow(Window window)
{
    receiver();
    auto& t = table();
    const std::uintptr_t id = ++t.lastId;
    t.windows.emplace(id, std::move(window));
    return reinterpret_cast<HWND>(id);
}

LRESULT callMethod(const std::shared_ptr<TWndMethod>& method, UINT msg, WPARAM wParam,
                   LPARAM lParam)
{
    if (!method)
        return 0;
    TMessage message{msg, wParam, lParam, 0};
    (*method)(message);
    return message.Result;
}

// The procedure of every utility window: passes the message to that window's method.
LRESULT utilityWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto& t = table();
    auto it = t.windows.find(idOf(hwnd));
    if (it == t.windows.end())
        return 0;
    // A copy: the method may destroy its own window.
    const std::shared_ptr<TWndMethod> method = it->second.method;
    return callMethod(method, msg, wParam, lParam);
}

// The pool behind MakeObjectInstance: slot i is reached through trampoline<i>.
struct ObjectInstances {
    std::array<std::shared_ptr<TWndMethod>, kObjectInstances> methods;
};

ObjectInstances& instances()
{
    static ObjectInstances pool;
    return pool;
}

template <std::size_t Slot>
LRESULT trampoline(HWND, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A copy: the method may free its own instance.
    const std::shared_ptr<TWndMethod> method = instances().methods[Slot];
    return callMethod(method, msg, wParam, lParam);
}

template <std::size_t... Slots>
constexpr std::array<WNDPROC, sizeof...(Slots)> makeTrampolines(std::index_sequence<Slots...>)
{
    return {&trampoline<Slots>...};
}

constexpr auto kTrampolines = makeTrampolines(std::make_index_sequence<kObjectInstances>{});

} // namespace

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

HWND CreateWindowA(const char* className, const char* windowName, WNDPROC proc)
{
    if (!className)
        return nullptr;
    return insertWindow(Window{className, windowName ? windowName : "",
                               proc ? proc : &DefWindowProcA, nullptr});
}

// Messages still queued for the window find it gone when they are dispatched.
bool DestroyWindow(HWND hwnd)
{
    auto& t = table();
    auto it = t.windows.find(idOf(hwnd));
    if (it == t.windows.end())
        return false;
    // Released once the window is out of the table: the method may own anything, even
    // something that destroys other windows.
    const std::shared_ptr<TWndMethod> method = std::move(it->second.method);
    t.windows.erase(it);
    return true;
}

bool IsWindow(HWND hwnd)
{
    auto& t = table();
    return t.windows.count(idOf(hwnd)) != 0;
}

HWND AllocateHWnd(TWndMethod method)
{
    return insertWindow(Window{"QuaveraUtilityWindow", "", &utilityWindowProc,
                               std::make_shared<TWndMethod>(std::move(method))});
}

void DeallocateHWnd(HWND hwnd) { DestroyWindow(hwnd); }

WNDPROC MakeObjectInstance(TWndMethod method)
{
    if (!method)
        return nullptr;
    auto& pool = instances();
    for (std::size_t slot = 0; slot < pool.methods.size(); ++slot) {
        if (!pool.methods[slot]) {
            pool.methods[slot] = std::make_shared<TWndMethod>(std::move(method));
            return kTrampolines[slot];
        }
    }
    return nullptr;
}

void FreeObjectInstance(WNDPROC proc)
{
    auto& pool = instances();
    for (std::size_t slot = 0; slot < kTrampolines.size(); ++slot)
        if (kTrampolines[slot] == proc)
            pool.methods[slot].reset();
}

bool PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(hwnd))
        return false;
    auto& b = batches();
    const WaitingMessage message{hwnd, msg, wParam, lParam};
    if (b.open > 0) {
        b.waiting.push_back(message);
        return true;
    }
    queueWaiting(); // posted from a procedure that a batch's end runs: the rest go first
    postToQueue(message);
    return true;
}

namespace detail {

void beginMessageBatch() { ++batches().open; }

void endMessageBatch(bool completed)
{
    auto& b = batches();
    if (--b.open > 0)
        return;
    if (completed && !b.handingOn && b.queued == 0)
        handOnWaiting();
    else
        queueWaiting();
}

} // namespace detail

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto& t = table();
    auto it = t.windows.find(idOf(hwnd));
    if (it == t.windows.end())
        return 0;
    const WNDPROC proc = it->second.proc;
    return proc(hwnd, msg, wParam, lParam);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

UINT RegisterWindowMessageA(const char* name)
{
    if (!name || !*name)
        return 0;
    auto& t = table();
    const std::string key = lowerAscii(name);
    auto it = t.registeredMessages.find(key);
    if (it != t.registeredMessages.end())
        return it->second;
    if (t.nextRegistered > kLastRegisteredMessage)
        return 0;
    const UINT id = t.nextRegistered++;
    t.registeredMessages.emplace(key, id);
    return id;
}

HWND FindWindowA(const char* className, const char* windowName)
{
    auto& t = table();
    const std::string wantedClass = className ? lowerAscii(className) : std::string();
    for (const auto& [id, window] : t.windows) {
        if (className && lowerAscii(window.className.c_str()) != wantedClass)
            continue;
        if (windowName && window.title != windowName)
            continue;
        return reinterpret_cast<HWND>(id);
    }
    return nullptr;
}

LONG_PTR GetWindowLongA(HWND hwnd, int index)
{
    if (index != GWL_WNDPROC)
        return 0;
    auto& t = table();
    auto it = t.windows.find(idOf(hwnd));
    if (it == t.windows.end())
        return 0;
    return reinterpret_cast<LONG_PTR>(it->second.proc);
}

LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR newValue)
{
    if (index != GWL_WNDPROC)
        return 0;
    auto& t = table();
    auto it = t.windows.find(idOf(hwnd));
    if (it == t.windows.end())
        return 0;
    const auto previous = reinterpret_cast<LONG_PTR>(it->second.proc);
    auto* proc = reinterpret_cast<WNDPROC>(newValue);
    it->second.proc = proc ? proc : &DefWindowProcA;
    return previous;
}

} // namespace quavera
