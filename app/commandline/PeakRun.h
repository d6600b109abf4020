#pragma once
// `quavera --peaks`: records without a window and prints the strongest peak of every block.

#include "app/commandline/CommandLine.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class QTimer;

namespace quavera {

class ServerLines;
class SourceDirectory;
class WaveInDriver;

// How much longer than --seconds a run may take before it gives up on a source that gives
// no sound (suspended, a server that stopped).
inline constexpr std::chrono::seconds kStallAllowance{5};

// Records from the chosen source (--source, else the server's default) at --rate and prints
// a line per block on stdout (PeakLines; a buffer's lines at once), until --seconds of
// sound, SIGINT or SIGTERM (status 0), or the reader of stdout going away (status 0,
// nothing said). No server, or less sound than --seconds asks kStallAllowance after it: one
// line on stderr and status 1. An unknown --source: status 2.
int PrintPeaks(const CommandLine& line, WaveInDriver& driver, SourceDirectory& directory,
               ServerLines& serverLines);

// What the runs of lines share. WriteLines puts text on stdout: none once written, else the
// status to end with (0 when the reader went away, quietly; 1 after saying why). SIGPIPE is
// to be ignored, so that a reader that goes away fails the write instead.
std::optional<int> WriteLines(const std::string& text);
// A run of `seconds` whose source gives no sound (suspended, a server that stopped) must not
// wait for ever: check, started here, says how much sound came (soundSeconds) and calls
// end(kStatusFailed) kStallAllowance after the sound should have been in.
void EndWhenStalled(QTimer& check, double seconds, std::function<double()> soundSeconds,
                    std::function<void(int)> end);

} // namespace quavera
