#include "platform/backend/PulseEventLoop.h"

#include "platform/standin/vcl/Application.h"
#include "platform/standin/winmsg/WinMsg.h"

#include <glib.h>
#include <pulse/mainloop-api.h>
#include <pulse/rtclock.h>
#include <pulse/timeval.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <utility>

using quavera::PulseEventLoop;

// The event loop's watch of one descriptor, for input and for output, on behalf of the io
// event that owns it now. Kept for its descriptor once that event is freed, and handed to
// the next event made for it: libpulse frees its socket's event and makes a new one at
// nearly every wake-up, and a change of what Qt's loop polls (a notifier unregistered and
// another registered) cost more than the rest of the wake-up's handling of the event.
class DescriptorWatch {
public:
    explicit DescriptorWatch(int fd) : fd_(fd) {}
    virtual ~DescriptorWatch() = default;
    DescriptorWatch(const DescriptorWatch&) = delete;
    DescriptorWatch& operator=(const DescriptorWatch&) = delete;

    int fd() const { return fd_; }
    bool input() const { return input_; }
    bool output() const { return output_; }
    // What the loop watches for from now on; nothing changes in the loop when it is what
    // it watched already.
    void watch(bool input, bool output)
    {
        if (input == input_ && output == output_)
            return;
        input_ = input;
        output_ = output;
        apply();
    }
    // The descriptor is ready for `flag`: the owner's callbacks run, as a message batch.
    void ready(pa_io_event_flags_t flag);

    pa_io_event* owner = nullptr;

protected:
    virtual void apply() = 0;

private:
    const int fd_;
    bool input_ = false;
    bool output_ = false;
};

namespace {

// Any dispatcher's watch: a socket notifier for each direction, whose activation Qt
// delivers as an event through the application.
class NotifierWatch final : public DescriptorWatch {
public:
    explicit NotifierWatch(int fd) : DescriptorWatch(fd), read_(fd, QSocketNotifier::Read), write_(fd, QSocketNotifier::Write)
    {
        read_.setEnabled(false);
        write_.setEnabled(false);
        QObject::connect(&read_, &QSocketNotifier::activated, [this] { ready(PA_IO_EVENT_INPUT); });
        QObject::connect(&write_, &QSocketNotifier::activated, [this] { ready(PA_IO_EVENT_OUTPUT); });
    }

private:
    void apply() override
    {
        read_.setEnabled(input());
        write_.setEnabled(output());
    }
    QSocketNotifier read_;
    QSocketNotifier write_;
};

// GLib's own source on the GUI thread's main context, where Qt's dispatcher runs on GLib:
// a ready descriptor calls its owner straight from the context's dispatch, with no event,
// no pass through the application's notify and its filters, no signal. What the callbacks
// raise goes to the application's error handling, as it would from an event.
//
// What GLib's poll found is stale once the loop's callbacks have run after it (a timer's
// dispatched before this source read the socket dry): libpulse, told its socket is
// readable when it is not, would wait for it no more. The descriptor is asked again then.
class GlibWatch final : public DescriptorWatch {
public:
    // `passes` counts the passes of the loop's callbacks.
    GlibWatch(int fd, const std::uint64_t& passes) : DescriptorWatch(fd), passes_(passes)
    {
        static GSourceFuncs funcs{nullptr, &GlibWatch::check, &GlibWatch::dispatch, nullptr, nullptr, nullptr};
        source_ = reinterpret_cast<Source*>(g_source_new(&funcs, sizeof(Source)));
        source_->watch = this;
        // As Qt's own sources: a modal loop run from a callback still serves the descriptor.
        g_source_set_can_recurse(&source_->base, TRUE);
        g_source_attach(&source_->base, g_main_context_default());
    }
    ~GlibWatch() override
    {
        g_source_destroy(&source_->base);
        g_source_unref(&source_->base);
    }

