#include "platform/backend/PulseWaveInDriver.h"

#include "platform/backend/FragmentPump.h"
#include "platform/backend/PulseEventLoop.h"
#include "platform/standin/wavein/WaveInBufferQueue.h"

#include "QuaveraVersion.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

namespace quavera {

struct PulseWaveInDriver::Device {
    Device(PulseWaveInDriver& driver, HWAVEIN handle, HWND window, const pa_sample_spec& spec,
           bool mapper, std::optional<std::string> source)
        : driver(driver), queue(handle, window, driver.lost_), spec(spec), mapper(mapper),
          source(source), named(std::move(source)),
          fragments(driver.lost_, pa_bytes_per_second(&spec), kBacklogSeconds * pa_bytes_per_second(&spec),
                    kServerRoomSeconds * pa_bytes_per_second(&spec))
    {
    }

    PulseWaveInDriver& driver;
    WaveInBufferQueue queue;
    const pa_sample_spec spec;
    const bool mapper; // WAVE_MAPPER: the default, or the source chosen for it
    // none: the server's default, followed. A chosen source the server does not have
    // gives way to the default.
    std::optional<std::string> source;
    // The source named at the open, followed back whenever the server lists it again after
    // it went away (the server handed the recording to its fallback meanwhile).
    const std::optional<std::string> named;
    bool namedListed = true; // at the server's last listing
    std::string recording; // the source the stream records from now, "" none
    bool started = false;
    std::uint32_t fragmentBytes = 0; // the first queued buffer's length, kept for reconnects
    pa_stream* stream = nullptr;
    // The fragments' road into the buffers; the backlog, and what the server dropped, are
    // reckoned from the server's count of what it recorded and what it handed over, asked
    // every kCountInterval (while the GUI thread is held up nothing is read, and the
    // recording waits in the socket and on the server).
    FragmentPump fragments;
    pa_time_event* nextCount = nullptr;
    pa_operation* countAsked = nullptr;
    pa_time_event* retry = nullptr;
};

namespace {

constexpr unsigned kQuickRetries = 8;
constexpr pa_usec_t kQuickRetryDelay = 250 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kSlowRetryDelay = 1000 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kStreamRetryDelay = 1000 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kCountInterval = 1000 * PA_USEC_PER_MSEC;

std::optional<pa_sample_format_t> sampleFormatOf(WORD bits)
{
    switch (bits) {
    case 8: return PA_SAMPLE_U8;
    case 16: return PA_SAMPLE_S16LE;
    case 32: return PA_SAMPLE_S32LE;
    default: return std::nullopt;
    }
}

using Proplist = std::unique_ptr<pa_proplist, decltype(&pa_proplist_free)>;

// The program's identity for mixers and the desktop's sound settings.
Proplist applicationProperties(const std::string& name)
{
    Proplist properties(pa_proplist_new(), &pa_proplist_free);
    pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_NAME, name.c_str());
    pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ID, PulseWaveInDriver::kApplicationId);
    pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ICON_NAME, PulseWaveInDriver::kApplicationId);
    pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_VERSION, kVersion);
    return properties;
}

pa_time_event* timerIn(pa_mainloop_api* api, pa_usec_t delay, pa_time_event_cb_t callback,
                       void* userdata)
{
    timeval when{};
    pa_timeval_add(pa_gettimeofday(&when), delay);
    return api->time_new(api, &when, callback, userdata);
}

void freeTimer(pa_mainloop_api* api, pa_time_event*& timer)
{
    if (!timer)
        return;
    api->time_free(timer);
    timer = nullptr;
}

