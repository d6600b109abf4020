#pragma once
// A recording of its own for the measuring views: 32-bit float frames at the source's own
// rate and with its own channels, so that nothing is resampled, mixed down or quantised on
// the way. The real one (PulseFloatCapture) shares the wave-input driver's connection and
// event loop; tests drive a simulated one.
//
// Every call and every callback belongs to the GUI thread (or the one thread of a
// QCoreApplication); calls return at once and never wait for the server.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quavera {

// The bounds a source must keep to be recorded in float.
inline constexpr int kLowestFloatRate = 8000;
inline constexpr int kHighestFloatRate = 192000;
inline constexpr int kMostFloatChannels = 8;

struct FloatFormat {
    int rateHz = 0;
    int channels = 0;
    // One per channel, as a user reads them ("Front Left"), in the frames' order.
    std::vector<std::string> channelNames;

    friend bool operator==(const FloatFormat&, const FloatFormat&) = default;
};

class FloatCaptureListener {
public:
    virtual ~FloatCaptureListener() = default;
    // The stream records now: from this source (its server name and its description), in
    // this format. Follows every (re)start, also one after a problem.
    virtual void floatStarted(const FloatFormat& format, const std::string& sourceName,
                              const std::string& sourceDescription) = 0;
    // Interleaved frames, format.channels samples each, 1.0 = full scale; valid during the
    // call only.
    virtual void floatFrames(std::span<const float> samples) = 0;
    // The stream does not record, or stopped, and why, in a line a user reads ("Line In
    // records at 4000 Hz: ..."). The capture stays started: it records again by itself when
    // the cause goes (the server answers, the source comes back or another is the default),
    // and floatStarted says so.
    virtual void floatProblem(const std::string& why) = 0;
};

class FloatCapture {
public:
    virtual ~FloatCapture() = default;

    // Records `sourceName`, or with "" the source the main window's next Start records (the
    // one chosen for it, else the server's default, followed as it changes), until stop().
    // A start while started restarts with the new source. The listener must outlive the
    // recording (stop it before it goes).
    virtual void start(const std::string& sourceName, FloatCaptureListener& listener) = 0;
    // Ends the stream on the server at once; nothing more reaches the listener.
    virtual void stop() = 0;
    virtual bool started() const = 0;
    // Frames the server recorded that never arrived (gaps in the stream), since start().
    virtual std::uint64_t lostFrames() const = 0;
};

} // namespace quavera
