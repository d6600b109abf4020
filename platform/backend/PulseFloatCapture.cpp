/*
 * Records one source of the sound server as 32-bit float and hands the samples to a listener,
 * driven by callbacks on the driver's event loop. start() arms a one-second timer and calls
 * connect(), which only asks the server about the source; the answer reaches sourceFound(), which
 * makes the stream, and read() then passes on what arrives. A stream that fails, changes its spec
 * or loses its connection goes through dropStream(), after which the timer, the driver's change
 * listener or the failing path itself calls connect() again. A null listener_ means stopped, and
 * connect() and problem() then do nothing.
 */
#include "platform/backend/PulseFloatCapture.h"

#include "platform/backend/PulseWaveInDriver.h"

#include <pulse/channelmap.h>
#include <pulse/context.h>
#include <pulse/format.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace quavera {

namespace {

// One second in microseconds. It paces three things in tick(): the next attempt when there is no
// stream, the spec check and the server's count.
constexpr pa_usec_t kTickInterval = 1000 * PA_USEC_PER_MSEC;

// Cancelling comes before the unref so that the callback can no longer run with a stale userdata.
// The pointer is taken by reference and cleared, since a null field is what lets the next request
// be made.
void release(pa_operation*& operation)
{
    if (!operation)
        return;
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
    operation = nullptr;
}

// libpulse's time events take an absolute wall-clock time, not a delay, so the interval is added
// to the current time at each call.
timeval afterTick()
{
    timeval when{};
    pa_timeval_add(pa_gettimeofday(&when), kTickInterval);
    return when;
}

// A position libpulse has no name for is numbered from 1: the third channel becomes "Channel 3".
std::vector<std::string> channelNames(const pa_channel_map& map)
{
    std::vector<std::string> names;
    for (unsigned c = 0; c < map.channels; ++c) {
        const char* name = pa_channel_position_to_pretty_string(map.map[c]);
        names.emplace_back(name ? name : "Channel " + std::to_string(c + 1));
    }
    return names;
}

// One PCM format among several is enough.
bool givesPcm(const pa_source_info& info)
{
    if (info.n_formats == 0)
        return true; // a server that does not say
    for (std::uint8_t f = 0; f < info.n_formats; ++f)
        if (pa_format_info_is_pcm(info.formats[f]))
            return true;
    return false;
}

std::string describe(const pa_source_info& info)
{
    return info.description && *info.description ? info.description : info.name;
}

} // namespace

// libpulse's C callbacks, which get the capture back from the userdata pointer. That pointer is
// not owned, so stop() has to cancel the requests and detach the stream before the capture is
// destroyed. endWhenCreated alone takes no capture, because it may run after the capture has gone.
struct PulseFloatCapture::Callbacks {
    // Called with the source's info if it was found, then once more with a null info to end the
    // answer. A negative eol means the lookup failed. lookup_ stays set until that last call,
    // which keeps connect() from asking twice.
    static void sourceInfo(pa_context*, const pa_source_info* info, int eol, void* self)
    {
        auto& capture = *static_cast<PulseFloatCapture*>(self);
        if (info) {
            if (!capture.stream_)
                capture.sourceFound(info);
            return;
        }
        if (capture.lookup_)
            pa_operation_unref(std::exchange(capture.lookup_, nullptr));
        if (eol < 0 && !capture.stream_)
            capture.sourceMissing();
    }

    static void specInfo(pa_context*, const pa_source_info* info, int, void* self)
    {
        auto& capture = *static_cast<PulseFloatCapture*>(self);
        if (info) {
            capture.checkSpec(info);
            return;
        }
        // checkSpec() may have dropped the stream, and this operation with it, so the field can be
        // null already.
        if (capture.specCheck_)
            pa_operation_unref(std::exchange(capture.specCheck_, nullptr));
    }