// A recording stream's fragments as libpulse holds them.
class StreamFragments : public RecordedFragments {
public:
    explicit StreamFragments(pa_stream* stream) : stream_(stream) {}
    bool front(const char*& bytes, std::size_t& length) override
    {
        const void* data = nullptr;
        if (pa_stream_peek(stream_, &data, &length) < 0 || length == 0)
            return false;
        bytes = static_cast<const char*>(data);
        return true;
    }
    void dropFront() override { pa_stream_drop(stream_); }
    std::size_t waiting() const override
    {
        const std::size_t waiting = pa_stream_readable_size(stream_);
        return waiting == static_cast<std::size_t>(-1) ? 0 : waiting;
    }

private:
    pa_stream* stream_;
};

void release(pa_operation* operation)
{
    if (operation)
        pa_operation_unref(operation);
}

} // namespace

struct PulseWaveInDriver::Callbacks {
    static void contextState(pa_context* context, void* self)
    {
        auto& driver = *static_cast<PulseWaveInDriver*>(self);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY: driver.contextReady(); break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: driver.contextGone(); break;
        default: break;
        }
    }

    static void dropConnection(pa_mainloop_api*, pa_time_event*, const timeval*, void* self)
    {
        auto& driver = *static_cast<PulseWaveInDriver*>(self);
        freeTimer(driver.api_, driver.dropping_);
        if (driver.context_)
            pa_context_disconnect(driver.context_); // contextGone follows, and the reconnection
    }

    static void reconnect(pa_mainloop_api*, pa_time_event*, const timeval*, void* self)
    {
        auto& driver = *static_cast<PulseWaveInDriver*>(self);
        freeTimer(driver.api_, driver.reconnect_);
        driver.connectContext();
    }

    static void serverEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t, void* self)
    {
        auto& driver = *static_cast<PulseWaveInDriver*>(self);
        switch (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) {
        case PA_SUBSCRIPTION_EVENT_SOURCE: driver.listSources(); break;
        case PA_SUBSCRIPTION_EVENT_SERVER: driver.askServerInfo(); break;
        default: break;
        }
    }

    static void serverInfo(pa_context*, const pa_server_info* info, void* self)
    {
        auto& driver = *static_cast<PulseWaveInDriver*>(self);
        if (!info && driver.gaveUp())
            return;
        const std::string name = info && info->default_source_name ? info->default_source_name : "";
        if (name != driver.defaultSource_) {
            driver.defaultSource_ = name;
            driver.changed();
        }
    }

    static void sourceInfo(pa_context*, const pa_source_info* info, int eol, void* self)
    {
        auto& driver = *static_cast<PulseWaveInDriver*>(self);
        if (info) {
            if (info->monitor_of_sink == PA_INVALID_INDEX)
                driver.listing_.emplace_back(info->name);
            driver.allListing_.push_back({info->name, info->description ? info->description : ""});
        }
        if (!eol || (eol < 0 && driver.gaveUp()))
            return;
        if (eol > 0) {
            driver.sources_ = std::move(driver.listing_);
            if (!driver.listed_ || driver.allListing_ != driver.allSources_) {
                driver.allSources_ = std::move(driver.allListing_);
                driver.listed_ = true;
                driver.changed();
            }
            driver.followNamedSources();
        }
        driver.listing_.clear();
        driver.allListing_.clear();
        driver.listingInFlight_ = false;
        driver.settleFirstAnswer();
        if (std::exchange(driver.relist_, false))
            driver.listSources();
    }

    static void streamState(pa_stream* stream, void* userdata)
    {
        auto& device = *static_cast<Device*>(userdata);
        switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            device.driver.noteRecordingSource(device);
            device.driver.askCount(device);
            device.driver.pump(device);
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED: {
            // The source went, or the server refused or did not answer in time. A lost
            // connection is handled as a whole (contextGone): only a stream of a live
            // connection is tried again here.
            PulseWaveInDriver& driver = device.driver;
            const bool noSuchSource = driver.context_ && pa_context_errno(driver.context_) == PA_ERR_NOENTITY;
            driver.dropStream(device);
            if (driver.gaveUp() || !device.started || !driver.connected_)
                break;
            if (device.mapper && device.source && noSuchSource) {
                device.source.reset(); // the chosen source is not there: the default records
                driver.connectStream(device);
            } else {
                driver.scheduleStreamRetry(device);
            }
            break;
        }
        default: break;
        }
    }

    // The server moved the recording: another default, or the fallback for a source gone.
    static void streamMoved(pa_stream*, void* userdata)
    {
        auto& device = *static_cast<Device*>(userdata);
        device.driver.noteRecordingSource(device);
    }

    // A stream given up while the server had not yet answered its creation. Should libpulse
    // stop waiting for that answer, the server may still carry the creation out later: the
    // connection goes, and with it every stream of it on the server.
    static void endWhenCreated(pa_stream* stream, void* self)
    {
        auto& driver = *static_cast<PulseWaveInDriver*>(self);
        switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY: pa_stream_disconnect(stream); break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            driver.abandoned_.erase(stream);
            if (pa_stream_get_context(stream) == driver.context_)
                driver.gaveUp();
            pa_stream_unref(stream);
            break;
        default: break;
        }
    }

    static void counted(pa_stream*, int success, void* userdata)
    {
        auto& device = *static_cast<Device*>(userdata);
        pa_operation_unref(std::exchange(device.countAsked, nullptr));
        if (success)
            device.driver.reckon(device);
        else if (!device.driver.gaveUp())
            device.nextCount = timerIn(device.driver.api_, kCountInterval, &Callbacks::countDue, &device);
    }

    static void countDue(pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata)
    {
        auto& device = *static_cast<Device*>(userdata);
        device.driver.askCount(device);
    }

    static void streamRead(pa_stream*, std::size_t, void* userdata)
    {
        auto& device = *static_cast<Device*>(userdata);
        device.driver.pump(device);
    }

    static void streamRetry(pa_mainloop_api*, pa_time_event*, const timeval*, void* userdata)
    {
        auto& device = *static_cast<Device*>(userdata);
        freeTimer(device.driver.api_, device.retry);
        device.driver.connectStream(device);
    }
};

