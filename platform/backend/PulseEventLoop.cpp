#include "platform/backend/PulseEventLoop.h"

#include "platform/standin/winmsg/WinMsg.h"

#include <pulse/mainloop-api.h>
#include <pulse/rtclock.h>
#include <pulse/timeval.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <poll.h>

#include <algorithm>
#include <list>
#include <map>

using quavera::PulseEventLoop;

// Qt's watch of one descriptor, for input and for output, on behalf of the io event that
// owns it now. Kept for its descriptor number once that event is freed: libpulse makes and
// frees several events a wake-up on its socket, and a pair of notifiers made and registered
// with Qt is the dearest part of an event.
struct DescriptorWatch {
    explicit DescriptorWatch(int fd) : read(fd, QSocketNotifier::Read), write(fd, QSocketNotifier::Write)
    {
        read.setEnabled(false);
        write.setEnabled(false);
        QObject::connect(&read, &QSocketNotifier::activated, [this] { ready(PA_IO_EVENT_INPUT); });
        QObject::connect(&write, &QSocketNotifier::activated, [this] { ready(PA_IO_EVENT_OUTPUT); });
    }
    void ready(pa_io_event_flags_t flag);

    QSocketNotifier read;
    QSocketNotifier write;
    pa_io_event* owner = nullptr;
};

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
    std::list<std::unique_ptr<pa_time_event>> timers;
    std::list<std::unique_ptr<pa_defer_event>> defers;
    unsigned enabledDefers = 0;
    // Runs the deferred calls in Qt's next pass while one is enabled that no wake-up of
    // ours has run yet.
    QTimer deferPass;
    // Callbacks being run (nested): events freed meanwhile are released when it is 0 again.
    int depth = 0;
    bool anyDead = false;
    // Notifiers and timers of released events, deleted outside their own signals.
    std::vector<std::unique_ptr<QObject>> retired;
    std::multimap<int, std::unique_ptr<DescriptorWatch>> spareWatches; // by descriptor
    // pollAndDispatch's descriptors, kept between passes.
    std::vector<pollfd> fds;
    std::vector<pa_io_event*> watched;

    class Running {
    public:
        explicit Running(Events& events) : events_(events)
        {
            if (events_.depth++ == 0)
                events_.retired.clear();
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
        releaseDead(ios, [this](pa_io_event& e) {
            e.watch->owner = nullptr;
            spareWatches.emplace(e.fd, std::move(e.watch));
        });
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
        const bool write = e->events & PA_IO_EVENT_OUTPUT;
        QSocketNotifier& reading = e->watch->read;
        QSocketNotifier& writing = e->watch->write;
        if ((e->events & PA_IO_EVENT_INPUT) && !reading.isEnabled())
            reading.setEnabled(true);
        if (writing.isEnabled() != write)
            writing.setEnabled(write);
    }

    // After our callbacks: Qt's watches as libpulse left them, and a pass of Qt's loop for
    // the deferred calls still enabled.
    void settle()
    {
        for (auto& e : ios)
            watch(e.get());
        armDeferPass();
    }

    void armDeferPass()
    {
        if (enabledDefers > 0 && !deferPass.isActive())
            deferPass.start();
        else if (enabledDefers == 0 && deferPass.isActive())
            deferPass.stop();
    }

    // A descriptor became ready for `ready`: its callback, then every callback of what
    // stays ready (and the deferred calls in between), until nothing is.
    void runIo(pa_io_event* e, pa_io_event_flags_t ready)
    {
        Running running(*this);
        if (e->dead)
            return;
        if (!(e->events & ready)) { // not asked for now: Qt stops watching until it is
            (ready == PA_IO_EVENT_INPUT ? e->watch->read : e->watch->write).setEnabled(false);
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
        auto e = std::make_unique<pa_io_event>();
        e->loop = &events;
        e->fd = fd;
        e->events = PA_IO_EVENT_NULL;
        e->callback = callback;
        e->userdata = userdata;
        pa_io_event* raw = e.get();
        if (auto spare = events.spareWatches.find(fd); spare != events.spareWatches.end()) {
            e->watch = std::move(spare->second);
            events.spareWatches.erase(spare);
        } else {
            e->watch = std::make_unique<DescriptorWatch>(fd);
        }
        e->watch->owner = raw;
        events.ios.push_back(std::move(e));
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
        e->watch->read.setEnabled(false); // at once: a freed event's watch must not fire again
        e->watch->write.setEnabled(false);
        e->dead = true;
        e->loop->markDead();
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
}
