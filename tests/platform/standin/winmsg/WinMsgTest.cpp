/*
 * Checks window handles, window procedures and message delivery on top of Qt's event queue. The
 * procedures append what they handle to one shared log, `seen`, and the tests compare that log
 * with the order they expect. A sent message is handled inside the call, while a posted one waits
 * until the test drains the queue with dispatchPosted or the outermost batch ends. Later tests
 * cover procedures made from objects, batches of messages and registered identifiers.
 */
#include "platform/standin/winmsg/WinMsg.h"

#include <QCoreApplication>
#include <QThread>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace quavera;

namespace {

// What the plain procedures below saw, in order: "<proc>:<msg>".
std::vector<std::string> seen;
// Written by procA, so a test can check which thread a message was handled on.
Qt::HANDLE dispatchThread = nullptr;

LRESULT procA(HWND, UINT msg, WPARAM, LPARAM)
{
    seen.push_back("A:" + std::to_string(msg));
    dispatchThread = QThread::currentThreadId();
    return 1;
}

// The result depends on both parameters, so a right answer shows that both arrived and that the
// result came back: 40 and 2 give 42. lParam is signed, so 1 and -3 give -2.
LRESULT procB(HWND, UINT msg, WPARAM wParam, LPARAM lParam)
{
    seen.push_back("B:" + std::to_string(msg));
    return static_cast<LRESULT>(wParam) + lParam;
}

// Delivers what waits in this thread's queue without running an event loop, so the test decides
// when posted messages are handled.
void dispatchPosted() { QCoreApplication::sendPostedEvents(); }

class WinMsg : public ::testing::Test {
protected:
    // The log is global and would otherwise carry entries over from the test before.
    void SetUp() override { seen.clear(); }
};

TEST_F(WinMsg, PostedMessageIsHandledByTheProcedureCurrentAtDispatch)
{
    HWND w = CreateWindowA("Probe", "post", procA);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(PostMessageA(w, WM_USER + 1, 0, 0));
    EXPECT_TRUE(seen.empty()) << "a posted message waits for the event loop";
    // Swapped while the message waits: the procedure is looked up at dispatch, not stored with the
    // message.
    SetWindowLongA(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&procB));
    dispatchPosted();
    // WM_USER is 1024, so WM_USER + 1 is logged as 1025.
    EXPECT_EQ(seen, std::vector<std::string>{"B:1025"});
    DestroyWindow(w);
}

TEST_F(WinMsg, MessagesToADestroyedWindowAreDropped)
{
    HWND w = CreateWindowA("Probe", "gone", procA);
    // Accepted while the window lives; the window is then destroyed with the message still in the
    // queue.
    ASSERT_TRUE(PostMessageA(w, WM_USER, 0, 0));
    ASSERT_TRUE(DestroyWindow(w));
    dispatchPosted();
    EXPECT_TRUE(seen.empty());
    // Calls with a dead handle report failure through their result: false, or zero for a sent
    // message.
    EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
    EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 0);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(DestroyWindow(w));

    // Same class and title as before. Were the old handle given out again, messages meant for the
    // dead window could reach the new one.
    HWND next = CreateWindowA("Probe", "gone", procA);
    EXPECT_NE(next, w) << "handles are not reused";
    DestroyWindow(next);
}

// Posted messages take their turn in the one event queue of the GUI thread: in the order
// posted, between the other events posted meanwhile, and one posted while a message is
// handled comes after everything posted before it.
TEST_F(WinMsg, PostedMessagesRunOnTheGuiThreadInTheOrderPostedAmongOtherEvents)
{
    // Static, because the lambda has to stay captureless to convert to a plain window procedure
    // and still needs the handle.
    static HWND w = nullptr;
    w = CreateWindowA("Probe", "order", [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        // Message 4 is posted while 1 is being handled, when 2, 3 and the queued Qt calls already
        // wait, so it has to come last.
        if (msg == 1)
            PostMessageA(w, 4, 0, 0);
        return procA(hwnd, msg, wParam, lParam);
    });
    QObject other;
    // Cleared first, since a value left by an earlier test would satisfy the thread check below.
    dispatchThread = nullptr;
    for (UINT m = 1; m <= 3; ++m) {
        ASSERT_TRUE(PostMessageA(w, m, 0, 0));
        // A queued call shares the queue with the messages, so the log shows whether the two kinds
        // interleave as posted.
        QMetaObject::invokeMethod(&other, [m] { seen.push_back("Qt:" + std::to_string(m)); },
                                  Qt::QueuedConnection);
    }
    dispatchPosted();
    dispatchPosted(); // what the handlers posted
    EXPECT_EQ(seen, (std::vector<std::string>{"A:1", "Qt:1", "A:2", "Qt:2", "A:3", "Qt:3", "A:4"}));
    EXPECT_EQ(dispatchThread, QThread::currentThreadId());
    DestroyWindow(w);
}