PulseWaveInDriver::PulseWaveInDriver(std::string clientName, MessageSink messages)
    : clientName_(std::move(clientName)), messages_(std::move(messages))
{
    loop_ = std::make_unique<PulseEventLoop>();
    api_ = loop_->api();
    changeWindow_ = AllocateHWnd([this](TMessage&) { tellListeners(); });
    connectContext();
    // The server's first answer, or kFirstAnswerWait, whichever comes first; the window's
    // own events wait meanwhile.
    loop_->runAlone(kFirstAnswerWait, [this] { return answered_; });
}

PulseWaveInDriver::~PulseWaveInDriver()
{
    for (auto& [id, device] : devices_) {
        endRecording(*device);
        device->queue.returnAll();
    }
    devices_.clear();
    for (pa_stream* stream : abandoned_) {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
    }
    freeTimer(api_, reconnect_);
    freeTimer(api_, dropping_);
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    if (retired_)
        pa_context_unref(retired_);
    loop_.reset();
    DeallocateHWnd(changeWindow_);
}

PulseWaveInDriver::Device* PulseWaveInDriver::find(HWAVEIN handle)
{
    auto it = devices_.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == devices_.end() ? nullptr : it->second.get();
}

UINT PulseWaveInDriver::deviceCount()
{
    return static_cast<UINT>(sources_.size());
}

