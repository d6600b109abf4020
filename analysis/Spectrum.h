#pragma once
#include "AnalysisState.h"

namespace quavera {

enum class SampleWindow { None, Hamming };

inline constexpr int kSpectrumPoints = 512;

// The computation of a spectrum from one block: takes the bytes at offsets
// n * SampleStep (n = 0..511), converts them to (b - 128) / 128, applies the window,
// transforms them with fft (FftScale = 1/sqrt(512), forward) and leaves in DataRe[k]
// the magnitude of bin k - 1. The block must hold at least 511 * SampleStep + 1 bytes.
void computeSpectrum(const std::uint8_t* data, SampleWindow window);

} // namespace quavera