    // Whether the GUI thread's events run on GLib's main context.
    static bool Available()
    {
        const QCoreApplication* application = QCoreApplication::instance();
        const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        return application && dispatcher && QThread::currentThread() == application->thread() &&
               dispatcher->inherits("QEventDispatcherGlib");
    }

private:
    struct Source {
        GSource base;
        GlibWatch* watch;
    };
    static GlibWatch& of(GSource* base) { return *reinterpret_cast<Source*>(base)->watch; }
    void apply() override
    {
        const auto condition = static_cast<GIOCondition>((input() ? G_IO_IN : 0) | (output() ? G_IO_OUT : 0));
        // A descriptor polled for nothing would still report a hang-up at every pass.
        if (!condition) {
            if (tag_)
                g_source_remove_unix_fd(&source_->base, std::exchange(tag_, nullptr));
        } else if (tag_) {
            g_source_modify_unix_fd(&source_->base, tag_, condition);
        } else {
            tag_ = g_source_add_unix_fd(&source_->base, fd(), condition);
        }
    }
    // As Qt's notifiers see a descriptor: a hang-up or an error wakes the reader, an error
    // the writer.
    static gboolean check(GSource* base)
    {
        GlibWatch& self = of(base);
        self.polledAt_ = self.passes_;
        return self.tag_ && g_source_query_unix_fd(base, self.tag_) != 0;
    }
    static gboolean dispatch(GSource* base, GSourceFunc, gpointer)
    {
        GlibWatch& self = of(base);
        GIOCondition got = self.tag_ ? g_source_query_unix_fd(base, self.tag_) : GIOCondition(0);
        if (self.passes_ != self.polledAt_)
            got = self.pollNow();
        quavera::RunHandler([&] {
            if (self.input() && (got & (G_IO_IN | G_IO_HUP | G_IO_ERR)))
                self.ready(PA_IO_EVENT_INPUT);
            if (self.output() && (got & (G_IO_OUT | G_IO_ERR)))
                self.ready(PA_IO_EVENT_OUTPUT);
        });
        return G_SOURCE_CONTINUE;
    }
    GIOCondition pollNow() const
    {
        pollfd asked{fd(), static_cast<short>((input() ? POLLIN : 0) | (output() ? POLLOUT : 0)), 0};
        if (::poll(&asked, 1, 0) <= 0)
            return GIOCondition(0);
        return static_cast<GIOCondition>((asked.revents & POLLIN ? G_IO_IN : 0) | (asked.revents & POLLOUT ? G_IO_OUT : 0) |
                                         (asked.revents & POLLHUP ? G_IO_HUP : 0) |
                                         (asked.revents & (POLLERR | POLLNVAL) ? G_IO_ERR : 0));
    }
    const std::uint64_t& passes_;
    std::uint64_t polledAt_ = 0;
    Source* source_ = nullptr;
    gpointer tag_ = nullptr;
};

std::unique_ptr<DescriptorWatch> newWatch(int fd, const std::uint64_t& passes)
{
    if (GlibWatch::Available())
        return std::make_unique<GlibWatch>(fd, passes);
    return std::make_unique<NotifierWatch>(fd);
}

} // namespace

struct pa_io_event {
    PulseEventLoop::Events* loop;
    int fd;
    pa_io_event_flags_t events;
    pa_io_event_cb_t callback;
    void* userdata;
    pa_io_event_destroy_cb_t destroy = nullptr;
    std::unique_ptr<DescriptorWatch> watch;
    bool dead = false;
};

struct pa_time_event {
    PulseEventLoop::Events* loop;
    pa_time_event_cb_t callback;
    void* userdata;
    pa_time_event_destroy_cb_t destroy = nullptr;
    std::unique_ptr<QTimer> timer;
    bool enabled = false;
    pa_usec_t due = 0; // on libpulse's monotonic clock
    timeval asGiven{}; // what the callback is handed back
    bool dead = false;
};

struct pa_defer_event {
    PulseEventLoop::Events* loop;
    pa_defer_event_cb_t callback;
    void* userdata;
    pa_defer_event_destroy_cb_t destroy = nullptr;
    bool enabled = true;
    bool dead = false;
};

