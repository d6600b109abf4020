#pragma once
// `quavera --peaks`: records without a window and prints the strongest peak of every block.

#include "app/commandline/CommandLine.h"

#include <chrono>

namespace quavera {

class ServerLines;
class SourceDirectory;
class WaveInDriver;

// How much longer than --seconds a run may take before it gives up on a source that gives
// no sound (suspended, a server that stopped).
inline constexpr std::chrono::seconds kStallAllowance{5};

// Records from the chosen source (--source, else the server's default) at --rate and prints
// a line per block on stdout (PeakLines), until --seconds of sound, SIGINT or SIGTERM
// (status 0), or the reader of stdout going away (status 0, nothing said). No server, or
// less sound than --seconds asks kStallAllowance after it: one line on stderr and status 1.
// An unknown --source: status 2.
int PrintPeaks(const CommandLine& line, WaveInDriver& driver, SourceDirectory& directory,
               ServerLines& serverLines);

} // namespace quavera