    static void streamState(pa_stream* stream, void* self)
    {
        auto& capture = *static_cast<PulseFloatCapture*>(self);
        switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY: capture.streamReady(); break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED: capture.streamEnded(); break;
        default: break;
        }
    }

    static void streamRead(pa_stream*, std::size_t, void* self) { static_cast<PulseFloatCapture*>(self)->read(); }

    // The field is cleared on failure too, or tick() would never ask for the count again.
    static void counted(pa_stream*, int success, void* self)
    {
        auto& capture = *static_cast<PulseFloatCapture*>(self);
        if (capture.countAsked_)
            pa_operation_unref(std::exchange(capture.countAsked_, nullptr));
        if (success)
            capture.reckon();
    }

    // A stream given up before the server answered its creation ends itself once it has.
    static void endWhenCreated(pa_stream* stream, void*)
    {
        switch (pa_stream_get_state(stream)) {
        // Disconnecting leads to PA_STREAM_TERMINATED, which calls this function again to give up
        // the last reference.
        case PA_STREAM_READY: pa_stream_disconnect(stream); break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_unref(stream);
            break;
        default: break;
        }
    }

    // A time event fires once, so it is set again first. Requests still unanswered are not
    // repeated, so a slow server does not collect one more of them every second.
    static void tick(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self)
    {
        auto& capture = *static_cast<PulseFloatCapture*>(self);
        const timeval next = afterTick();
        api->time_restart(event, &next);
        if (!capture.stream_) {
            capture.connect();
        } else if (pa_stream_get_state(capture.stream_) == PA_STREAM_READY && capture.context_) {
            if (!capture.specCheck_)
                capture.specCheck_ = pa_context_get_source_info_by_index(capture.context_, capture.sourceIndex_,
                                                                         &Callbacks::specInfo, &capture);
            if (!capture.countAsked_)
                capture.countAsked_ = pa_stream_update_timing_info(capture.stream_, &Callbacks::counted, &capture);
        }
    }
};

PulseFloatCapture::PulseFloatCapture(PulseWaveInDriver& driver)
    : driver_(driver), directoryListener_(driver.addChangeListener([this] { serverChanged(); }))
{
}

// The capture is stopped before its listener is removed; the driver must not be left holding a
// lambda that refers to a destroyed object.
PulseFloatCapture::~PulseFloatCapture()
{
    stop();
    driver_.removeChangeListener(directoryListener_);
}

// Stopping first makes a second start() a clean restart. lostFrames_ is reset here rather than in
// stop(), so the total can still be read after the recording has ended. The timer is made before
// connect() because it also serves as the retry when no server or source is there yet.
void PulseFloatCapture::start(const std::string& sourceName, FloatCaptureListener& listener)
{
    stop();
    listener_ = &listener;
    asked_ = sourceName;
    lostFrames_ = 0;
    const timeval first = afterTick();
    checkTimer_ = driver_.mainloopApi()->time_new(driver_.mainloopApi(), &first, &Callbacks::tick, this);
    connect();
}

// listener_ is cleared first, so nothing in the teardown can reach it. Calling this when already
// stopped does no harm.
void PulseFloatCapture::stop()
{
    listener_ = nullptr;
    cancelOperations();
    dropStream();
    if (checkTimer_) {
        driver_.mainloopApi()->time_free(checkTimer_);
        checkTimer_ = nullptr;
    }
    lastProblem_.clear();
}

std::string PulseFloatCapture::wantedSource() const
{
    // A name given to start() is returned even if the server does not list it, so that the lookup
    // fails and the user is told which source is missing.
    if (!asked_.empty())
        return asked_;
    // The main window's next Start: the source chosen for it while the server has it, else
    // the default (the server's fallback for a chosen one that went).
    const std::string chosen = driver_.chosenSource();
    if (!chosen.empty()) {
        for (const AudioSource& source : driver_.sources())
            if (source.name == chosen)
                return chosen;
    }
    return driver_.defaultSourceName();
}

void PulseFloatCapture::serverChanged()
{
    if (!listener_)
        return;
    // This also holds when the driver has no ready connection and returns null: the old stream is
    // dropped, and connect() waits for the next change.
    if (driver_.readyContext() != context_) {
        // Another connection: whatever was asked of the old one is gone with it.
        cancelOperations();
        dropStream();
    }
    if (stream_ && wantedSource() != recording_) {
        dropStream(); // the main window's input or the server's default changed
        // Forgetting the last problem lets the same text be told again for the new source.
        lastProblem_.clear();
    }
    if (!stream_)
        connect();
}

// Callers need not check the state first: a stopped capture, an existing stream or a lookup under
// way makes this return at once.
void PulseFloatCapture::connect()
{
    if (!listener_ || stream_ || lookup_)
        return;
    context_ = driver_.readyContext();
    const std::string name = wantedSource();
    if (!context_ || name.empty())
        return; // the directory's listener calls again once the server answers and says
    lookup_ = pa_context_get_source_info_by_name(context_, name.c_str(), &Callbacks::sourceInfo, this);
    // Provisional, for sourceMissing() to name; sourceFound() replaces it with the name the server
    // gave.
    recording_ = name;
}