namespace quavera {
namespace {

// libpulse marks a time on its monotonic clock with this bit of tv_usec (its
// PA_TIMEVAL_RTCLOCK); other times are on the wall clock.
constexpr suseconds_t kMonotonicMark = suseconds_t(1) << 30;

pa_usec_t monotonicTimeOf(const timeval& when)
{
    timeval t = when;
    if (t.tv_usec & kMonotonicMark) {
        t.tv_usec &= ~kMonotonicMark;
        return pa_timeval_load(&t);
    }
    timeval wall{};
    pa_gettimeofday(&wall);
    const pa_usec_t now = pa_rtclock_now();
    return pa_timeval_cmp(&t, &wall) <= 0 ? now : now + pa_timeval_diff(&t, &wall);
}

int millisecondsUntil(pa_usec_t due)
{
    const pa_usec_t now = pa_rtclock_now();
    if (due <= now)
        return 0;
    const pa_usec_t ms = (due - now + PA_USEC_PER_MSEC - 1) / PA_USEC_PER_MSEC;
    return static_cast<int>(std::min<pa_usec_t>(ms, 24 * 3600 * 1000));
}

short pollEventsOf(pa_io_event_flags_t flags)
{
    return static_cast<short>((flags & PA_IO_EVENT_INPUT ? POLLIN : 0) |
                              (flags & PA_IO_EVENT_OUTPUT ? POLLOUT : 0));
}

pa_io_event_flags_t flagsOf(short revents)
{
    return static_cast<pa_io_event_flags_t>((revents & POLLIN ? PA_IO_EVENT_INPUT : 0) |
                                            (revents & POLLOUT ? PA_IO_EVENT_OUTPUT : 0) |
                                            (revents & POLLHUP ? PA_IO_EVENT_HANGUP : 0) |
                                            (revents & (POLLERR | POLLNVAL) ? PA_IO_EVENT_ERROR : 0));
}

} // namespace

struct PulseEventLoop::Events {
    pa_mainloop_api api{};
    std::list<std::unique_ptr<pa_io_event>> ios;
    // Released io events, list nodes and all, for the next io_new: libpulse frees and makes
    // one at nearly every wake-up of its socket.
    std::list<std::unique_ptr<pa_io_event>> spareIos;
    std::list<std::unique_ptr<pa_time_event>> timers;
    std::list<std::unique_ptr<pa_defer_event>> defers;
    unsigned enabledDefers = 0;
    // Runs the deferred calls in Qt's next pass while one is enabled that no wake-up of
    // ours has run yet.
    QTimer deferPass;
    bool deferPassActive = false; // as deferPass.isActive(), without asking the timer
    // Callbacks being run (nested): events freed meanwhile are released when it is 0 again.
    int depth = 0;
    std::uint64_t passes = 0; // outermost passes of the callbacks so far
    bool anyDead = false;
    // Notifiers and timers of released events, deleted outside their own signals.
    std::vector<std::unique_ptr<QObject>> retired;
    // The watches of freed io events, the loop still watching as they left it until the
    // callbacks under way return (an event made for the same descriptor meanwhile takes its
    // watch as it is).
    std::vector<std::unique_ptr<DescriptorWatch>> spareWatches;
    // pollAndDispatch's descriptors, kept between passes.
    std::vector<pollfd> fds;
    std::vector<pa_io_event*> watched;

    class Running {
    public:
        explicit Running(Events& events) : events_(events)
        {
            if (events_.depth++ == 0) {
                ++events_.passes;
                events_.retired.clear();
            }
        }
        ~Running()
        {
            if (--events_.depth != 0)
                return;
            if (events_.anyDead)
                events_.release();
            events_.settle();
        }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        Events& events_;
    };

