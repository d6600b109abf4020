#pragma once
// The float recording on the desktop's sound server: one libpulse record stream in
// PA_SAMPLE_FLOAT32NE at the source's own sample spec and channel map (read with
// pa_context_get_source_info_by_name), made on the wave-input driver's connection and run
// on its event loop: no second connection, no thread.
//
// - The stream is tied to its source (PA_STREAM_DONT_MOVE): should the server move it, it
//   would resample it. When the source goes, the problem is told; when "" was asked, the
//   capture follows to the source the main window would record now, at that one's spec.
// - A source outside 8000..192000 Hz or 1..8 channels, or one that gives no PCM, is not
//   recorded: the problem is told, and it is looked at again at each change of the server's
//   sources.
// - Once a second the source's spec is read again: a source that changed its rate or its
//   channels (a graph that changed rate) ends the stream, which starts again at the new
//   spec, and the problem tells the user.
// - A server that goes away ends the stream; it starts again once the driver's connection
//   answers again.
// - Lost frames are the gaps the server leaves in the stream and what it dropped itself,
//   for want of room while the GUI thread was held up: once a second the server's count of
//   the stream is asked, and reckoned as the wave-input driver's (StreamCount).
#include "platform/backend/FloatCapture.h"
#include "platform/backend/StreamCount.h"

#include <memory>
#include <optional>

struct pa_context;
struct pa_operation;
struct pa_source_info;
struct pa_stream;
struct pa_time_event;

namespace quavera {

class PulseWaveInDriver;

class PulseFloatCapture : public FloatCapture {
public:
    // Fragments of this much audio: the views refresh ten times a second at most.
    static constexpr int kFragmentMs = 50;
    // The server holds up to this much while the GUI thread is held up, before it drops any.
    static constexpr int kMaxBufferedSeconds = 4;
    static constexpr const char* kStreamName = "Measuring input";

    // The driver must outlive the capture.
    explicit PulseFloatCapture(PulseWaveInDriver& driver);
    ~PulseFloatCapture() override;
    PulseFloatCapture(const PulseFloatCapture&) = delete;
    PulseFloatCapture& operator=(const PulseFloatCapture&) = delete;

    void start(const std::string& sourceName, FloatCaptureListener& listener) override;
    void stop() override;
    bool started() const override { return listener_ != nullptr; }
    std::uint64_t lostFrames() const override { return lostFrames_; }

private:
    struct Callbacks;
    friend struct Callbacks;

    // The name the stream should record now; "" while unknown (no server, no default yet).
    std::string wantedSource() const;
    void serverChanged();
    void connect();
    void sourceFound(const pa_source_info* info);
    void sourceMissing();
    void checkSpec(const pa_source_info* info);
    void streamReady();
    void streamEnded();
    void read();
    void reckon();
    void dropStream();
    void cancelOperations();
    void problem(const std::string& why);

    PulseWaveInDriver& driver_;
    std::size_t directoryListener_;
    FloatCaptureListener* listener_ = nullptr;
    std::string asked_;            // as given to start()
    std::string recording_;        // the source name the stream records (or is asked to)
    std::string description_;
    std::optional<FloatFormat> format_;
    std::uint32_t sourceIndex_ = 0;
    std::string lastProblem_;      // told once until something changes
    pa_context* context_ = nullptr;  // the connection the stream and the requests belong to
    pa_stream* stream_ = nullptr;
    pa_operation* lookup_ = nullptr;
    pa_operation* specCheck_ = nullptr;
    pa_operation* countAsked_ = nullptr;
    std::optional<StreamCount> count_; // the stream's, while there is one
    pa_time_event* checkTimer_ = nullptr;
    std::uint64_t lostFrames_ = 0;
    std::uint64_t frameBytes_ = 0;
};

} // namespace quavera