// The failed lookup brings no info, so the description comes from the driver's list, and the bare
// name serves when the source is not there either.
void PulseFloatCapture::sourceMissing()
{
    std::string description = recording_;
    for (const AudioSource& source : driver_.sources())
        if (source.name == recording_ && !source.description.empty())
            description = source.description;
    problem(description + " is not there: nothing to record");
}

// Each refusal leaves stream_ null, so tick() looks the source up again every second, while
// problem() keeps the repeated reason from the listener. The info belongs to libpulse and lasts
// only for the callback, so what is needed later is copied.
void PulseFloatCapture::sourceFound(const pa_source_info* info)
{
    const std::string description = describe(*info);
    if (info->sample_spec.rate < static_cast<std::uint32_t>(kLowestFloatRate) ||
        info->sample_spec.rate > static_cast<std::uint32_t>(kHighestFloatRate)) {
        problem(description + " records at " + std::to_string(info->sample_spec.rate) +
                " Hz: the measuring window takes 8000 to 192000 Hz");
        return;
    }
    if (info->sample_spec.channels < 1 || info->sample_spec.channels > kMostFloatChannels) {
        problem(description + " has " + std::to_string(info->sample_spec.channels) +
                " channels: the measuring window takes 1 to 8");
        return;
    }
    if (!givesPcm(*info)) {
        problem(description + " gives no PCM audio to record in float");
        return;
    }

    // Rate and channel count are the source's own, so that only the sample format may need
    // converting.
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = info->sample_spec.rate;
    spec.channels = info->sample_spec.channels;
    pa_channel_map map = info->channel_map;
    // The map must have as many channels as the spec, or libpulse refuses to make the stream.
    if (!pa_channel_map_valid(&map) || map.channels != spec.channels)
        pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);

    using Proplist = std::unique_ptr<pa_proplist, decltype(&pa_proplist_free)>;
    const Proplist properties(pa_proplist_new(), &pa_proplist_free);
    pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ID, PulseWaveInDriver::kApplicationId);
    pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ICON_NAME, PulseWaveInDriver::kApplicationId);
    stream_ = pa_stream_new_with_proplist(context_, kStreamName, &spec, &map, properties.get());
    if (!stream_) {
        problem(description + " cannot be recorded in 32-bit float");
        return;
    }
    recording_ = info->name;
    description_ = description;
    sourceIndex_ = info->index;
    format_ = FloatFormat{static_cast<int>(spec.rate), spec.channels, channelNames(map)};
    // Four bytes for each channel: a stereo frame has 8 bytes. At 48000 Hz that is 384000 bytes a
    // second, so four seconds of room come to 1536000 bytes and a 50 ms fragment to 19200 bytes,
    // or 2400 frames.
    frameBytes_ = pa_frame_size(&spec);
    count_.emplace(pa_bytes_per_second(&spec), kMaxBufferedSeconds * pa_bytes_per_second(&spec));
    pa_stream_set_state_callback(stream_, &Callbacks::streamState, this);
    pa_stream_set_read_callback(stream_, &Callbacks::streamRead, this);
    const auto bytesPerSecond = static_cast<std::uint32_t>(pa_bytes_per_second(&spec));
    pa_buffer_attr attributes{};
    attributes.maxlength = kMaxBufferedSeconds * bytesPerSecond;
    attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragmentMs * PA_USEC_PER_MSEC, &spec));
    // These three concern playback only; the value -1 leaves them to the server.
    attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<std::uint32_t>(-1);
    // Tied to the source: moved elsewhere, the recording would be resampled to this spec.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream_, info->name, &attributes, flags) < 0) {
        // Dropped before the listener is told, since the listener may stop or restart the capture
        // from within floatProblem().
        dropStream();
        problem(description + " cannot be recorded in 32-bit float");
    }
}

// The listener hears of the start only here, once the server has accepted the stream. Clearing
// lastProblem_ lets a problem that returns later be told again.
void PulseFloatCapture::streamReady()
{
    lastProblem_.clear();
    if (listener_ && format_)
        listener_->floatStarted(*format_, recording_, description_);
}

