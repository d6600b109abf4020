#pragma once
// A reference trace: a spectrum kept to be compared with the live one, drawn beside it or
// subtracted from it. It is kept from the view, or read back from a CSV file in the view's
// own format (MeterCsv.h): the lines naming the settings, a header naming the columns, then
// a line per bin, frequency in Hz first, levels in dBFS after it. The reference's own file
// holds one level column, "Reference (dBFS)"; from a view's CSV the first average column
// is taken (the trace the view draws: the last block's where averaging was off).
//
// A file is outside input: reading it refuses anything but that format, within bounds (its
// size, the bins of the largest transform, the columns of eight channels, levels of a
// finite number of dB), and tells why in a phrase that quotes nothing of the file. The lines
// naming the settings ("# rate: 8000 Hz", not the distortion figures or the peak list) are
// kept to be written again, each on one line (OneLine) and cut to a length; they are never
// shown.
//
// A reference from another rate or transform size is placed by frequency: the difference
// reads it between its bins, linear in dB, as the plot draws a trace between bins; where
// the live bins lie beyond the reference's band there is no difference.

#include "display/meter/Phrase.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quavera::meter {

inline constexpr std::size_t kLargestReferenceFileBytes = std::size_t(16) << 20;
inline constexpr std::size_t kLargestReferenceBins = 65536 / 2 + 1;
inline constexpr std::size_t kLargestReferenceColumns = 1 + 3 * 8;
inline constexpr std::size_t kLargestReferenceSettings = 24;
inline constexpr std::size_t kLargestReferenceSettingBytes = 240;
// The levels a reference holds: kSilenceDb (no power) up to far above any full scale.
inline constexpr double kHighestReferenceDb = 200;

struct ReferenceTrace {
    double binHz = 0;
    std::vector<double> powers;  // a bin's power, 1.0 = a full-scale sine, bins binHz apart from 0 Hz
    // What it was measured under: the CSV's comment lines without their "# " ("rate: 8000 Hz").
    std::vector<std::string> settings;
};

// A reference of the trace a view shows, described by the view's CSV text (its comment
// lines after the program's name) and by what the trace is ("the average").
ReferenceTrace keptReference(std::span<const double> powers, double binHz, std::string_view viewCsv,
                             std::string_view what);

// The reference as its own CSV file: the program's name, its settings lines, the header
// "Frequency (Hz),Reference (dBFS)", a line per bin; CR LF line ends, a point for the decimal.
std::string referenceCsv(const ReferenceTrace& reference);

struct ReferenceRead {
    std::optional<ReferenceTrace> reference;
    Phrase refusal;  // why there is none
};
ReferenceRead readReferenceCsv(std::string_view text);

// The reference's level in dB at hz, linear in dB between the bins around it; none beyond
// its last bin or below 0 Hz.
std::optional<double> referenceLevelAt(const ReferenceTrace& reference, double hz);

// The live trace (powers, bins binHz apart from 0 Hz) less the reference, in dB, bin by bin
// from 0 Hz as far as the reference reaches (fewer bins than live where it ends lower);
// silence counts as kSilenceDb on either side.
std::vector<double> differenceDb(std::span<const double> livePowers, double binHz, const ReferenceTrace& reference);

// Where a difference is drawn in each pixel column (TraceLayout::points' placing): at the
// bin where the live trace and the reference together are strongest (live + reference,
// bin by bin, as far as the difference goes). Placed by either one's own strongest bin, the
// noise peaks of that one would lift the difference throughout (or sink it).
std::vector<double> differencePlacing(std::span<const double> livePowers, std::span<const double> differenceDb);

} // namespace quavera::meter
