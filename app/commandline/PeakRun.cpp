#include "app/commandline/PeakRun.h"

#include "app/commandline/PeakLines.h"
#include "app/commandline/SignalsEndLoop.h"
#include "app/commandline/SourceRuns.h"
#include "capture/EnhWave.h"
#include "platform/backend/SourceDirectory.h"
#include "platform/standin/wavein/WaveInDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace quavera {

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
                SayCannotWritePeaks(error);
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
            SayTooLittleSound(peaks.nextBlockSeconds(), bound);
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
