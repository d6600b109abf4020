#include "app/commandline/PeakRun.h"

#include "app/commandline/PeakLines.h"
#include "app/commandline/SourceRuns.h"
#include "capture/EnhWave.h"
#include "platform/backend/SourceDirectory.h"
#include "platform/standin/wavein/WaveInDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace quavera {

namespace {

// SIGINT and SIGTERM end the event loop from its own thread: the handler only writes a byte
// into a pipe that the loop watches.
class SignalsEndLoop {
public:
    SignalsEndLoop()
    {
        if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        writeEnd() = pipe_[1];
        notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read);
        QObject::connect(notifier_, &QSocketNotifier::activated, [] { QCoreApplication::exit(0); });
        struct sigaction action {};
        action.sa_handler = [](int) {
            const char byte = 0;
            [[maybe_unused]] const auto written = ::write(writeEnd(), &byte, 1);
        };
        sigemptyset(&action.sa_mask);
        for (const int signal : {SIGINT, SIGTERM})
            ::sigaction(signal, &action, nullptr);
    }
    ~SignalsEndLoop()
    {
        if (notifier_ != nullptr) {
            for (const int signal : {SIGINT, SIGTERM})
                std::signal(signal, SIG_DFL);
            writeEnd() = -1;
        }
        delete notifier_;
        for (const int end : pipe_) {
            if (end >= 0)
                ::close(end);
        }
    }
    SignalsEndLoop(const SignalsEndLoop&) = delete;
    SignalsEndLoop& operator=(const SignalsEndLoop&) = delete;

private:
    static int& writeEnd()
    {
        static int end = -1;
        return end;
    }
    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace

int PrintPeaks(const CommandLine& line, WaveInDriver& driver, SourceDirectory& directory,
               ServerLines& serverLines)
{
    if (!AwaitSources(directory))
        return NoServer(directory);
    if (const auto status = ChooseSource(line, directory))
        return *status;

    // A reader that goes away makes the next write fail (EPIPE) instead of ending the
    // program unasked.
    std::signal(SIGPIPE, SIG_IGN);
    const SignalsEndLoop signalsEndLoop;
    PeakLines peaks(line.rate, line.size);
    int status = kStatusDone;
    bool ended = false;
    const auto end = [&](int with) {
        if (ended)
            return;
        ended = true;
        status = with;
        QCoreApplication::exit(with);
    };

    TEnhWaveIn waveIn(nullptr, driver);
    waveIn.setSamples(peaks.recordingRate());
    waveIn.setBufferSize(peaks.blockBytes());
    waveIn.setMaxBuffers(3);
    waveIn.OnData = [&](QObject*, char* data, std::int32_t size) {
        if (ended)
            return;
        const std::string text = peaks.lineOf(
            {reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size)},
            driver.lostBytes());
        if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
            const int error = errno;
            if (error != EPIPE)
                Say(std::string("cannot write the peaks: ") + std::strerror(error));
            end(error == EPIPE ? kStatusDone : kStatusFailed);
            return;
        }
        if (line.seconds && peaks.nextBlockSeconds() >= *line.seconds)
            end(kStatusDone);
    };
    // A source that gives no sound (suspended, a server that stopped) must not keep a run of
    // --seconds waiting for ever: it ends a little after the sound should have been in.
    QElapsedTimer running;
    running.start();
    QTimer stallCheck;
    if (line.seconds) {
        const double bound = *line.seconds + kStallAllowance.count();
        stallCheck.callOnTimeout([&, bound] {
            if (running.elapsed() / 1000.0 < bound)
                return;
            char text[160];
            std::snprintf(text, sizeof text, "only %.2f s of sound came in %.0f s",
                          peaks.nextBlockSeconds(), bound);
            Say(text);
            end(kStatusFailed);
        });
        stallCheck.start(std::chrono::milliseconds(250));
    }
    serverLines.startTelling();
    waveIn.Open();
    QCoreApplication::exec();
    return status;
}

} // namespace quavera