TEST_F(WinMsg, SendMessageCallsTheProcedureAtOnceAndReturnsItsResult)
{
    HWND w = CreateWindowA("Probe", "send", procB);
    EXPECT_EQ(SendMessageA(w, WM_USER, 40, 2), 42);
    EXPECT_EQ(seen, std::vector<std::string>{"B:1024"});
    // Calls the given procedure directly; a null procedure yields zero.
    EXPECT_EQ(CallWindowProcA(&procB, w, WM_USER, 1, -3), -2);
    EXPECT_EQ(CallWindowProcA(nullptr, w, WM_USER, 1, 1), 0);
    DestroyWindow(w);
}

TEST_F(WinMsg, DefaultProcedureHandlesEverythingWithZero)
{
    // No procedure is passed, so the window gets the default one.
    HWND w = CreateWindowA("Probe", "default");
    EXPECT_EQ(GetWindowLongA(w, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&DefWindowProcA));
    EXPECT_EQ(SendMessageA(w, WM_USER, 7, 7), 0);
    EXPECT_EQ(DefWindowProcA(w, WM_MOUSEWHEEL, 120, 5), 0);
    DestroyWindow(w);
}

TEST_F(WinMsg, FindWindowMatchesClassAndTitle)
{
    // Both windows share a class, so the title has to tell them apart.
    HWND wheel = CreateWindowA("MouseZ", "Magellan MSWHEEL", procA);
    HWND other = CreateWindowA("MouseZ", "Other title", procA);
    EXPECT_EQ(FindWindowA("MouseZ", "Magellan MSWHEEL"), wheel);
    EXPECT_EQ(FindWindowA("mousez", "Magellan MSWHEEL"), wheel) << "class names ignore case";
    EXPECT_EQ(FindWindowA("MouseZ", "Other title"), other);
    // Titles match by exact case, unlike class names, and the start of a class name is not enough.
    EXPECT_EQ(FindWindowA("MouseZ", "magellan mswheel"), nullptr);
    EXPECT_EQ(FindWindowA("Mouse", "Magellan MSWHEEL"), nullptr);
    // A destroyed window can no longer be found.
    DestroyWindow(wheel);
    EXPECT_EQ(FindWindowA("MouseZ", "Magellan MSWHEEL"), nullptr);
    DestroyWindow(other);
    EXPECT_EQ(CreateWindowA(nullptr, "no class"), nullptr);
}

// An object whose handler becomes a window procedure, as a component subclassing a form
// does: it passes every message to the saved procedure first and returns its result.
struct Subclasser {
    HWND window = nullptr;
    // Has to be set before the object's procedure is installed, because handle() passes every
    // message on to it.
    WNDPROC saved = nullptr;
    std::vector<UINT> handled;
    void handle(TMessage& m)
    {
        m.Result = CallWindowProcA(saved, window, m.Msg, m.WParam, m.LParam);
        handled.push_back(m.Msg);
    }
};

