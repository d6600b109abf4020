/*
 * Prepares runs that need the sound server's sources, and turns each outcome into an exit status.
 * AwaitSources is the common first step: it spins a local event loop until the directory's change
 * listener or a timeout ends it. Functions returning an optional status give none when the caller
 * may go on; otherwise the reason has already been said on stderr and the caller just returns the
 * value.
 */
#include "app/commandline/SourceRuns.h"

#include "base/text/OneLine.h"
#include "platform/backend/SourceDirectory.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace quavera {

void Say(const std::string& line)
{
    // One line, whatever a source's description in it holds (a break, a terminal's escape).
    std::fprintf(stderr, "quavera: %s\n", OneLine(line).c_str());
}

namespace {

// The listing is in, and the server's default with it: the server tells them apart, so
// either may come first.
bool sourcesKnown(const SourceDirectory& directory)
{
    // An empty list has no default to wait for. Two sources and no default name yet means keep
    // waiting; a listing of none is complete as it stands.
    return directory.sourcesListed() &&
           (!directory.defaultSourceName().empty() || directory.sources().empty());
}

} // namespace

bool AwaitSources(SourceDirectory& directory)
{
    // Tested before looping, since a directory that is already complete may report no further
    // change to wake the loop.
    if (sourcesKnown(directory))
        return true;
    QEventLoop loop;
    const auto listener = directory.addChangeListener([&] {
        if (sourcesKnown(directory))
            loop.quit();
    });
    // The loop is the timer's context object, so a shot still pending when the loop is destroyed
    // is dropped.
    QTimer::singleShot(kServerWait, &loop, &QEventLoop::quit);
    loop.exec();
    // The listener refers to the local loop, so it has to go before this function returns.
    directory.removeChangeListener(listener);
    // A server without a default of its own still lists its sources.
    return directory.sourcesListed();
}

int NoServer(const SourceDirectory& directory)
{
    Say((directory.serverAnswers()
             ? QCoreApplication::translate("CommandLine", "the sound server did not list its sources in time")
             : QCoreApplication::translate("CommandLine", "no sound server answers"))
            .toStdString());
    return kStatusFailed;
}

std::function<void(const std::string&)> ServerLines::sink()
{
    // Holds this object's address, so the ServerLines must outlive whoever keeps the sink. The
    // flag is read at each call, and lines that come before startTelling are dropped, not stored.
    return [this](const std::string& line) {
        if (telling_)
            Say(line);
    };
}

std::optional<int> ChooseSource(const CommandLine& line, SourceDirectory& directory)
{
    if (line.source.isEmpty())
        return std::nullopt;
    // Waits for itself because the window's start calls this directly, without StartRecordingRun.
    if (!AwaitSources(directory))
        return NoServer(directory);
    const std::string name = line.source.toStdString();
    for (const AudioSource& source : directory.sources()) {
        if (source.name == name) {
            directory.chooseSource(name);
            return std::nullopt;
        }
    }
    Say(QCoreApplication::translate("CommandLine", "no source is named '%1'; quavera --list-sources lists them")
            .arg(line.source)
            .toStdString());
    return kStatusRefused;
}

std::optional<int> StartRecordingRun(const CommandLine& line, SourceDirectory& directory)
{
    // Needed even without --source: ChooseSource then returns at once and would not notice a
    // server that is not answering.
    if (!AwaitSources(directory))
        return NoServer(directory);
    if (const auto status = ChooseSource(line, directory))
        return status;
    std::signal(SIGPIPE, SIG_IGN);
    return std::nullopt;
}

int ListSources(SourceDirectory& directory)
{
    if (!AwaitSources(directory))
        return NoServer(directory);
    const std::string defaultName = directory.defaultSourceName();
    std::string listing;
    for (const AudioSource& source : directory.sources()) {
        // The server's texts on the listing's line: no break, no tab, no terminal control.
        listing += OneLine(source.name) + '\t' + OneLine(source.description);
        // Compared with the name as the server gave it, not the cleaned text, which may differ.
        if (source.name == defaultName)
            listing += "\t(default)";
        listing += '\n';
    }
    // The flush brings out a failure that fputs alone may leave hidden in the buffer, such as a
    // full disk.
    if (std::fputs(listing.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        Say(QCoreApplication::translate("CommandLine", "cannot write the list: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno)))
                .toStdString());
        return kStatusFailed;
    }
    return kStatusDone;
}

} // namespace quavera
