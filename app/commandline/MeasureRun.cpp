/*
 * Runs one measurement from start to exit status. MeasureTone starts the capture and the event
 * loop; the capture reports to a Measurement, which gathers frames until there is enough sound,
 * waits for the loss count to catch up, prints the figures and ends the loop. The first end wins:
 * later calls change neither the status nor the loop. The status then tells a finished run, a
 * failure and a broken bound apart.
 */
#include "app/commandline/MeasureRun.h"

#include "analysis/meter/ToneMeasurement.h"
#include "app/commandline/PeakRun.h"
#include "app/commandline/SourceRuns.h"
#include "display/meter/DistortionText.h"
#include "platform/backend/FloatCapture.h"
#include "platform/backend/SourceDirectory.h"

#include <QCoreApplication>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quavera {

namespace {

// Longer than the capture's count interval of a second.
constexpr std::chrono::milliseconds kLossCountWait{1200};

// done_ is set once, either when enough sound is in or on a failure, and from then on further
// frames and problems are ignored.
class Measurement : public FloatCaptureListener {
public:
    Measurement(const CommandLine& line, const FloatCapture& capture, std::function<void(int)> end)
        : line_(line), capture_(capture), seconds_(line.seconds.value_or(kMeasureSeconds)), end_(std::move(end))
    {
    }

    // Zero until the stream has started, so a source that never starts shows no progress to the
    // stall check.
    double secondsIn() const { return measurement_ ? measurement_->seconds() : 0.0; }

    // A start after a problem or a change of the source's rate is a new recording: the
    // figures are of one format only.
    void floatStarted(const FloatFormat& format, const std::string& sourceName,
                      const std::string& description) override
    {
        // The channel on the command line counts from 1, so channel 2 of a mono source is refused
        // here, before it is used as index 1.
        if (line_.channel > format.channels) {
            fail(description + " has " + std::to_string(format.channels) +
                 (format.channels == 1 ? " channel" : " channels") + ": there is no channel " +
                 std::to_string(line_.channel));
            return;
        }
        format_ = format;
        source_ = sourceName;
        measurement_.emplace(format.rateHz, meter::measureTransformSize(format.rateHz));
        // The capture's count may already stand above zero, so only its growth from here on
        // belongs to this recording.
        lostAtStart_ = capture_.lostFrames();
    }

    void floatFrames(std::span<const float> samples) override
    {
        if (!measurement_ || done_) return;
        measurement_->takeFloats(samples, format_.channels, line_.channel - 1);
        // Both conditions must hold: a very short --seconds still goes on until one transform is
        // complete, as there would be no figures without it.
        if (measurement_->seconds() < seconds_ || measurement_->transforms() == 0) return;
        done_ = true;
        // The capture learns of what the server dropped from its count, asked once a second:
        // a stretch that arrived at once after a hold-up is counted a moment later.
        printDue_.setSingleShot(true);
        // The timer is a member, so the connection goes with it and the captured this cannot
        // outlive the object.
        QObject::connect(&printDue_, &QTimer::timeout, [this] {
            // With 480 frames lost at the start and 960 now, 480 are charged to this measurement.
            measurement_->setLostFrames(capture_.lostFrames() - lostAtStart_);
            end_(print());
        });
        printDue_.start(kLossCountWait);
    }

    void floatProblem(const std::string& why) override { fail(why); }

private:
    void fail(const std::string& why)
    {
        // A problem during the wait for the loss count changes nothing: the sound is already in
        // and the figures are still printed.
        if (done_) return;
        done_ = true;
        Say(why);
        end_(kStatusFailed);
    }

    int print() const
    {
        const meter::DistortionFigures figures = measurement_->figures(line_.measure.settings);
        const std::vector<std::string> broken = meter::brokenBounds(figures, line_.measure.bounds);
        const meter::MeasuredInput input{source_,
                                         static_cast<double>(format_.rateHz),
                                         format_.channels,
                                         "32-bit float",
                                         line_.channel - 1,
                                         measurement_->seconds(),
                                         measurement_->transformSize(),
                                         measurement_->transforms()};
        // Only the JSON text carries the description of the input; the CSV line has the figures
        // and the broken bounds.
        const std::string text = line_.measure.format == MeasureRequest::Format::Json
                                     ? meter::distortionJson(figures, input, broken)
                                     : meter::distortionCsvLine(figures, broken);
        // stdout may be buffered, so a full disk or a closed pipe can show only at the flush.
        // Without it the run could report success for figures that never arrived.
        if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
            Say(std::string("cannot write the figures: ") + std::strerror(errno));
            return kStatusFailed;
        }
        return broken.empty() ? kStatusDone : kStatusOutsideLimits;
    }

    // Held by reference: the command line and the capture must outlive this object.
    const CommandLine& line_;
    const FloatCapture& capture_;
    std::uint64_t lostAtStart_ = 0;
    double seconds_;
    std::function<void(int)> end_;
    FloatFormat format_;
    std::string source_;
    std::optional<meter::ToneMeasurement> measurement_;
    bool done_ = false;
    QTimer printDue_;
};

} // namespace

int MeasureTone(const CommandLine& line, FloatCapture& capture, SourceDirectory& directory,
                ServerLines& serverLines)
{
    // A status here means the run cannot begin, and it is returned before anything has been
    // started.
    if (const auto status = StartRecordingRun(line, directory))
        return *status;
    int status = kStatusDone;
    bool ended = false;
    const auto end = [&](int with) {
        if (ended) return;
        ended = true;
        status = with;
        QCoreApplication::exit(with);
    };
    Measurement measurement(line, capture, end);
    // A source that gives no sound must not keep the run waiting for ever.
    QTimer stallCheck;
    // The callbacks refer to measurement and end, both declared before stallCheck and so still
    // there when it is destroyed.
    EndWhenStalled(stallCheck, line.seconds.value_or(kMeasureSeconds), [&] { return measurement.secondsIn(); }, end);
    serverLines.startTelling();
    capture.start(line.source.toStdString(), measurement);
    // The capture may report a problem from within start(). An exit() called before exec() has no
    // effect on it, so the loop must not be entered then.
    if (!ended) QCoreApplication::exec();
    // Stopped while measurement, its listener, is still in scope.
    capture.stop();
    return status;
}

} // namespace quavera
