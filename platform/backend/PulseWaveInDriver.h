#pragma once
// The wave-input driver on the desktop's sound server, through libpulse (PulseAudio, or
// PipeWire's pulse server, which speaks the same protocol).
//
// Devices: WAVE_MAPPER is the server's default source, or the source chosen through the
// SourceDirectory side (chooseSource), which its next open records. A default stream is
// connected with no source name, so each waveInStart records from the default of that
// moment and the server moves the recording when the user picks another default. A chosen
// source is named, but the stream may move: when the source goes away the server hands
// the recording to its fallback (and should the source be missing at the open, the stream
// records the default). When the chosen source comes back, the recording goes back to it,
// on a new stream naming it (so does a numbered device's, when its source comes back); one
// a mixer moved elsewhere while the source stayed is left there. Device n (0 to 9) is the
// n-th of the server's sources in the server's order, monitors of outputs left out; the
// list follows the server's changes.
//
// The context and every stream carry the program's identity for mixers: application.name
// (the client name), application.id and application.icon_name (the desktop id),
// application.version, and the stream's media.name.
//
// Opening never waits for the server:
// - WAVE_MAPPER opens whenever the format is one the server takes, even while no server
//   answers; the recording then starts once one does, and gives no data until then.
// - Device n opens only while a server answers and lists it (else MMSYSERR_NODRIVER or
//   MMSYSERR_BADDEVICEID); it records from that source for as long as it exists.
// - A format outside the server's range (rate, channels, 8/16/32 bits) gives WAVERR_BADFORMAT.
//
// Recording: the stream asks for fragments of the first queued buffer's length, so the
// server hands over one block at a time. The read callback copies into the queued buffers
// and posts one MM_WIM_DATA per full buffer. It reads only
// into a queued buffer: while none is queued the bytes wait in the stream, and while the
// GUI thread is held up they wait in the socket and on the server; the next buffer added
// takes them at once. The backlog is bounded at kBacklogSeconds of audio: what waits in
// the stream beyond it (the oldest), what arrives after a hold-up beyond it, gaps the
// server leaves in the stream, and what the server itself dropped for want of room (told
// by its count of what it recorded and handed over), are what lostBytes() counts.
//
// Faults: a stream that cannot start (no such source, a server that does not answer in
// time) is tried again every second while recording is started; a suspended source or a
// stopped server simply gives no data until it runs again. When the server goes away the
// driver reconnects in the background, four times a second for two seconds, then once a
// second, for as long as it takes; recordings that are still started resume on the new
// connection. One line goes to the message sink when the server goes away (or does not
// answer at first) and one when it answers again.
//
// One thread: libpulse runs on the GUI thread's own Qt event loop (PulseEventLoop), so its
// callbacks, the driver's calls and the component's messages all take turns on that thread
// and nothing is locked. Every call returns without waiting for the server (every request
// to it is asynchronous). The constructor alone waits, running libpulse's events only, at
// most kFirstAnswerWait, for the server's first answer, so that the device list is there
// from the start.
#include "platform/backend/SourceDirectory.h"
#include "platform/standin/wavein/WaveInDriver.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct pa_context;
struct pa_mainloop_api;
struct pa_stream;
struct pa_time_event;

namespace quavera {

class PulseEventLoop;

class PulseWaveInDriver : public WaveInDriver, public SourceDirectory {
public:
    // Receives each line about the server (without a line break), from inside libpulse's
    // callbacks.
    using MessageSink = std::function<void(const std::string& line)>;

    static constexpr auto kFirstAnswerWait = std::chrono::milliseconds(200);
    static constexpr unsigned kBacklogSeconds = 2;
    static constexpr unsigned kServerRoomSeconds = 2 * kBacklogSeconds; // asked of the server
    // What mixers show for the program and its recording.
    static constexpr const char* kApplicationId = "org.quavera.Quavera";
    static constexpr const char* kStreamName = "Spectrum analyser input";

    // clientName is what the server shows for this program (application.name); without a
    // sink the lines go to stderr, after "clientName: ". Built on the GUI thread, with the
    // application object there.
    explicit PulseWaveInDriver(std::string clientName, MessageSink messages = {});
    // Ends every stream and the connection; buffers still queued are handed back.
    ~PulseWaveInDriver() override;
    PulseWaveInDriver(const PulseWaveInDriver&) = delete;
    PulseWaveInDriver& operator=(const PulseWaveInDriver&) = delete;

