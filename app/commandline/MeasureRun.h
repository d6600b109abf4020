#pragma once
// `quavera --measure`: records the source's own 32-bit float stream without a window and
// prints the distortion and noise figures of its tone once.

#include "app/commandline/CommandLine.h"

namespace quavera {

class FloatCapture;
class ServerLines;
class SourceDirectory;

// Records the chosen source (--source, else the server's default) at its own rate and
// format for --seconds of sound (kMeasureSeconds without it; at least one transform), then
// prints one JSON object or CSV line on stdout: status 0, or kStatusOutsideLimits when a
// --limit is broken. No server, a source that cannot be recorded in float, or less sound
// than asked kStallAllowance after it: one line on stderr and status 1. An unknown
// --source: status 2.
int MeasureTone(const CommandLine& line, FloatCapture& capture, SourceDirectory& directory,
                ServerLines& serverLines);

} // namespace quavera