    Events()
    {
        api.userdata = this;
        api.io_new = &ioNew;
        api.io_enable = &ioEnable;
        api.io_free = &ioFree;
        api.io_set_destroy = [](pa_io_event* e, pa_io_event_destroy_cb_t cb) { e->destroy = cb; };
        api.time_new = &timeNew;
        api.time_restart = &timeRestart;
        api.time_free = &timeFree;
        api.time_set_destroy = [](pa_time_event* e, pa_time_event_destroy_cb_t cb) { e->destroy = cb; };
        api.defer_new = &deferNew;
        api.defer_enable = &deferEnable;
        api.defer_free = &deferFree;
        api.defer_set_destroy = [](pa_defer_event* e, pa_defer_event_destroy_cb_t cb) { e->destroy = cb; };
        api.quit = [](pa_mainloop_api*, int) {}; // the application's loop ends the program
        deferPass.setInterval(0);
        QObject::connect(&deferPass, &QTimer::timeout, [this] {
            RunAsMessageBatch([this] {
                Running running(*this);
                runDefers();
            });
        });
    }

    ~Events()
    {
        for (auto& e : ios)
            e->dead = true;
        for (auto& e : timers)
            e->dead = true;
        for (auto& e : defers)
            e->dead = true;
        release();
    }

    static Events& of(pa_mainloop_api* a) { return *static_cast<Events*>(a->userdata); }

    // Frees the events marked dead, calling their destroy callbacks.
    void release()
    {
        anyDead = false;
        for (auto it = ios.begin(); it != ios.end();) {
            if (!(*it)->dead) {
                ++it;
                continue;
            }
            std::list<std::unique_ptr<pa_io_event>> released;
            released.splice(released.end(), ios, it++);
            pa_io_event& e = *released.front();
            if (e.destroy)
                e.destroy(&api, &e, e.userdata);
            spareIos.splice(spareIos.end(), released);
        }
        releaseDead(timers, [this](pa_time_event& e) { retired.push_back(std::move(e.timer)); });
        releaseDead(defers, [](pa_defer_event&) {});
    }

    // Takes the dead events out of the list; `retire` keeps their Qt objects for later.
    template <typename Event, typename Retire>
    void releaseDead(std::list<std::unique_ptr<Event>>& events, Retire retire)
    {
        for (auto it = events.begin(); it != events.end();) {
            if (!(*it)->dead) {
                ++it;
                continue;
            }
            std::unique_ptr<Event> e = std::move(*it);
            it = events.erase(it);
            retire(*e);
            if (e->destroy)
                e->destroy(&api, e.get(), e->userdata);
        }
    }

    void markDead()
    {
        anyDead = true;
        if (depth == 0)
            release();
    }

    void runDefers()
    {
        for (int round = 0; enabledDefers > 0 && round < kDrainRounds; ++round)
            for (auto& e : defers)
                if (e->enabled && !e->dead)
                    e->callback(&api, e.get(), e->userdata);
    }

    // Qt's watch of a descriptor follows what libpulse asks of it, brought up to date once
    // after our callbacks (drain() polls by what is asked meanwhile). libpulse turns input
    // off and on again around its reads, and each turn costs Qt a change of what it polls:
    // the watch for input is therefore kept on until it fires while libpulse does not ask
    // for input (runIo turns it off then). Output is watched exactly: a socket that can
    // take more is nearly always writable.
    static void watch(pa_io_event* e)
    {
        if (e->dead)
            return;
        DescriptorWatch& w = *e->watch;
        w.watch(w.input() || (e->events & PA_IO_EVENT_INPUT), e->events & PA_IO_EVENT_OUTPUT);
    }

    // After our callbacks: Qt's watches as libpulse left them (those of freed events
    // watching nothing), and a pass of Qt's loop for the deferred calls still enabled.
    void settle()
    {
        for (auto& e : ios)
            watch(e.get());
        for (auto& w : spareWatches)
            w->watch(false, false);
        armDeferPass();
    }

    void armDeferPass()
    {
        if (enabledDefers > 0 && !deferPassActive) {
            deferPass.start();
            deferPassActive = true;
        } else if (enabledDefers == 0 && deferPassActive) {
            deferPass.stop();
            deferPassActive = false;
        }
    }