TEST_F(WinMsg, ObjectInstanceSubclassesAWindowAndChainsToTheSavedProcedure)
{
    HWND form = CreateWindowA("TForm1", "Form1", procB);
    Subclasser sub;
    sub.window = form;
    // Read before the procedure is replaced; afterwards the window would answer with the new one.
    sub.saved = reinterpret_cast<WNDPROC>(GetWindowLongA(form, GWL_WNDPROC));
    EXPECT_EQ(sub.saved, &procB);

    // The instance holds a reference to `sub`, so `sub` has to outlive it.
    WNDPROC own = MakeObjectInstance([&sub](TMessage& m) { sub.handle(m); });
    ASSERT_NE(own, nullptr);
    // Setting returns the procedure that was in place before.
    EXPECT_EQ(SetWindowLongA(form, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(own)),
              reinterpret_cast<LONG_PTR>(&procB));
    EXPECT_EQ(GetWindowLongA(form, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(own));

    EXPECT_EQ(SendMessageA(form, WM_USER, 5, 6), 11) << "the saved procedure's result";
    PostMessageA(form, WM_USER + 2, 0, 0);
    dispatchPosted();
    EXPECT_EQ(sub.handled, (std::vector<UINT>{WM_USER, WM_USER + 2}));
    // The saved procedure saw both messages too, the sent one and the posted one.
    EXPECT_EQ(seen, (std::vector<std::string>{"B:1024", "B:1026"}));

    // The window gets its old procedure back before the instance is freed. In the other order it
    // would point at a released instance, which calls nothing, and its messages would go
    // unhandled.
    SetWindowLongA(form, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(sub.saved));
    FreeObjectInstance(own);
    SendMessageA(form, WM_USER + 3, 0, 0);
    EXPECT_EQ(sub.handled.size(), 2u) << "restored: the object sees no more messages";
    EXPECT_EQ(seen.back(), "B:1027");
    DestroyWindow(form);
}

TEST_F(WinMsg, ObjectInstancesAreDistinctAndComeFromAFixedPool)
{
    std::vector<WNDPROC> procs;
    std::vector<int> hits(kObjectInstances, 0);
    // Takes the whole pool, so an instance still held by an earlier test would make this loop
    // fail.
    for (int i = 0; i < kObjectInstances; ++i) {
        procs.push_back(MakeObjectInstance([&hits, i](TMessage& m) {
            ++hits[i];
            m.Result = i;
        }));
        ASSERT_NE(procs.back(), nullptr);
    }
    EXPECT_EQ(MakeObjectInstance([](TMessage&) {}), nullptr) << "pool exhausted";
    // An instance is an ordinary procedure and can be called without a window. Result i shows that
    // each one reaches its own method.
    for (int i = 0; i < kObjectInstances; ++i)
        EXPECT_EQ(procs[i](nullptr, WM_USER, 0, 0), i);
    EXPECT_EQ(hits, std::vector<int>(kObjectInstances, 1));

    FreeObjectInstance(procs[7]);
    EXPECT_EQ(procs[7](nullptr, WM_USER, 0, 0), 0) << "a released instance calls nothing";
    // The pool was full, so this succeeds only because the released place can be used again.
    WNDPROC again = MakeObjectInstance([](TMessage& m) { m.Result = 99; });
    EXPECT_EQ(again(nullptr, WM_USER, 0, 0), 99);
    FreeObjectInstance(again);
    for (int i = 0; i < kObjectInstances; ++i)
        FreeObjectInstance(procs[i]);
    // The pool has room again, so null here means that an empty method is refused.
    EXPECT_EQ(MakeObjectInstance(TWndMethod{}), nullptr);
}

TEST_F(WinMsg, UtilityWindowDeliversToItsMethodUntilDeallocated)
{
    std::vector<TMessage> got;
    HWND hidden = AllocateHWnd([&got](TMessage& m) {
        got.push_back(m);
        m.Result = 77;
    });
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(SendMessageA(hidden, WM_USER, 1, -1), 77);
    // All bits set and a negative value: a parameter cut to 32 bits on the way would show in
    // WParam on a 64-bit build.
    PostMessageA(hidden, WM_USER + 1, ~WPARAM{0}, LPARAM{-2});
    dispatchPosted();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].Msg, WM_USER + 1);
    EXPECT_EQ(got[1].WParam, ~WPARAM{0}) << "pointer-sized parameters pass unchanged";
    EXPECT_EQ(got[1].LParam, -2);

    // Still waiting when the window goes, so the dispatch below must not reach the method.
    PostMessageA(hidden, WM_USER + 2, 0, 0);
    DeallocateHWnd(hidden);
    dispatchPosted();
    EXPECT_EQ(got.size(), 2u) << "queued messages go with the window";
}

