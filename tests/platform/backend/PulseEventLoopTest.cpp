// libpulse's main-loop interface on Qt's event loop, driven as libpulse drives it, with pipes
// for descriptors and no audio server.
#include "platform/backend/PulseEventLoop.h"

#include <pulse/mainloop-api.h>
#include <pulse/rtclock.h>
#include <pulse/timeval.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quavera {
namespace {

using namespace std::chrono_literals;

// A pipe whose ends close with the test.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe()
    {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
        read = ends[0];
        write = ends[1];
    }
    ~Pipe()
    {
        ::close(read);
        ::close(write);
    }
    void put(const std::string& bytes) const { ASSERT_EQ(::write(write, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
};

// What happened, in order, as words: "io 5 in", "timer", "destroyed io", ...
using Log = std::vector<std::string>;

// Each event calls one std::function, kept by the test.
using IoCall = std::function<void(pa_io_event*, int fd, pa_io_event_flags_t)>;
using TimeCall = std::function<void(pa_time_event*, const timeval*)>;
using DeferCall = std::function<void(pa_defer_event*)>;

void ioTrampoline(pa_mainloop_api*, pa_io_event* e, int fd, pa_io_event_flags_t flags, void* call)
{
    (*static_cast<IoCall*>(call))(e, fd, flags);
}
void timeTrampoline(pa_mainloop_api*, pa_time_event* e, const timeval* when, void* call)
{
    (*static_cast<TimeCall*>(call))(e, when);
}
void deferTrampoline(pa_mainloop_api*, pa_defer_event* e, void* call)
{
    (*static_cast<DeferCall*>(call))(e);
}

// Spins Qt's event loop until `done` or five seconds.
bool spinUntil(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 5000);
}

// A time on libpulse's monotonic clock, marked as libpulse marks one (the 1 << 30 bit of
// tv_usec, as pa_context_rttime_new hands it to the loop).
timeval monotonicIn(std::chrono::milliseconds delay)
{
    const auto due = static_cast<std::int64_t>(pa_rtclock_now()) + delay.count() * std::int64_t(PA_USEC_PER_MSEC);
    timeval when{};
    pa_timeval_store(&when, pa_usec_t(std::max<std::int64_t>(due, 1)));
    when.tv_usec |= suseconds_t(1) << 30;
    return when;
}

timeval wallClockIn(std::chrono::milliseconds delay)
{
    timeval when{};
    pa_gettimeofday(&when);
    if (delay.count() >= 0)
        pa_timeval_add(&when, pa_usec_t(delay.count()) * PA_USEC_PER_MSEC);
    else
        pa_timeval_sub(&when, pa_usec_t(-delay.count()) * PA_USEC_PER_MSEC);
    return when;
}

TEST(PulseEventLoop, IoEventRunsWhileItsDescriptorIsReadyForWhatItAsks)
{
    PulseEventLoop loop;
    pa_mainloop_api* api = loop.api();
    Pipe pipe;
    Log log;
    IoCall onInput = [&](pa_io_event*, int fd, pa_io_event_flags_t flags) {
        char byte;
        while (::read(fd, &byte, 1) == 1)
            log.push_back(std::string("in ") + byte);
        EXPECT_EQ(fd, pipe.read);
        EXPECT_TRUE(flags & PA_IO_EVENT_INPUT);
    };
    pa_io_event* input = api->io_new(api, pipe.read, PA_IO_EVENT_INPUT, ioTrampoline, &onInput);

    QTest::qWait(50);
    EXPECT_EQ(log, Log{}) << "nothing to read yet";
    pipe.put("a");
    ASSERT_TRUE(spinUntil([&] { return !log.empty(); }));
    EXPECT_EQ(log, Log{"in a"});

    // Input no longer asked for: what arrives waits.
    api->io_enable(input, PA_IO_EVENT_NULL);
    pipe.put("b");
    QTest::qWait(50);
    EXPECT_EQ(log, Log{"in a"});
    api->io_enable(input, PA_IO_EVENT_INPUT);
    ASSERT_TRUE(spinUntil([&] { return log.size() == 2; }));
    EXPECT_EQ(log, (Log{"in a", "in b"}));

    // A writable end, asked for output, is called at once.
    int writable = 0;
    IoCall onOutput = [&](pa_io_event* e, int fd, pa_io_event_flags_t flags) {
        EXPECT_EQ(fd, pipe.write);
        EXPECT_TRUE(flags & PA_IO_EVENT_OUTPUT);
        ++writable;
        api->io_enable(e, PA_IO_EVENT_NULL);
    };
    api->io_new(api, pipe.write, PA_IO_EVENT_OUTPUT, ioTrampoline, &onOutput);
    ASSERT_TRUE(spinUntil([&] { return writable > 0; }));
    QTest::qWait(20);
    EXPECT_EQ(writable, 1) << "output turned off in its callback";
}

// Counts the events of a type that reach the application.
class EventCount : public QObject {
public:
    explicit EventCount(QEvent::Type type) : type_(type) { QCoreApplication::instance()->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == type_)
            ++count;
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type type_;
};

TEST(PulseEventLoop, OnGlibAWakeUpIsNoEventOfQts)
{
    if (!QAbstractEventDispatcher::instance()->inherits("QEventDispatcherGlib"))
        GTEST_SKIP() << "Qt's loop does not run on GLib here";
    PulseEventLoop loop;
    pa_mainloop_api* api = loop.api();
    Pipe pipe;
    // As libpulse treats its socket when it was readable and writable at once: the callback
    // reads, frees its event and makes a new one for the same descriptor.
    int wakeUps = 0;
    IoCall onInput;
    onInput = [&](pa_io_event* e, int fd, pa_io_event_flags_t) {
        char byte;
        while (::read(fd, &byte, 1) == 1) {
        }
        ++wakeUps;
        api->io_free(e);
        api->io_new(api, fd, PA_IO_EVENT_INPUT, ioTrampoline, &onInput);
    };
    api->io_new(api, pipe.read, PA_IO_EVENT_INPUT, ioTrampoline, &onInput);
    pipe.put("0");
    ASSERT_TRUE(spinUntil([&] { return wakeUps == 1; }));

    const EventCount socketEvents(QEvent::SockAct);
    for (int i = 1; i <= 10; ++i) {
        pipe.put("x");
        ASSERT_TRUE(spinUntil([&] { return wakeUps == i + 1; }));
    }
    EXPECT_EQ(socketEvents.count, 0) << "the descriptor's readiness came as Qt's events";
}

TEST(PulseEventLoop, ADescriptorReadDryByATimersPassIsNotReportedReady)
{
    // The descriptor and a timer ready at the same wake-up: the timer's pass reads what the
    // descriptor held. The descriptor's callback then must not be told it is readable, as
    // libpulse would believe it and wait for its socket no more.
    PulseEventLoop loop;
    pa_mainloop_api* api = loop.api();
    Pipe pipe;
    Log log;
    IoCall onInput = [&](pa_io_event*, int fd, pa_io_event_flags_t flags) {
        char byte;
        if (!(flags & PA_IO_EVENT_INPUT))
            return;
        if (::read(fd, &byte, 1) == 1)
            log.push_back(std::string("in ") + byte);
        else
            log.push_back("in, with nothing to read");
    };
    api->io_new(api, pipe.read, PA_IO_EVENT_INPUT, ioTrampoline, &onInput);
    TimeCall onTime = [&](pa_time_event*, const timeval*) { log.push_back("timer"); };
    for (char byte : std::string("ab")) {
        const timeval due = monotonicIn(5ms);
        api->time_new(api, &due, timeTrampoline, &onTime);
        pipe.put(std::string(1, byte));
        QThread::msleep(30); // both ready before the loop looks again
        ASSERT_TRUE(spinUntil([&] { return log.size() >= 2; }));
        QTest::qWait(20);
        std::sort(log.begin(), log.end()); // either may run first
        EXPECT_EQ(log, (Log{std::string("in ") + byte, "timer"})) << "round " << byte;
        log.clear();
    }
}

TEST(PulseEventLoop, OneWakeUpTakesABurstOfPackets)
{
    // libpulse reads one packet a call: what the descriptor holds is read in the pass that
    // found it ready, not one packet a pass of Qt's loop.
    PulseEventLoop loop;
    pa_mainloop_api* api = loop.api();
    Pipe pipe;
    std::string read;
    IoCall onInput = [&](pa_io_event*, int fd, pa_io_event_flags_t) {
        char byte;
        if (::read(fd, &byte, 1) == 1)
            read += byte;
    };
    api->io_new(api, pipe.read, PA_IO_EVENT_INPUT, ioTrampoline, &onInput);
    pipe.put("0123456789");
    // One pass of Qt's loop at a time, until the first that reads.
    QElapsedTimer waited;
    waited.start();
    while (read.empty() && waited.elapsed() < 5000)
        QCoreApplication::processEvents();
    EXPECT_EQ(read, "0123456789");
}

struct TimerCase {
    const char* clock;
    timeval (*in)(std::chrono::milliseconds);
};

TEST(PulseEventLoop, TimersFireOnceWhenDueOnEitherClock)
{
    for (const TimerCase& c : {TimerCase{"monotonic", monotonicIn}, TimerCase{"wall clock", wallClockIn}}) {
        SCOPED_TRACE(c.clock);
        PulseEventLoop loop;
        pa_mainloop_api* api = loop.api();
        int fired = 0;
        pa_usec_t firedAt = 0;
        timeval handedBack{};
        TimeCall onTime = [&](pa_time_event*, const timeval* when) {
            ++fired;
            firedAt = pa_rtclock_now();
            handedBack = *when;
        };
        const pa_usec_t start = pa_rtclock_now();
        const timeval due = c.in(80ms);
        pa_time_event* timer = api->time_new(api, &due, timeTrampoline, &onTime);
        ASSERT_TRUE(spinUntil([&] { return fired > 0; }));
        EXPECT_GE(firedAt - start, 80 * PA_USEC_PER_MSEC);
        EXPECT_EQ(handedBack.tv_sec, due.tv_sec);
        EXPECT_EQ(handedBack.tv_usec, due.tv_usec);
        QTest::qWait(150);
        EXPECT_EQ(fired, 1);

        // Restarted, it fires again; restarted with no time, never.
        const timeval again = c.in(20ms);
        api->time_restart(timer, &again);
        ASSERT_TRUE(spinUntil([&] { return fired == 2; }));
        const timeval later = c.in(30ms);
        api->time_restart(timer, &later);
        api->time_restart(timer, nullptr);
        QTest::qWait(100);
        EXPECT_EQ(fired, 2);

        // A time already past fires at once.
        const timeval past = c.in(-1000ms);
        api->time_restart(timer, &past);
        ASSERT_TRUE(spinUntil([&] { return fired == 3; }));
    }
}

TEST(PulseEventLoop, DeferredCallsRunWhileEnabled)
{
    PulseEventLoop loop;
    pa_mainloop_api* api = loop.api();
    int runs = 0;
    // It runs again and again until it turns itself off, every third run.
    DeferCall onDefer = [&](pa_defer_event* e) {
        if (++runs % 3 == 0)
            api->defer_enable(e, 0);
    };
    pa_defer_event* defer = api->defer_new(api, deferTrampoline, &onDefer);
    EXPECT_EQ(runs, 0) << "not run inside defer_new";
    ASSERT_TRUE(spinUntil([&] { return runs == 3; }));
    QTest::qWait(50);
    EXPECT_EQ(runs, 3);
    api->defer_enable(defer, 1);
    ASSERT_TRUE(spinUntil([&] { return runs == 6; }));
    QTest::qWait(50);
    EXPECT_EQ(runs, 6);

    // One enabled from an io callback runs before Qt's loop runs anything else.
    Pipe pipe;
    bool qtRanBetween = false;
    int deferredRuns = 0;
    DeferCall onLater = [&](pa_defer_event* e) {
        ++deferredRuns;
        api->defer_enable(e, 0);
    };
    pa_defer_event* later = api->defer_new(api, deferTrampoline, &onLater);
    api->defer_enable(later, 0);
    IoCall onInput = [&](pa_io_event* e, int fd, pa_io_event_flags_t) {
        char byte;
        while (::read(fd, &byte, 1) == 1) {
        }
        api->io_enable(e, PA_IO_EVENT_NULL);
        api->defer_enable(later, 1);
        QTimer::singleShot(0, [&] { qtRanBetween = deferredRuns == 0; });
    };
    api->io_new(api, pipe.read, PA_IO_EVENT_INPUT, ioTrampoline, &onInput);
    pipe.put("x");
    ASSERT_TRUE(spinUntil([&] { return deferredRuns == 1; }));
    QTest::qWait(20);
    EXPECT_FALSE(qtRanBetween);
}

// An event whose callback and destroy callback share the userdata, as libpulse's do.
struct Freeable {
    Log& log;
    std::string name;
    std::function<void()> call = [] {};
};
void freeableIo(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* f) { static_cast<Freeable*>(f)->call(); }
void freeableTime(pa_mainloop_api*, pa_time_event*, const timeval*, void* f) { static_cast<Freeable*>(f)->call(); }
void freeableDefer(pa_mainloop_api*, pa_defer_event*, void* f) { static_cast<Freeable*>(f)->call(); }
template <typename Event>
void destroyed(pa_mainloop_api*, Event*, void* f)
{
    auto& freeable = *static_cast<Freeable*>(f);
    freeable.log.push_back("destroyed " + freeable.name);
}

TEST(PulseEventLoop, EventsFreedInsideCallbacksAreDestroyedOnceAfterThem)
{
    PulseEventLoop loop;
    pa_mainloop_api* api = loop.api();
    Pipe pipe;
    Log log;
    Freeable io{log, "io"}, timer{log, "timer"}, defer{log, "defer"};
    timer.call = [&] { log.push_back("timer"); };
    defer.call = [&] { log.push_back("defer"); };
    const timeval soon = monotonicIn(100ms);
    pa_time_event* timerEvent = api->time_new(api, &soon, freeableTime, &timer);
    api->time_set_destroy(timerEvent, destroyed<pa_time_event>);
    pa_defer_event* deferEvent = api->defer_new(api, freeableDefer, &defer);
    api->defer_enable(deferEvent, 0);
    api->defer_set_destroy(deferEvent, destroyed<pa_defer_event>);
    pa_io_event* ioEvent = api->io_new(api, pipe.read, PA_IO_EVENT_INPUT, freeableIo, &io);
    api->io_set_destroy(ioEvent, destroyed<pa_io_event>);
    // The io callback frees itself, the timer and the deferred call, the last one enabled
    // first: none of them runs again, each is destroyed once, after the callback returned.
    io.call = [&] {
        log.push_back("io");
        api->defer_enable(deferEvent, 1);
        api->io_free(ioEvent);
        api->time_free(timerEvent);
        api->defer_free(deferEvent);
        log.push_back("freed");
    };

    pipe.put("x");
    ASSERT_TRUE(spinUntil([&] { return log.size() >= 2; }));
    QTest::qWait(200); // past the timer's time
    pipe.put("y");
    QTest::qWait(50);
    EXPECT_EQ(log, (Log{"io", "freed", "destroyed io", "destroyed timer", "destroyed defer"}));
}

TEST(PulseEventLoop, WhatIsLeftIsDestroyedWithTheLoop)
{
    Log log;
    Pipe pipe;
    {
        PulseEventLoop loop;
        pa_mainloop_api* api = loop.api();
        pa_io_event* input = api->io_new(api, pipe.read, PA_IO_EVENT_INPUT, nullptr, &log);
        api->io_set_destroy(input, [](pa_mainloop_api*, pa_io_event*, void* l) {
            static_cast<Log*>(l)->push_back("io");
        });
        pa_time_event* timer = api->time_new(api, nullptr, nullptr, &log);
        api->time_set_destroy(timer, [](pa_mainloop_api*, pa_time_event*, void* l) {
            static_cast<Log*>(l)->push_back("timer");
        });
        pa_defer_event* defer = api->defer_new(api, nullptr, &log);
        api->defer_enable(defer, 0);
        api->defer_set_destroy(defer, [](pa_mainloop_api*, pa_defer_event*, void* l) {
            static_cast<Log*>(l)->push_back("defer");
        });
    }
    EXPECT_EQ(log, (Log{"io", "timer", "defer"}));
}

TEST(PulseEventLoop, RunAloneRunsLibpulsesEventsOnlyAndForNoLongerThanItsBound)
{
    PulseEventLoop loop;
    pa_mainloop_api* api = loop.api();
    Pipe pipe;
    Log log;
    IoCall onInput = [&](pa_io_event*, int fd, pa_io_event_flags_t) {
        char byte;
        while (::read(fd, &byte, 1) == 1)
            log.push_back(std::string("in ") + byte);
    };
    api->io_new(api, pipe.read, PA_IO_EVENT_INPUT, ioTrampoline, &onInput);
    TimeCall onTime = [&](pa_time_event*, const timeval*) {
        log.push_back("timer");
        pipe.put("t");
    };
    const timeval due = monotonicIn(50ms);
    api->time_new(api, &due, timeTrampoline, &onTime);
    bool qtRan = false;
    QTimer::singleShot(0, [&] { qtRan = true; });

    // Done once the timer's byte is read: early, long before the bound.
    QElapsedTimer took;
    took.start();
    loop.runAlone(10s, [&] { return log.size() == 2; });
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_EQ(log, (Log{"timer", "in t"}));
    EXPECT_FALSE(qtRan) << "Qt's events wait";

    // Never done: back after the bound.
    took.restart();
    loop.runAlone(150ms, [] { return false; });
    EXPECT_GE(took.elapsed(), 150);
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_FALSE(qtRan);
    ASSERT_TRUE(spinUntil([&] { return qtRan; }));
}

} // namespace
} // namespace quavera
