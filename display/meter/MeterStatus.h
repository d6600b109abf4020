#pragma once
// The measuring window's status line, as texts of the values it shows: what is recorded and
// at what rate, whether audio comes, what was lost, what clipped.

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
    bool chosenMissing = false;      // the chosen one went away: the server's fallback records
    int rateHz = 0;                  // the recording rate, bytes a second
    double secondsSinceBlock = 0;    // since Start or the last block
    std::uint64_t lostBytes = 0;     // since Start: the driver's lost bytes and the dropped blocks' bytes
    std::uint64_t clippedSamples = 0;  // since Start: bytes at 0 or 255
};

struct StatusTexts {
    std::string source;    // "Monitor of Speakers at 44100 Hz", "Default input at 8000 Hz", "Not recording"
    std::string alert;     // the one that matters most, "" for none (below)
    std::string lost;      // "Lost 12 ms of audio since Start", "" for none
    std::string clipping;  // "Clipping: 3 samples", "" for none
};

// The alert, most important first: "No audio server: retrying"; "<chosen> went away: recording
// the server's fallback"; "No audio for N s" (whole seconds, from kQuietSeconds on).
StatusTexts statusTexts(const StatusValues& values);

// Whole milliseconds of audio in bytes at rateHz, rounded up: a single lost byte shows.
std::uint64_t lostMilliseconds(std::uint64_t bytes, int rateHz);

} // namespace quavera::meter