    // A descriptor became ready for `ready`: its callback, then every callback of what
    // stays ready (and the deferred calls in between), until nothing is.
    void runIo(pa_io_event* e, pa_io_event_flags_t ready)
    {
        Running running(*this);
        if (e->dead)
            return;
        if (!(e->events & ready)) { // not asked for now: Qt stops watching until it is
            DescriptorWatch& w = *e->watch;
            w.watch(ready == PA_IO_EVENT_INPUT ? false : w.input(), ready == PA_IO_EVENT_OUTPUT ? false : w.output());
            return;
        }
        e->callback(&api, e, e->fd, ready, e->userdata);
        drain();
    }

    // Deferred calls and ready descriptors, round after round, until none is left.
    void drain()
    {
        for (int round = 0; round < kDrainRounds; ++round) {
            runDefers();
            if (!pollAndDispatch(0))
                return;
        }
    }

    // Waits up to timeoutMs for a descriptor to be ready for what libpulse asks of it, and
    // runs the callback of each one that is (unless an earlier callback freed or quieted
    // it); false when none was ready.
    bool pollAndDispatch(int timeoutMs)
    {
        fds.clear();
        watched.clear();
        for (auto& io : ios) {
            if (io->dead || !io->events)
                continue;
            fds.push_back({io->fd, pollEventsOf(io->events), 0});
            watched.push_back(io.get());
        }
        if (poll(fds.data(), fds.size(), timeoutMs) <= 0)
            return false;
        for (std::size_t i = 0; i < fds.size(); ++i)
            if (fds[i].revents && !watched[i]->dead && watched[i]->events)
                watched[i]->callback(&api, watched[i], watched[i]->fd, flagsOf(fds[i].revents),
                                     watched[i]->userdata);
        return true;
    }

    void runTimer(pa_time_event* e)
    {
        Running running(*this);
        if (e->dead || !e->enabled)
            return;
        if (const int ms = millisecondsUntil(e->due); ms > 0) { // woken a little early
            e->timer->start(ms);
            return;
        }
        e->enabled = false;
        e->callback(&api, e, &e->asGiven, e->userdata);
        drain();
    }

    static pa_io_event* ioNew(pa_mainloop_api* a, int fd, pa_io_event_flags_t flags,
                              pa_io_event_cb_t callback, void* userdata)
    {
        Events& events = of(a);
        if (events.spareIos.empty()) {
            events.ios.push_back(std::make_unique<pa_io_event>());
        } else {
            events.ios.splice(events.ios.end(), events.spareIos, events.spareIos.begin());
            *events.ios.back() = pa_io_event{};
        }
        pa_io_event* e = events.ios.back().get();
        e->loop = &events;
        e->fd = fd;
        e->events = PA_IO_EVENT_NULL;
        e->callback = callback;
        e->userdata = userdata;
        pa_io_event* raw = e;
        auto& spares = events.spareWatches;
        if (auto spare = std::find_if(spares.begin(), spares.end(), [fd](const auto& w) { return w->fd() == fd; });
            spare != spares.end()) {
            e->watch = std::move(*spare);
            spares.erase(spare);
        } else {
            e->watch = newWatch(fd, events.passes);
        }
        e->watch->owner = raw;
        ioEnable(raw, flags);
        return raw;
    }

    static void ioEnable(pa_io_event* e, pa_io_event_flags_t flags)
    {
        e->events = flags;
        if (e->loop->depth == 0)
            watch(e);
    }

    static void ioFree(pa_io_event* e)
    {
        e->events = PA_IO_EVENT_NULL;
        // A freed event's callback is never called again: its watch has no owner from now
        // on, and watches nothing once the callbacks under way have returned.
        Events& events = *e->loop;
        e->watch->owner = nullptr;
        if (events.depth == 0)
            e->watch->watch(false, false);
        events.spareWatches.push_back(std::move(e->watch));
        e->dead = true;
        events.markDead();
    }

