#pragma once
// The plot in words, for those who do not see it: a screen reader reads this as the plot's
// description. Each text starts with the cursor's place (its column and the readout there,
// as the cursor readout shows it) and goes on with what the plot holds.

#include "analysis/AnalysisState.h"

#include <cstdint>
#include <string>

namespace quavera {

// The spectrum plot. The strongest of the bins the plot spans (0 to 255, slots 1 to 256; the
// lowest one of equal magnitudes) is given by its frequency, k * nyquistHz / 256 rounded as
// the readout rounds, and by the column it shows at, k + 1. Before the first spectrum
// (FftSize 0) and for a spectrum of zeros there is no strongest bin.
std::string describeSpectrum(const SpectrumStorage& spectrum, std::int32_t nyquistHz,
                             std::int32_t cursorColumn);

// The waveform plot of the block drawn last (size 0: none yet), whose right end is spanMs.
// The sample at the cursor (column c shows byte 8c) is given from the zero line, -128 to
// 127; none where the cursor lies outside the plot or past the block's end.
std::string describeWaveform(const std::uint8_t* data, std::int32_t size, std::int32_t spanMs,
                             std::int32_t cursorColumn);

} // namespace quavera