MMRESULT PulseWaveInDriver::open(HWAVEIN* handle, UINT deviceId, const WAVEFORMATEX& format,
                                 HWND callbackWindow)
{
    std::optional<std::string> source;
    if (deviceId == WAVE_MAPPER) {
        if (!chosen_.empty())
            source = chosen_;
    } else {
        if (!connected_)
            return MMSYSERR_NODRIVER;
        if (deviceId >= sources_.size())
            return MMSYSERR_BADDEVICEID;
        source = sources_[deviceId];
    }
    const auto sampleFormat = sampleFormatOf(format.wBitsPerSample);
    if (!isConsistentPcm(format) || !sampleFormat)
        return WAVERR_BADFORMAT;
    pa_sample_spec spec{};
    spec.format = *sampleFormat;
    spec.rate = format.nSamplesPerSec;
    spec.channels = static_cast<std::uint8_t>(format.nChannels);
    if (!pa_sample_spec_valid(&spec))
        return WAVERR_BADFORMAT;

    auto h = reinterpret_cast<HWAVEIN>(++lastHandle_);
    auto device = std::make_unique<Device>(*this, h, callbackWindow, spec, deviceId == WAVE_MAPPER,
                                           std::move(source));
    if (device->named)
        device->namedListed = lists(*device->named);
    device->queue.post(MM_WIM_OPEN);
    devices_.emplace(reinterpret_cast<std::uintptr_t>(h), std::move(device));
    *handle = h;
    return MMSYSERR_NOERROR;
}

template <typename Operation>
MMRESULT PulseWaveInDriver::onDevice(HWAVEIN handle, Operation operation)
{
    Device* device = find(handle);
    return device ? operation(*device) : MMSYSERR_INVALHANDLE;
}

MMRESULT PulseWaveInDriver::prepare(HWAVEIN handle, WAVEHDR& header)
{
    return onDevice(handle, [&](Device& device) { return device.queue.prepare(header); });
}

MMRESULT PulseWaveInDriver::unprepare(HWAVEIN handle, WAVEHDR& header)
{
    return onDevice(handle, [&](Device& device) { return device.queue.unprepare(header); });
}

MMRESULT PulseWaveInDriver::addBuffer(HWAVEIN handle, WAVEHDR& header)
{
    return onDevice(handle, [&](Device& device) {
        const MMRESULT result = device.queue.add(header);
        if (result != MMSYSERR_NOERROR)
            return result;
        if (device.stream)
            pump(device); // what waited in the stream for a buffer
        else
            connectStream(device); // a start that waited for the first buffer
        return result;
    });
}

