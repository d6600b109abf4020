#pragma once
// The six sampling rates a spectrum is taken at, and what goes with each: the rate the
// device records at, the byte stride the spectrum reads its samples with, the right ends of
// the two plots' axes. 2000 and 4000 Hz are recorded at 8000 and read every 4th or 2nd
// sample, so that a spectrum is always 512 samples of the chosen rate.

#include "analysis/AnalysisState.h"

#include <algorithm>
#include <cstdint>

namespace quavera {

struct SamplingRate {
    std::int32_t hz;           // the rate the spectrum sees
    std::int32_t recordedHz;   // samples per second recorded
    std::int32_t sampleStep;   // byte stride of the spectrum's samples
    std::int32_t nyquistHz;    // right end of the spectrum plot
    std::int32_t spanMs;       // duration of a time block, right end of the waveform
};

inline constexpr SamplingRate kSamplingRates[] = {
    {2000, 8000, 4, 1000, 256},
    {4000, 8000, 2, 2000, 256},
    {8000, 8000, 1, 4000, 256},
    {11025, 11025, 1, 5512, 186},
    {22050, 22050, 1, 11025, 93},
    {44100, 44100, 1, 22050, 46},
};

// The rate of kSamplingRates that hz names; null for any other.
constexpr const SamplingRate* samplingRateOf(std::int32_t hz)
{
    for (const SamplingRate& rate : kSamplingRates) {
        if (rate.hz == hz)
            return &rate;
    }
    return nullptr;
}

// The largest stride of the table: the longest block a spectrum reads.
inline constexpr std::int32_t kLargestSampleStep = [] {
    std::int32_t largest = 0;
    for (const SamplingRate& rate : kSamplingRates)
        largest = std::max(largest, rate.sampleStep);
    return largest;
}();
inline constexpr std::int32_t kLongestSpectrumBlockBytes = kSpectrumPoints * kLargestSampleStep;

} // namespace quavera
