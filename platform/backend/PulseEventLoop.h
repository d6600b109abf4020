#pragma once
// libpulse's main-loop interface (pa_mainloop_api) on the GUI thread's Qt event loop: file
// descriptors watched by GLib sources of their own on the main context where Qt's loop
// runs on GLib (no event of Qt's for a ready descriptor), by QSocketNotifier on any other
// dispatcher; timers on QTimer, deferred calls run right after whatever enabled them.
//
// One wake-up takes everything the server has sent: when a descriptor becomes ready, its
// callback runs again (with the deferred calls libpulse schedules in between) for as long as
// the descriptor stays ready, up to kDrainRounds times, so that a burst of small packets
// costs one pass through Qt's event loop rather than two or three for each packet.
//
// Each wake-up is a message batch (RunAsMessageBatch, WinMsg.h): the window messages that
// libpulse's callbacks post, a full buffer's among them, are handed to their windows as
// soon as the callbacks have returned, with no event of Qt's for each.
//
// runAlone() runs libpulse's events only, without Qt's, for a bounded time: for a wait that
// must not dispatch the application's own events.
//
// Everything belongs to the GUI thread. The loop must outlive every libpulse object made
// on it.
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

struct pa_mainloop_api;
struct pa_io_event;
struct pa_time_event;
struct pa_defer_event;

namespace quavera {

class PulseEventLoop {
public:
    static constexpr int kDrainRounds = 64;

    PulseEventLoop();
    ~PulseEventLoop(); // calls the destroy callbacks of whatever is left
    PulseEventLoop(const PulseEventLoop&) = delete;
    PulseEventLoop& operator=(const PulseEventLoop&) = delete;

    pa_mainloop_api* api();

    // Runs libpulse's events (and nothing of Qt's) until done() or until `bound` has passed.
    void runAlone(std::chrono::milliseconds bound, const std::function<bool()>& done);

    struct Events; // the callbacks behind the api, and the events they made
private:
    std::unique_ptr<Events> events_;
};

} // namespace quavera