MMRESULT PulseWaveInDriver::start(HWAVEIN handle)
{
    return onDevice(handle, [&](Device& device) {
        device.started = true;
        connectStream(device);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT PulseWaveInDriver::stop(HWAVEIN handle)
{
    return onDevice(handle, [&](Device& device) {
        pump(device);
        endRecording(device);
        device.queue.returnCurrent(false);
        return MMSYSERR_NOERROR;
    });
}

MMRESULT PulseWaveInDriver::reset(HWAVEIN handle)
{
    return onDevice(handle, [&](Device& device) {
        endRecording(device);
        device.queue.returnAll();
        return MMSYSERR_NOERROR;
    });
}

MMRESULT PulseWaveInDriver::close(HWAVEIN handle)
{
    return onDevice(handle, [&](Device& device) {
        if (device.queue.queuedCount() > 0)
            return WAVERR_STILLPLAYING;
        endRecording(device);
        device.queue.post(MM_WIM_CLOSE);
        const bool mapper = device.mapper;
        devices_.erase(reinterpret_cast<std::uintptr_t>(handle));
        if (mapper)
            changed(); // an earlier mapper device may be the latest now
        return MMSYSERR_NOERROR;
    });
}

std::optional<PulseWaveInDriver::StreamBuffering> PulseWaveInDriver::streamBuffering(HWAVEIN handle)
{
    const Device* device = find(handle);
    if (!device || !device->stream || pa_stream_get_state(device->stream) != PA_STREAM_READY)
        return std::nullopt;
    const pa_buffer_attr* attributes = pa_stream_get_buffer_attr(device->stream);
    if (!attributes)
        return std::nullopt;
    return StreamBuffering{attributes->fragsize, attributes->maxlength};
}

bool PulseWaveInDriver::serverAnswers() const
{
    return connected_;
}

bool PulseWaveInDriver::sourcesListed() const
{
    return listed_;
}

std::vector<AudioSource> PulseWaveInDriver::sources() const
{
    return allSources_;
}

std::string PulseWaveInDriver::defaultSourceName() const
{
    return defaultSource_;
}

void PulseWaveInDriver::chooseSource(std::string name)
{
    if (name == chosen_)
        return;
    chosen_ = std::move(name);
    changed();
}

std::string PulseWaveInDriver::chosenSource() const
{
    return chosen_;
}

std::string PulseWaveInDriver::recordingSourceName() const
{
    for (auto it = devices_.rbegin(); it != devices_.rend(); ++it)
        if (it->second->mapper)
            return it->second->recording;
    return {};
}

SourceDirectory::ListenerId PulseWaveInDriver::addChangeListener(std::function<void()> listener)
{
    listeners_.emplace(++lastListener_, std::move(listener));
    return lastListener_;
}

void PulseWaveInDriver::removeChangeListener(ListenerId id) { listeners_.erase(id); }

void PulseWaveInDriver::changed()
{
    if (!std::exchange(changePosted_, true))
        PostMessageA(changeWindow_, WM_USER, 0, 0);
}

void PulseWaveInDriver::tellListeners()
{
    changePosted_ = false;
    // A listener may add or remove listeners: call those there were at the change.
    auto listeners = listeners_;
    for (auto& [id, listener] : listeners)
        if (listeners_.count(id))
            listener();
}

void PulseWaveInDriver::noteRecordingSource(Device& device)
{
    const char* name = device.stream ? pa_stream_get_device_name(device.stream) : nullptr;
    std::string now = name ? name : "";
    if (now == device.recording)
        return;
    device.recording = std::move(now);
    if (device.mapper)
        changed();
}

bool PulseWaveInDriver::lists(const std::string& name) const
{
    return std::any_of(allSources_.begin(), allSources_.end(),
                       [&](const AudioSource& source) { return source.name == name; });
}

void PulseWaveInDriver::followNamedSources()
{
    for (auto& [id, device] : devices_) {
        if (!device->named)
            continue;
        const std::string& name = *device->named;
        const bool listed = lists(name);
        if (listed && !std::exchange(device->namedListed, listed)) {
            // Back: the recording starts again on it, as a new stream naming it. (A move
            // would keep the stream, but PipeWire's pulse server loses some moves.) A
            // recording a mixer moved elsewhere while the source stayed is left where it is.
            device->source = name;
            if (device->stream && device->recording != name) {
                dropStream(*device);
                connectStream(*device);
            }
        }
        device->namedListed = listed;
    }
}

void PulseWaveInDriver::endRecording(Device& device)
{
    device.started = false;
    cancelStreamRetry(device);
    dropStream(device);
}

void PulseWaveInDriver::connectContext()
{
    if (retired_) {
        pa_context_unref(retired_);
        retired_ = nullptr;
    }
    const Proplist properties = applicationProperties(clientName_);
    context_ = pa_context_new_with_proplist(api_, clientName_.c_str(), properties.get());
    if (!context_) {
        scheduleReconnect();
        return;
    }
    pa_context_set_state_callback(context_, &Callbacks::contextState, this);
    // No autospawn: starting a server is the desktop's business, and the spawn would hold
    // up the GUI thread while it runs.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        contextGone();
}

void PulseWaveInDriver::contextReady()
{
    connected_ = true;
    attempts_ = 0;
    if (std::exchange(outageTold_, false))
        tell("the audio server answers again");
    pa_context_set_subscribe_callback(context_, &Callbacks::serverEvent, this);
    release(pa_context_subscribe(
        context_, static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
        nullptr, nullptr));
    // The server answers in order: the default is known once the first listing is in.
    askServerInfo();
    listSources();
    changed();
    for (auto& [id, device] : devices_)
        connectStream(*device);
}

void PulseWaveInDriver::contextGone()
{
    if (!context_)
        return; // told already (a failed connect reports both ways)
    const std::string why = pa_strerror(pa_context_errno(context_));
    freeTimer(api_, dropping_);
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    for (auto& [id, device] : devices_) {
        cancelStreamRetry(*device);
        dropStream(*device);
    }
    sources_.clear();
    listing_.clear();
    allListing_.clear();
    listingInFlight_ = relist_ = false;
    if (connected_ || listed_ || !allSources_.empty() || !defaultSource_.empty())
        changed();
    allSources_.clear();
    listed_ = false;
    defaultSource_.clear();
    if (std::exchange(connected_, false))
        tell("the audio server went away (" + why + "); reconnecting in the background");
    else if (!outageTold_)
        tell("no audio server answers (" + why + "); trying again in the background");
    outageTold_ = true;
    // Released before the next attempt, outside libpulse's call into this function.
    retired_ = context_;
    context_ = nullptr;
    settleFirstAnswer();
    scheduleReconnect();
}

void PulseWaveInDriver::scheduleReconnect()
{
    if (reconnect_)
        return;
    const pa_usec_t delay = attempts_ < kQuickRetries ? kQuickRetryDelay : kSlowRetryDelay;
    ++attempts_;
    reconnect_ = timerIn(api_, delay, &Callbacks::reconnect, this);
}

void PulseWaveInDriver::listSources()
{
    if (listingInFlight_) {
        relist_ = true;
        return;
    }
    listing_.clear();
    allListing_.clear();
    pa_operation* op = pa_context_get_source_info_list(context_, &Callbacks::sourceInfo, this);
    listingInFlight_ = op != nullptr;
    release(op);
}

void PulseWaveInDriver::askServerInfo()
{
    release(pa_context_get_server_info(context_, &Callbacks::serverInfo, this));
}

void PulseWaveInDriver::connectStream(Device& device)
{
    if (!device.started || device.stream || device.retry || !connected_)
        return;
    if (device.fragmentBytes == 0)
        device.fragmentBytes = device.queue.firstBufferLength();
    if (device.fragmentBytes == 0)
        return; // fragments follow the buffers' length: wait for the first one

    pa_channel_map channels;
    pa_channel_map_init_extend(&channels, device.spec.channels, PA_CHANNEL_MAP_WAVEEX);
    Proplist properties = applicationProperties(clientName_);
    // PipeWire mixes a source's channels into fewer by adding them, so that two equal
    // channels read 3 dB high (and clip 3 dB sooner); asked to normalise, it takes their
    // mean, as PulseAudio does. PulseAudio keeps the property as a name and nothing more.
    pa_proplist_sets(properties.get(), "channelmix.normalize", "true");
    device.stream = pa_stream_new_with_proplist(context_, kStreamName, &device.spec, &channels,
                                                properties.get());
    if (!device.stream) {
        scheduleStreamRetry(device);
        return;
    }
    pa_stream_set_state_callback(device.stream, &Callbacks::streamState, &device);
    pa_stream_set_read_callback(device.stream, &Callbacks::streamRead, &device);
    pa_stream_set_moved_callback(device.stream, &Callbacks::streamMoved, &device);
    pa_buffer_attr attributes{};
    // Room for twice the backlog, so that the server keeps for a held-up window more than
    // pump() will hand on; fragments of one block.
    attributes.maxlength = kServerRoomSeconds * static_cast<std::uint32_t>(pa_bytes_per_second(&device.spec));
    attributes.fragsize = device.fragmentBytes;
    attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<std::uint32_t>(-1);
    const char* source = device.source ? device.source->c_str() : nullptr;
    if (pa_stream_connect_record(device.stream, source, &attributes, PA_STREAM_ADJUST_LATENCY) < 0) {
        dropStream(device);
        scheduleStreamRetry(device);
    }
}

void PulseWaveInDriver::dropStream(Device& device)
{
    if (!device.stream)
        return;
    pa_stream_set_read_callback(device.stream, nullptr, nullptr);
    pa_stream_set_moved_callback(device.stream, nullptr, nullptr);
    freeTimer(api_, device.nextCount);
    if (device.countAsked) {
        pa_operation_cancel(device.countAsked);
        pa_operation_unref(std::exchange(device.countAsked, nullptr));
    }
    switch (pa_stream_get_state(device.stream)) {
    case PA_STREAM_CREATING:
        // The server has not answered yet, and a stream can be ended only once it has:
        // the stream ends itself when the answer comes (or the connection goes).
        pa_stream_set_state_callback(device.stream, &Callbacks::endWhenCreated, this);
        abandoned_.insert(device.stream);
        break;
    case PA_STREAM_READY:
        pa_stream_set_state_callback(device.stream, nullptr, nullptr);
        pa_stream_disconnect(device.stream);
        pa_stream_unref(device.stream);
        break;
    default:
        pa_stream_set_state_callback(device.stream, nullptr, nullptr);
        pa_stream_unref(device.stream);
        break;
    }
    device.stream = nullptr;
    device.fragments.restart();
    noteRecordingSource(device);
}

void PulseWaveInDriver::scheduleStreamRetry(Device& device)
{
    if (!device.retry)
        device.retry = timerIn(api_, kStreamRetryDelay, &Callbacks::streamRetry, &device);
}

void PulseWaveInDriver::cancelStreamRetry(Device& device) { freeTimer(api_, device.retry); }

void PulseWaveInDriver::pump(Device& device)
{
    pa_stream* stream = device.stream;
    if (!stream || pa_stream_get_state(stream) != PA_STREAM_READY)
        return;
    StreamFragments fragments(stream);
    device.fragments.pump(fragments, device.queue, pa_rtclock_now());
}

void PulseWaveInDriver::askCount(Device& device)
{
    freeTimer(api_, device.nextCount);
    if (device.countAsked || !device.stream)
        return;
    device.countAsked = pa_stream_update_timing_info(device.stream, &Callbacks::counted, &device);
}

std::optional<PulseWaveInDriver::ServerCount> PulseWaveInDriver::serverCountOf(pa_stream* stream)
{
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    if (!timing || timing->write_index_corrupt || timing->read_index_corrupt)
        return std::nullopt;
    // The count stood when the server answered, which may be well before now: an answer
    // that came while the program was stopped is read once it runs again.
    timeval now{};
    pa_gettimeofday(&now);
    const pa_usec_t age = pa_timeval_cmp(&timing->timestamp, &now) < 0 ? pa_timeval_diff(&now, &timing->timestamp) : 0;
    const pa_usec_t monotonicNow = pa_rtclock_now();
    return ServerCount{timing->write_index, timing->read_index, monotonicNow - std::min(age, monotonicNow)};
}

void PulseWaveInDriver::reckon(Device& device)
{
    if (const auto count = serverCountOf(device.stream))
        device.fragments.reckon(count->writeIndex, count->readIndex, count->countedAtUs);
    device.nextCount = timerIn(api_, kCountInterval, &Callbacks::countDue, &device);
}

bool PulseWaveInDriver::gaveUp()
{
    if (!context_ || pa_context_errno(context_) != PA_ERR_TIMEOUT)
        return false;
    // libpulse stopped waiting for an answer that the server may still give, and carry
    // out, later: only the end of the connection makes sure nothing of it stays behind.
    // Ended from a call of its own, not from inside libpulse's handling of the timeout.
    if (!dropping_)
        dropping_ = timerIn(api_, 0, &Callbacks::dropConnection, this);
    return true;
}

void PulseWaveInDriver::tell(const std::string& line)
{
    if (messages_)
        messages_(line);
    else
        std::fprintf(stderr, "%s: %s\n", clientName_.c_str(), line.c_str());
}

void PulseWaveInDriver::settleFirstAnswer() { answered_ = true; }

} // namespace quavera
