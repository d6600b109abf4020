/*
 * Works out which part of the frequency band is shown and the level at its top. spanBounds gives
 * the limits for a scale and rate, zoomedSpan makes a new span that may lie outside them,
 * boundedSpan brings it back inside, and axisOver builds the axis from the result without checking
 * it again.
 */
#include "display/meter/FrequencySpan.h"

#include <algorithm>
#include <cmath>

namespace quavera::meter {

SpanBounds spanBounds(FrequencyScale scale, double nyquistHz, double binHz)
{
    const FrequencyAxis whole = FrequencyAxis::spanning(scale, nyquistHz, 0, 1);
    return {whole.lowHz, whole.highHz, std::max(0.0, kNarrowestSpanBins * binHz)};
}

FrequencySpan boundedSpan(FrequencySpan wanted, const SpanBounds& bounds)
{
    const FrequencySpan whole{bounds.lowestHz, bounds.highestHz};
    if (!std::isfinite(wanted.lowHz) || !std::isfinite(wanted.highHz))
        return whole;
    // The ends may come in either order, as from a drag to the left.
    double low = std::min(wanted.lowHz, wanted.highHz);
    double high = std::max(wanted.lowHz, wanted.highHz);
    const double width = std::max(high - low, bounds.narrowestHz);
    if (width >= bounds.highestHz - bounds.lowestHz)
        return whole;
    const double middle = (low + high) / 2;
    // With bounds 0 to 24000, a wanted span of 23990 to 24030 is 40 wide, so low is held at 23960
    // and high becomes 24000. The return above ensures width is less than the band, which keeps
    // the clamp's limits in order.
    low = std::clamp(middle - width / 2, bounds.lowestHz, bounds.highestHz - width);
    high = low + width;
    return {low, std::min(high, bounds.highestHz)};
}

bool isWholeBand(FrequencySpan span, const SpanBounds& bounds)
{
    // Exact comparison works because boundedSpan returns the bounds themselves for the whole band.
    return span == FrequencySpan{bounds.lowestHz, bounds.highestHz};
}

FrequencySpan zoomedSpan(FrequencySpan span, FrequencyScale scale, double aboutHz, double factor)
{
    if (scale == FrequencyScale::Linear)
        return {aboutHz - (aboutHz - span.lowHz) * factor, aboutHz + (span.highHz - aboutHz) * factor};
    // The logarithmic zoom needs positive ratios; otherwise the span stays as it is.
    if (!(span.lowHz > 0 && aboutHz > 0))
        return span;
    // Zooming 100 to 10000 about 1000 by 0.5 gives about 316 to 3162.
    return {aboutHz * std::pow(span.lowHz / aboutHz, factor), aboutHz * std::pow(span.highHz / aboutHz, factor)};
}

FrequencyAxis axisOver(FrequencyScale scale, double nyquistHz, std::optional<FrequencySpan> span,
                       double left, double width)
{
    FrequencyAxis axis = FrequencyAxis::spanning(scale, nyquistHz, left, width);
    if (span) {
        axis.lowHz = span->lowHz;
        axis.highHz = span->highHz;
    }
    return axis;
}

double boundedTopDb(double wantedDb)
{
    if (!std::isfinite(wantedDb))
        return 0;
    return std::clamp(std::round(wantedDb), kLowestTopDb, kHighestTopDb);
}

} // namespace quavera::meter
