#pragma once
// The measuring view's readouts, from the powers of a SpectrumAnalyser (1.0 = a full-scale
// sine): levels in dBFS, the strongest peak between bins, its note; and the clipped samples
// of a recorded block.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "analysis/meter/WindowFunction.h"

namespace quavera::meter {

// The level that stands for no power at all: far below anything 8-bit samples can give
// (one step in one sample of 8192 reads about -110 dBFS).
inline constexpr double kSilenceDb = -200.0;

// 10 log10(power), and kSilenceDb for a power at or below 10^-20.
double levelDb(double power);

struct Peak {
    int bin;             // the largest bin
    double frequencyHz;  // between bins, from the window's shape through the bin and its neighbours
    double levelDb;      // the tone's level there
};

// The largest bin of powers (bins 0 to N/2 of a transform of N points whose bins are binHz
// apart, as a SpectrumAnalyser gives them, through window) and the tone between bins that
// the bin and its neighbours show under that window (fitPeak): its frequency, and its level
// with the window's loss at that offset given back. Bins are compared as the two-sided
// spectrum has them (DC and Nyquist doubled), so a constant or a tone at Nyquist is found on
// its own bin; a peak there stays on its bin and reads its bin's level. None when every
// power is 0.
std::optional<Peak> strongestPeak(std::span<const double> powers, double binHz, WindowFunction window);

// The same, for the largest bin from lowHz to highHz (bins outside still serve as neighbours):
// the peak of a part of the view, or of the second tone beside a stronger one.
std::optional<Peak> strongestPeakBetween(std::span<const double> powers, double binHz,
                                         WindowFunction window, double lowHz, double highHz);

// The nearest note of the equal-tempered scale with A4 = 440 Hz and the distance to it:
// name "A4", "C#5", ...; cents from -50 to +50. None for frequencies at or below 0.
struct Note {
    std::string name;
    int cents;
};
std::optional<Note> noteOf(double frequencyHz);

// Samples at either end of the 8-bit range: 0 or 255.
std::uint64_t countClipped(std::span<const std::uint8_t> block);
// Float samples at or beyond full scale, -1.0 or +1.0 (float carries them, a converter would
// not).
std::uint64_t countClippedFloats(std::span<const float> block);

} // namespace quavera::meter
