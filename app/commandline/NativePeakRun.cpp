/*
 * Prints peaks from the source's own float stream as they are recorded. The capture hands its
 * frames to NativePeaks, which passes them through FloatPeakLines and writes each finished line at
 * once. The run ends by way of end() on enough sound, a failed write or a problem, or by a signal
 * that ends the event loop directly. PrintNativePeaks sets this up and settles which status is
 * returned.
 */
#include "app/commandline/NativePeakRun.h"

#include "app/commandline/FloatPeakLines.h"
#include "app/commandline/PeakRun.h"
#include "app/commandline/SignalsEndLoop.h"
#include "app/commandline/SourceRuns.h"
#include "platform/backend/FloatCapture.h"
#include "platform/backend/SourceDirectory.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

namespace quavera {

namespace {

class NativePeaks : public FloatCaptureListener {
public:
    NativePeaks(const CommandLine& line, FloatCapture& capture) : line_(line), capture_(capture) {}

    int status() const { return status_; }
    // Lost frames count in this time as well as recorded ones, so a gap brings the end of
    // --seconds nearer.
    double seconds() const { return lines_ ? lines_->nextBlockSeconds() : 0; }

    void end(int with)
    {
        // Only the first end counts: a problem reported after the run is over cannot change its
        // status.
        if (ended_)
            return;
        ended_ = true;
        status_ = with;
        capture_.stop();
        QCoreApplication::exit(with);
    }

    void floatStarted(const FloatFormat& format, const std::string&, const std::string& description) override
    {
        // Must come before the lines are built, as FloatPeakLines throws for a channel the frames
        // do not have.
        if (line_.channel > format.channels) {
            Say((format.channels == 1
                     ? QCoreApplication::translate("CommandLine", "%1 has %2 channel: there is no channel %3")
                     : QCoreApplication::translate("CommandLine", "%1 has %2 channels: there is no channel %3"))
                    .arg(QString::fromStdString(description), QString::number(format.channels),
                         QString::number(line_.channel))
                    .toStdString());
            end(kStatusFailed);
            return;
        }
        // A restart (the source came back at another rate) begins the lines afresh.
        lines_ = std::make_unique<FloatPeakLines>(format.rateHz, format.channels, line_.channel - 1, line_.size);
    }

    void floatFrames(std::span<const float> samples) override
    {
        // Frames can still arrive after the end, or before a start has set up the lines; both are
        // dropped.
        if (ended_ || !lines_)
            return;
        const std::string text = lines_->linesOf(samples, capture_.lostFrames());
        // A fragment that completes no block gives no text and writes nothing. A status from
        // WriteLines ends the run with that status.
        if (const auto failed = text.empty() ? std::nullopt : WriteLines(text)) {
            end(*failed);
            return;
        }
        // At 48000 Hz and --seconds 0.05, five blocks reach 2560 / 48000 = 0.053 s and end the
        // run. The test follows a whole fragment, so a long one may print lines past the limit.
        if (line_.seconds && lines_->nextBlockSeconds() >= *line_.seconds)
            end(kStatusDone);
    }

    // Whatever keeps the float recording from recording ends the run: a line on stderr.
    void floatProblem(const std::string& why) override
    {
        Say(why);
        end(kStatusFailed);
    }

private:
    const CommandLine& line_;
    FloatCapture& capture_;
    std::unique_ptr<FloatPeakLines> lines_;
    bool ended_ = false;
    int status_ = kStatusDone;
};

} // namespace

int PrintNativePeaks(const CommandLine& line, FloatCapture& capture, SourceDirectory& directory,
                     ServerLines& serverLines)
{
    if (const auto status = StartRecordingRun(line, directory))
        return *status;
    const SignalsEndLoop signalsEndLoop;
    NativePeaks peaks(line, capture);
    QTimer stallCheck;
    // Without --seconds there is no stall check: a silent or suspended source may be waited for as
    // long as the user likes.
    if (line.seconds)
        EndWhenStalled(stallCheck, *line.seconds, [&] { return peaks.seconds(); }, [&](int with) { peaks.end(with); });
    serverLines.startTelling();
    // "": the source ChooseSource chose, else the server's default.
    capture.start("", peaks);
    const int status = QCoreApplication::exec();
    // A signal ends the loop without passing through end(), so the capture is stopped here too,
    // while peaks still exists.
    capture.stop();
    // A failure noted in peaks takes precedence; otherwise the loop's own exit status stands.
    return peaks.status() == kStatusDone ? status : peaks.status();
}

} // namespace quavera