// Reached when the stream ends without dropStream() having asked for it, as that detaches this
// callback first. A lost connection is not reported as a problem of the source.
void PulseFloatCapture::streamEnded()
{
    const bool connectionLost = !context_ || pa_context_get_state(context_) != PA_CONTEXT_READY;
    const std::string description = description_;
    dropStream();
    if (connectionLost || !listener_)
        return; // the driver reconnects, and its listeners call serverChanged
    // The source went, or refused the stream. When it was the main window's, the next one
    // may be there already; else the tick looks again every second.
    problem(description + " stopped recording: it went away or refused the stream");
    // Only a capture that follows the main window can find another source at once; a named one
    // waits for the tick.
    if (asked_.empty())
        connect();
}

void PulseFloatCapture::checkSpec(const pa_source_info* info)
{
    if (!format_ || !stream_)
        return;
    if (static_cast<int>(info->sample_spec.rate) == format_->rateHz &&
        static_cast<int>(info->sample_spec.channels) == format_->channels)
        return;
    const unsigned channels = info->sample_spec.channels;
    const std::string why = describe(*info) + " changed to " + std::to_string(info->sample_spec.rate) + " Hz, " +
                            std::to_string(channels) + (channels == 1 ? " channel" : " channels") +
                            ": recording it afresh";
    // The order matters: the listener may stop the capture when told, and connect() then finds
    // listener_ null and does nothing.
    dropStream();
    problem(why);
    connect();
}

// Takes all that is waiting, not just the length libpulse announced. Peeking does not consume, so
// each fragment is dropped after use, and a length of 0 ends the loop.
void PulseFloatCapture::read()
{
    pa_stream* const stream = stream_;
    const void* data = nullptr;
    std::size_t length = 0;
    if (count_)
        count_->noteBacklog(pa_rtclock_now());
    while (stream_ == stream && listener_ && pa_stream_peek(stream, &data, &length) == 0 && length > 0) {
        if (count_)
            count_->take(length);
        if (!data) {
            // Null data with a length is a hole: 1600 bytes at 8 bytes a frame count as 200 lost
            // frames. It still has to be dropped like a fragment, or the next peek would return it
            // again.
            lostFrames_ += frameBytes_ ? length / frameBytes_ : 0; // a gap the server left
        } else if (reinterpret_cast<std::uintptr_t>(data) % alignof(float) == 0) {
            // Passed on without a copy, so the samples are valid only until the fragment is
            // dropped below.
            listener_->floatFrames({static_cast<const float*>(data), length / sizeof(float)});
        } else {
            // Reading floats through a misaligned pointer is undefined, so such a fragment is
            // copied first.
            std::vector<float> aligned(length / sizeof(float));
            std::memcpy(aligned.data(), data, aligned.size() * sizeof(float));
            listener_->floatFrames(aligned);
        }
        // The listener may have stopped the capture, which ended the stream.
        if (stream_ != stream)
            return;
        pa_stream_drop(stream);
    }
}

// The result is divided by the frame size to give frames. When the driver returns no count, for
// instance because an index is marked corrupt, nothing is added this time.
void PulseFloatCapture::reckon()
{
    if (!stream_ || !count_ || frameBytes_ == 0)
        return;
    if (const auto count = PulseWaveInDriver::serverCountOf(stream_))
        lostFrames_ += count_->reckon(count->writeIndex, count->readIndex, count->countedAtUs) / frameBytes_;
}

// Ends the stream in the way its state allows and tells the listener nothing; that is left to the
// caller. A lookup under way is not touched, which is what cancelOperations() adds.
void PulseFloatCapture::dropStream()
{
    release(specCheck_);
    release(countAsked_);
    count_.reset();
    format_.reset();
    if (!stream_)
        return;
    // stream_ is cleared before libpulse is called, so that the rest of the class already sees no
    // stream.
    pa_stream* stream = std::exchange(stream_, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_CREATING:
        // The server has not answered yet; the stream can be ended only once it has.
        pa_stream_set_state_callback(stream, &Callbacks::endWhenCreated, nullptr);
        break;
    case PA_STREAM_READY:
        // Detached before the disconnect, or the end asked for here would arrive in streamEnded()
        // as a failure.
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        break;
    default:
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
        break;
    }
}

void PulseFloatCapture::cancelOperations()
{
    release(lookup_);
    release(specCheck_);
    release(countAsked_);
}

void PulseFloatCapture::problem(const std::string& why)
{
    if (!listener_ || why == lastProblem_)
        return;
    // Remembered before the call: a stop() made by the listener clears it, and setting it
    // afterwards would undo that.
    lastProblem_ = why;
    listener_->floatProblem(why);
}

} // namespace quavera
