#pragma once
// The part of the band the measuring view shows (its zoom): a frequency span within the band,
// at least a few bins wide, and the level at the top of the plot. Plain values; the window
// keeps what the user asked for and shows it bounded by the band of the moment, so that a
// span made at one rate comes back when that rate does.

#include "display/meter/MeterAxes.h"

#include <optional>

namespace quavera::meter {

struct FrequencySpan {
    double lowHz = 0;
    double highHz = 0;
    bool operator==(const FrequencySpan&) const = default;
};

// The narrowest span, in bins: a peak with its neighbours on either side.
inline constexpr double kNarrowestSpanBins = 4;

// How far a span may reach: from 0 Hz (linear) or where a logarithmic axis starts, to the
// Nyquist frequency, and how narrow it may be.
struct SpanBounds {
    double lowestHz = 0;
    double highestHz = 1;
    double narrowestHz = 0;
    bool operator==(const SpanBounds&) const = default;
};
SpanBounds spanBounds(FrequencyScale scale, double nyquistHz, double binHz);

// The span shown for the span wanted: in order, widened about its middle to the narrowest,
// moved inside the bounds keeping its width, and no wider than the whole band. A span not
// made of finite numbers is the whole band.
FrequencySpan boundedSpan(FrequencySpan wanted, const SpanBounds& bounds);
bool isWholeBand(FrequencySpan span, const SpanBounds& bounds);

// The span zoomed about a frequency by factor (below 1 narrower, above 1 wider), the
// frequency staying where it is on the axis: along f on a linear axis, along log f on a
// logarithmic one. Not bounded.
FrequencySpan zoomedSpan(FrequencySpan span, FrequencyScale scale, double aboutHz, double factor);

// The frequency axis over a span, or over the whole band without one (FrequencyAxis::spanning).
FrequencyAxis axisOver(FrequencyScale scale, double nyquistHz, std::optional<FrequencySpan> span,
                       double left, double width);

// The level at the top of the plot, in dBFS: 0 unless moved, from kLowestTopDb (a noise floor
// seen close) to kHighestTopDb (room above a full-scale tone), whole dB.
inline constexpr double kLowestTopDb = -120;
inline constexpr double kHighestTopDb = 20;
double boundedTopDb(double wantedDb);

} // namespace quavera::meter
