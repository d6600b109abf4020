/*
 * Answers from the analyser's state and the size table alone, keeping nothing between calls.
 */
#include "analysis/meter/MeterRules.h"

#include <algorithm>

namespace quavera::meter {

bool isMeterTransformSize(int size)
{
    return std::ranges::find(kMeterTransformSizes, size) != std::end(kMeterTransformSizes);
}

int gatheringFrames(int transformSize, AveragingMode averaging)
{
    // 4096 points gather 1024 frames; with 1, Gathering::take flushes as soon as one whole frame
    // is in.
    return averaging == AveragingMode::Blocks ? 1 : transformSize / 4;
}

bool readingValid(const SpectrumAnalyser& analyser)
{
    return analyser.historyFull();
}

std::optional<Peak> validPeak(const SpectrumAnalyser& analyser)
{
    if (!readingValid(analyser))
        return std::nullopt;
    // Silence still gives none here, even with a full history: strongestPeak rejects a largest
    // power of 0.
    return strongestPeak(analyser.averagedPower(), analyser.binHz(), analyser.window());
}

} // namespace quavera::meter
