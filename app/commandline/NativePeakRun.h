#pragma once
// `quavera --peaks --native`: the source itself, in 32-bit float at its own rate, one
// channel's peaks printed a line per block of 512 frames (FloatPeakLines).

#include "app/commandline/CommandLine.h"

namespace quavera {

class FloatCapture;
class ServerLines;
class SourceDirectory;

// Records the chosen source (--source, else the server's default) through capture and
// prints the lines of --channel until --seconds of sound, SIGINT or SIGTERM (status 0), or
// the reader of stdout going away (status 0). No server, a source the float recording cannot
// take (its rate or channels out of bounds, gone), a channel it does not have, or less sound
// than --seconds asks kStallAllowance after it: one line on stderr and status 1. An unknown
// --source: status 2.
int PrintNativePeaks(const CommandLine& line, FloatCapture& capture, SourceDirectory& directory,
                     ServerLines& serverLines);

} // namespace quavera