TEST_F(WinMsg, ProcedureMayDestroyItsWindowAndReplaceProceduresWhileDispatching)
{
    static HWND self;
    self = CreateWindowA("Probe", "self", [](HWND w, UINT msg, WPARAM, LPARAM) -> LRESULT {
        seen.push_back("self:" + std::to_string(msg));
        DestroyWindow(w);
        return 0;
    });
    PostMessageA(self, 1, 0, 0);
    // Already queued when the handler of message 1 destroys the window, so it is dropped and the
    // log ends with 1.
    PostMessageA(self, 2, 0, 0);
    dispatchPosted();
    EXPECT_EQ(seen, std::vector<std::string>{"self:1"});
}

// A window for the batches: each message is seen as "in:<msg>" when its procedure is
// entered and "out:<msg>" when it returns; `react` runs in between.
struct BatchWindow {
    // Static, since a window procedure is a plain function without an object. The constructor and
    // destructor clear it, so a reaction that refers to a test's locals never outlasts the window.
    static inline std::function<void(UINT)> react;
    static LRESULT proc(HWND, UINT msg, WPARAM, LPARAM)
    {
        seen.push_back("in:" + std::to_string(msg));
        if (react)
            react(msg);
        // Not reached when `react` throws: a message whose handler failed leaves an "in" without
        // an "out".
        seen.push_back("out:" + std::to_string(msg));
        return 0;
    }
    BatchWindow() : hwnd(CreateWindowA("Probe", "batch", &proc)) { react = nullptr; }
    ~BatchWindow()
    {
        react = nullptr;
        DestroyWindow(hwnd);
    }
    HWND hwnd;
};

// A batch hands its messages on when its work returns, in order, before anything waiting
// in Qt's queue: no event went through the queue for them.
TEST_F(WinMsg, BatchHandsItsMessagesOnAtItsEndWithoutQtsQueue)
{
    BatchWindow w;
    QObject other;
    // Queued before the batch begins, yet logged last: the batch's messages do not wait behind it.
    QMetaObject::invokeMethod(&other, [] { seen.push_back("Qt"); }, Qt::QueuedConnection);
    RunAsMessageBatch([&] {
        PostMessageA(w.hwnd, 1, 0, 0);
        // Message 2 keeps its place between 1 and 3 although an inner batch posted it.
        RunAsMessageBatch([&] { PostMessageA(w.hwnd, 2, 0, 0); });
        EXPECT_TRUE(seen.empty()) << "an inner batch leaves its messages to the outermost";
        PostMessageA(w.hwnd, 3, 0, 0);
        EXPECT_TRUE(seen.empty()) << "no procedure runs inside the work";
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"in:1", "out:1", "in:2", "out:2", "in:3", "out:3"}));
    dispatchPosted();
    EXPECT_EQ(seen.back(), "Qt");
}