    static pa_time_event* timeNew(pa_mainloop_api* a, const timeval* when,
                                  pa_time_event_cb_t callback, void* userdata)
    {
        Events& events = of(a);
        auto e = std::make_unique<pa_time_event>();
        e->loop = &events;
        e->callback = callback;
        e->userdata = userdata;
        e->timer = std::make_unique<QTimer>();
        e->timer->setSingleShot(true);
        e->timer->setTimerType(Qt::PreciseTimer);
        pa_time_event* raw = e.get();
        QObject::connect(e->timer.get(), &QTimer::timeout,
                         [raw] { RunAsMessageBatch([raw] { raw->loop->runTimer(raw); }); });
        events.timers.push_back(std::move(e));
        timeRestart(raw, when);
        return raw;
    }

    static void timeRestart(pa_time_event* e, const timeval* when)
    {
        e->enabled = when != nullptr;
        if (!when) {
            e->timer->stop();
            return;
        }
        e->asGiven = *when;
        e->due = monotonicTimeOf(*when);
        e->timer->start(millisecondsUntil(e->due));
    }

    static void timeFree(pa_time_event* e)
    {
        timeRestart(e, nullptr);
        e->dead = true;
        e->loop->markDead();
    }

    static pa_defer_event* deferNew(pa_mainloop_api* a, pa_defer_event_cb_t callback, void* userdata)
    {
        Events& events = of(a);
        auto e = std::make_unique<pa_defer_event>();
        e->loop = &events;
        e->callback = callback;
        e->userdata = userdata;
        pa_defer_event* raw = e.get();
        events.defers.push_back(std::move(e));
        ++events.enabledDefers;
        if (events.depth == 0)
            events.armDeferPass();
        return raw;
    }

    static void deferEnable(pa_defer_event* e, int enable)
    {
        if (e->enabled == bool(enable))
            return;
        e->enabled = enable;
        Events& events = *e->loop;
        if (enable)
            ++events.enabledDefers;
        else
            --events.enabledDefers;
        if (events.depth == 0)
            events.armDeferPass();
    }

    static void deferFree(pa_defer_event* e)
    {
        deferEnable(e, 0);
        e->dead = true;
        e->loop->markDead();
    }

    void runAlone(std::chrono::milliseconds bound, const std::function<bool()>& done)
    {
        Running running(*this);
        const pa_usec_t deadline = pa_rtclock_now() + static_cast<pa_usec_t>(bound.count()) * PA_USEC_PER_MSEC;
        for (;;) {
            runDefers();
            if (done() || pa_rtclock_now() >= deadline)
                return;
            pa_usec_t wake = deadline;
            for (auto& t : timers)
                if (t->enabled && !t->dead)
                    wake = std::min(wake, t->due);
            pollAndDispatch(millisecondsUntil(wake));
            const pa_usec_t now = pa_rtclock_now();
            for (auto& t : timers) {
                if (t->enabled && !t->dead && t->due <= now) {
                    t->enabled = false;
                    t->timer->stop();
                    t->callback(&api, t.get(), &t->asGiven, t->userdata);
                }
            }
        }
    }
};

PulseEventLoop::PulseEventLoop() : events_(std::make_unique<Events>()) {}

PulseEventLoop::~PulseEventLoop() = default;

pa_mainloop_api* PulseEventLoop::api() { return &events_->api; }

void PulseEventLoop::runAlone(std::chrono::milliseconds bound, const std::function<bool()>& done)
{
    events_->runAlone(bound, done);
}

} // namespace quavera

// The messages libpulse's callbacks post (a full buffer's MM_WIM_DATA) are handed on once
// they have returned, straight from this wake-up of the loop.
void DescriptorWatch::ready(pa_io_event_flags_t flag)
{
    if (pa_io_event* e = owner)
        quavera::RunAsMessageBatch([e, flag] { e->loop->runIo(e, flag); });
    else // a freed event's, in a loop run from its callbacks
        watch(false, false);
}
