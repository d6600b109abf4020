/*
 * Records sound and writes a text line per block to stdout from callbacks that run inside one Qt
 * event loop. PrintPeaks first has the source awaited and chosen, then sets up the recorder, the
 * stall timer and the signal handling before it enters the loop. The data callback and the timer
 * both finish through the same lambda, so the first status given is the one returned. A signal
 * exits the loop by itself and leaves the status at kStatusDone.
 */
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
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace quavera {

std::optional<int> WriteLines(const std::string& text)
{
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0)
        return std::nullopt;
    // Kept at once, because the translation and Say below may change errno before strerror reads
    // it.
    const int error = errno;
    if (error == EPIPE)
        return kStatusDone;
    Say(QCoreApplication::translate("CommandLine", "cannot write the peaks: %1")
            .arg(QString::fromLocal8Bit(std::strerror(error)))
            .toStdString());
    return kStatusFailed;
}

void EndWhenStalled(QTimer& check, double seconds, std::function<double()> soundSeconds,
                    std::function<void(int)> end)
{
    auto running = std::make_shared<QElapsedTimer>();
    running->start();
    // Measured on the clock, not in recorded sound: with seconds = 10 the bound is 15 s, noticed
    // at the next 250 ms tick.
    const double bound = seconds + kStallAllowance.count();
    check.callOnTimeout([running, bound, soundSeconds = std::move(soundSeconds), end = std::move(end)] {
        if (running->elapsed() / 1000.0 < bound)
            return;
        Say(QCoreApplication::translate("CommandLine", "only %1 s of sound came in %2 s")
                .arg(QString::number(soundSeconds(), 'f', 2), QString::number(bound, 'f', 0))
                .toStdString());
        end(kStatusFailed);
    });
    check.start(std::chrono::milliseconds(250));
}

int PrintPeaks(const CommandLine& line, WaveInDriver& driver, SourceDirectory& directory,
               ServerLines& serverLines)
{
    if (const auto status = StartRecordingRun(line, directory))
        return *status;
    const SignalsEndLoop signalsEndLoop;
    PeakLines peaks(line.rate, line.size);
    int status = kStatusDone;
    bool ended = false;
    // Buffers or timer ticks may still arrive after exit is asked for; they must not replace the
    // first status.
    const auto end = [&](int with) {
        if (ended)
            return;
        ended = true;
        status = with;
        QCoreApplication::exit(with);
    };

    // Declared after peaks and end, which its callback holds by reference, so it is destroyed
    // before them.
    TEnhWaveIn waveIn(nullptr, driver);
    waveIn.setSamples(peaks.recordingRate());
    // The server's fragments are a buffer long: a wake-up for each reading, not each block.
    waveIn.setBufferSize(peaks.bufferBytes());
    waveIn.setMaxBuffers(3);
    waveIn.OnData = [&](QObject*, char* data, std::int32_t size) {
        if (ended)
            return;
        const std::string text = peaks.linesOf(
            {reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size)},
            driver.lostBytes(), line.seconds);
        if (const auto failed = WriteLines(text)) {
            end(*failed);
            return;
        }
        // Tested after the write, so the lines of the buffer that reaches the limit are still
        // printed.
        if (line.seconds && peaks.nextBlockSeconds() >= *line.seconds)
            end(kStatusDone);
    };
    QTimer stallCheck;
    if (line.seconds)
        EndWhenStalled(stallCheck, *line.seconds, [&] { return peaks.nextBlockSeconds(); }, end);
    serverLines.startTelling();
    waveIn.Open();
    QCoreApplication::exec();
    return status;
}

} // namespace quavera