// Messages keep the order posted and no procedure is entered inside another when messages
// posted before the batch still wait in Qt's queue, when a procedure posts while the batch
// hands on, and when a batch ends inside a procedure.
TEST_F(WinMsg, BatchKeepsTheOrderAndEntersNoProcedureInsideAnother)
{
    struct Case {
        const char* name;
        // With message 1 still in Qt's queue, the batch may not hand on 2 and 3 at its end, or
        // they would overtake it.
        bool firstPostedBefore; // message 1 posted outside the batch, which posts 2 and 3
        bool firstPosts;        // the procedure of message 1 posts 4
        bool firstRunsBatch;    // ... or runs a batch that posts 4
    };
    const Case cases[] = {
        {"behind the queue", true, false, false},
        {"a procedure posts", false, true, false},
        {"a batch inside a procedure", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        BatchWindow w;
        // Captures the window and the case by reference; both last until the end of this pass,
        // when the window's destructor clears the reaction.
        BatchWindow::react = [&](UINT msg) {
            if (msg == 1 && c.firstPosts)
                PostMessageA(w.hwnd, 4, 0, 0);
            if (msg == 1 && c.firstRunsBatch)
                RunAsMessageBatch([&] { PostMessageA(w.hwnd, 4, 0, 0); });
        };
        if (c.firstPostedBefore)
            PostMessageA(w.hwnd, 1, 0, 0);
        RunAsMessageBatch([&] {
            if (!c.firstPostedBefore)
                PostMessageA(w.hwnd, 1, 0, 0);
            PostMessageA(w.hwnd, 2, 0, 0);
            PostMessageA(w.hwnd, 3, 0, 0);
        });
        dispatchPosted();
        dispatchPosted();
        // Each "in" is followed at once by its own "out". A nested call would show as "in:1",
        // "in:4", and message 4 must come after 3 however it was posted.
        std::vector<std::string> expected = {"in:1", "out:1", "in:2", "out:2", "in:3", "out:3"};
        if (c.firstPosts || c.firstRunsBatch)
            expected.insert(expected.end(), {"in:4", "out:4"});
        EXPECT_EQ(seen, expected);
    }
}

// Covers both places an exception can come from: the work itself, and a procedure run while the
// batch hands its messages on.
TEST_F(WinMsg, ThrowInABatchLeavesTheRestToTheQueue)
{
    BatchWindow w;
    BatchWindow::react = [](UINT msg) {
        if (msg == 2)
            throw std::runtime_error("procedure");
    };
    EXPECT_THROW(RunAsMessageBatch([&] {
                     PostMessageA(w.hwnd, 1, 0, 0);
                     throw std::runtime_error("work");
                 }),
                 std::runtime_error);
    // The work failed, so the batch ran no procedure; message 1 waits in the queue for the next
    // dispatch.
    EXPECT_TRUE(seen.empty());
    dispatchPosted();
    EXPECT_EQ(seen, (std::vector<std::string>{"in:1", "out:1"})) << "the work's message is not lost";

    seen.clear();
    EXPECT_THROW(RunAsMessageBatch([&] {
                     PostMessageA(w.hwnd, 2, 0, 0);
                     PostMessageA(w.hwnd, 3, 0, 0);
                 }),
                 std::runtime_error);
    // The exception from the procedure of message 2 leaves the batch before 3 is handed on.
    EXPECT_EQ(seen, std::vector<std::string>{"in:2"});
    dispatchPosted();
    // Message 3 arrives through the queue, while 2 is not delivered a second time.
    EXPECT_EQ(seen, (std::vector<std::string>{"in:2", "in:3", "out:3"}));
}

TEST_F(WinMsg, GetAndSetWindowLongIgnoreOtherIndexesAndInvalidHandles)
{
    HWND w = CreateWindowA("Probe", "long", procA);
    EXPECT_EQ(GetWindowLongA(w, -21), 0);
    EXPECT_EQ(SetWindowLongA(w, -21, 5), 0);
    // The refused write to the other index left the procedure as it was.
    EXPECT_EQ(GetWindowLongA(w, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(&procA));
    DestroyWindow(w);
    // After the window is destroyed, reading and setting the procedure both give zero.
    EXPECT_EQ(GetWindowLongA(w, GWL_WNDPROC), 0);
    EXPECT_EQ(SetWindowLongA(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&procB)), 0);
}

// Last in this file: it uses up every registered-message identifier of the process.
TEST_F(WinMsg, RegisteredMessagesKeepTheirIdentifierAndRunOut)
{
    const UINT roll = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
    const UINT lines = RegisterWindowMessageA("MSH_SCROLL_LINES_MSG");
    EXPECT_GE(roll, kFirstRegisteredMessage);
    EXPECT_LE(roll, kLastRegisteredMessage);
    EXPECT_NE(roll, lines);
    // Registering a known name returns the identifier it already has and uses up no new one.
    EXPECT_EQ(RegisterWindowMessageA("MSWHEEL_ROLLMSG"), roll);
    EXPECT_EQ(RegisterWindowMessageA("mswheel_rollmsg"), roll) << "names ignore case";
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);

    std::vector<UINT> ids;
    for (int i = 0;; ++i) {
        const UINT id = RegisterWindowMessageA(("name" + std::to_string(i)).c_str());
        if (id == 0)
            break;
        ids.push_back(id);
        // Stops the loop if the identifiers never ran out.
        ASSERT_LE(ids.size(), 0x4000u);
    }
    // 0xFFFF - 0xC000 + 1 = 0x4000, or 16384. The 2 stands for the names registered above, so the
    // sum holds only if nothing else in the process has registered one before.
    EXPECT_EQ(ids.size() + 2, 0x4000u) << "every identifier 0xC000..0xFFFF is handed out once";
    EXPECT_EQ(ids.back(), kLastRegisteredMessage);
    // Running out stops new names only; looking up an old one needs no free identifier.
    EXPECT_EQ(RegisterWindowMessageA("MSWHEEL_ROLLMSG"), roll) << "known names still answer";
}

} // namespace