    UINT deviceCount() override;
    MMRESULT open(HWAVEIN* handle, UINT deviceId, const WAVEFORMATEX& format,
                  HWND callbackWindow) override;
    MMRESULT prepare(HWAVEIN handle, WAVEHDR& header) override;
    MMRESULT unprepare(HWAVEIN handle, WAVEHDR& header) override;
    MMRESULT addBuffer(HWAVEIN handle, WAVEHDR& header) override;
    MMRESULT start(HWAVEIN handle) override;
    MMRESULT stop(HWAVEIN handle) override;
    MMRESULT reset(HWAVEIN handle) override;
    MMRESULT close(HWAVEIN handle) override;
    std::uint64_t lostBytes() const override { return lost_; }

    // The buffer attributes the server gave the device's recording stream (as libpulse
    // reads them back): fragments of one block and room for twice the backlog's bound, as
    // the stream asks. None while the device has no ready stream.
    struct StreamBuffering {
        std::uint32_t fragmentBytes;
        std::uint32_t maxBytes;
    };
    std::optional<StreamBuffering> streamBuffering(HWAVEIN handle);

    // The connection, for the program's other streams on it (PulseFloatCapture): the
    // context while the server answers (else null; the listeners hear of each change), and
    // the event loop it runs on.
    pa_context* readyContext() const { return connected_ ? context_ : nullptr; }
    pa_mainloop_api* mainloopApi() const { return api_; }
    // A recording stream's count (StreamCount::reckon) as the last timing update of it
    // (pa_stream_update_timing_info) left it, its time on pa_rtclock_now()'s clock; none
    // while libpulse holds no sound one.
    struct ServerCount {
        std::int64_t writeIndex;
        std::int64_t readIndex;
        std::uint64_t countedAtUs;
    };
    static std::optional<ServerCount> serverCountOf(pa_stream* stream);

    bool serverAnswers() const override;
    bool sourcesListed() const override;
    std::vector<AudioSource> sources() const override;
    std::string defaultSourceName() const override;
    void chooseSource(std::string name) override;
    std::string chosenSource() const override;
    std::string recordingSourceName() const override;
    ListenerId addChangeListener(std::function<void()> listener) override;
    void removeChangeListener(ListenerId id) override;

private:
    struct Device;

    // Runs operation(device); MMSYSERR_INVALHANDLE for no device.
    template <typename Operation>
    MMRESULT onDevice(HWAVEIN handle, Operation operation);

    Device* find(HWAVEIN handle);
    void endRecording(Device& device); // stops and forgets the stream
    void connectContext();
    void contextReady();
    void contextGone();
    void scheduleReconnect();
    void listSources();
    void askServerInfo();
    void changed();          // the listeners learn of it on the GUI thread
    void tellListeners();    // on the GUI thread
    void noteRecordingSource(Device& device);
    void followNamedSources(); // after each listing of the server's sources
    bool lists(const std::string& sourceName) const;
    void connectStream(Device& device);
    void dropStream(Device& device);
    void scheduleStreamRetry(Device& device);
    void cancelStreamRetry(Device& device);
    void pump(Device& device);
    void askCount(Device& device); // the server's count of what it has recorded
    void reckon(Device& device);
    // Whether the current connection's last request timed out; then the connection is
    // dropped, as when the server goes away.
    bool gaveUp();
    void tell(const std::string& line);
    void settleFirstAnswer();

    struct Callbacks; // libpulse's calls into the driver
    friend struct Callbacks;

    const std::string clientName_;
    const MessageSink messages_;
    std::uint64_t lost_ = 0;
    std::unique_ptr<PulseEventLoop> loop_;
    pa_mainloop_api* api_ = nullptr;

    pa_context* context_ = nullptr;
    pa_context* retired_ = nullptr; // a failed connection, released before the next try
    pa_time_event* reconnect_ = nullptr;
    pa_time_event* dropping_ = nullptr; // the connection ends at once, a request having timed out
    bool connected_ = false;
    bool outageTold_ = false;
    unsigned attempts_ = 0;         // connection attempts since the server last answered
    std::vector<std::string> sources_;     // the numbered devices: inputs, no monitors
    std::vector<AudioSource> allSources_;  // every source, monitors included
    std::vector<std::string> listing_;     // the lists being received
    std::vector<AudioSource> allListing_;
    bool listed_ = false;
    std::string defaultSource_;
    std::string chosen_;
    bool listingInFlight_ = false;
    bool relist_ = false;
    std::map<std::uintptr_t, std::unique_ptr<Device>> devices_;
    std::set<pa_stream*> abandoned_; // given up before the server answered their creation
    std::uintptr_t lastHandle_ = 0;

    // Changes reach the listeners through a hidden window: they run after libpulse's
    // callback, one call for the changes it made.
    HWND changeWindow_ = nullptr;
    bool changePosted_ = false;
    std::map<ListenerId, std::function<void()>> listeners_;
    ListenerId lastListener_ = 0;

    bool answered_ = false; // the server answered, or the first connection failed
};

} // namespace quavera
