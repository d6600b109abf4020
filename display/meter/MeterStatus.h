#pragma once
// The measuring window's status line, as texts of the values it shows: what is recorded and
// at what rate, whether audio comes, what was lost, what clipped.

#include "display/meter/Phrase.h"

#include <cstdint>
#include <span>
#include <string>

namespace quavera::meter {

// After this long without a block while recording, the line says so.
inline constexpr double kQuietSeconds = 1.0;

struct StatusValues {
    bool recording = false;
    bool serverAnswers = true;
    std::string sourceDescription;   // what is recorded now; "" while unknown
    std::string chosenDescription;   // the source the user chose, "" for the default
    bool chosenMissing = false;      // another source than the chosen one records
    // The chosen one is still there (the server moved the recording elsewhere, the user or
    // with the default), and whether the source that records is the server's default.
    bool chosenListed = false;
    bool recordingDefault = false;
    int rateHz = 0;                  // the recording rate, frames a second
    // The measuring window's own float stream, with its channels; else the main window's
    // 8-bit mono stream.
    bool floatSamples = false;
    int channels = 1;
    std::string problem;             // why the float stream does not record, "" for none
    double secondsSinceBlock = 0;    // since Start or the last block
    // Since Start, in frames (bytes of the 8-bit stream): the driver's lost ones and, for the
    // 8-bit stream, the dropped blocks' bytes.
    std::uint64_t lostBytes = 0;
    std::uint64_t clippedSamples = 0;  // since Start: bytes at 0 or 255, floats at or beyond +-1.0
};

// The same, as phrases a front end translates (Phrase.h); an empty phrase for none.
struct StatusPhrases {
    Phrase source;
    Phrase alert;
    Phrase lost;
    Phrase clipping;
};
StatusPhrases statusPhrases(const StatusValues& values);

struct StatusTexts {
    // "Monitor of Speakers at 44100 Hz", "Default input at 8000 Hz", "Not recording"; for the
    // float stream "Line In: 48000 Hz, 2 channels, 32-bit float".
    std::string source;
    std::string alert;     // the one that matters most, "" for none (below)
    std::string lost;      // "Lost 12 ms of audio since Start", "" for none
    std::string clipping;  // "Clipping: 3 samples", "" for none
};

// The alert, most important first: "No audio server: retrying"; the float stream's problem as
// it is worded; another source than the chosen one recording: "<chosen> went away: recording
// the server's fallback" when it is gone, else "Moved to the default, <source>" or "Moved to
// <source>"; "No audio for N s" (whole seconds, from kQuietSeconds on). The phrases in English.
StatusTexts statusTexts(const StatusValues& values);

// Whole milliseconds of audio in frames (or bytes) at rateHz, rounded up: a single lost byte shows.
std::uint64_t lostMilliseconds(std::uint64_t bytes, int rateHz);

} // namespace quavera::meter
