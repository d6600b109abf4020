#pragma once
// What the command line asks of the sound server's sources: checking and choosing
// --source, and --list-sources; with what the other starts without the window share. They
// run on the event loop of whichever application object there is (the window's for the
// window's --source), so no display is needed.

#include "app/commandline/CommandLine.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace quavera {

class SourceDirectory;

// How long a start waits for the server to answer and list its sources, after the driver's
// own wait at construction.
inline constexpr std::chrono::milliseconds kServerWait{3000};

// "quavera: " and the line, on stderr, on one line: control characters, as a source's
// description from the server may hold, as spaces.
void Say(const std::string& line);

// Runs the event loop until the server has listed its sources and named its default, or
// kServerWait has passed; true once they are listed.
bool AwaitSources(SourceDirectory& directory);
// Says that no server answers (or that it answered without listing in time); status 1.
int NoServer(const SourceDirectory& directory);

// The driver's lines about the server, for a start without the window: held back until
// recording starts, since what went wrong before is the start's own one line to say; then
// on stderr. The sink may be called on any thread.
class ServerLines {
public:
    std::function<void(const std::string&)> sink();
    void startTelling() { telling_ = true; }

private:
    std::atomic<bool> telling_{false};
};

// The source named by --source chosen for the next recording, once the server has listed
// its sources. None on success (and when no source was named); status 1 when no server
// answers in time, 2 for a name the server does not list. Says why on stderr.
std::optional<int> ChooseSource(const CommandLine& line, SourceDirectory& directory);

// The start every recording run without the window makes: the server's sources awaited,
// --source chosen, and SIGPIPE ignored, so that a reader that goes away makes the next
// write fail (EPIPE) instead of ending the program unasked. None when recording may start,
// else the status to end with (said on stderr).
std::optional<int> StartRecordingRun(const CommandLine& line, SourceDirectory& directory);

// --list-sources: one line per source on stdout, "name<TAB>description", the default's line
// ending in "<TAB>(default)". 0, or 1 with one line on stderr when no server answers.
int ListSources(SourceDirectory& directory);

} // namespace quavera
