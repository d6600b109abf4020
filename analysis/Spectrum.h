#pragma once
#include "AnalysisState.h"
#include "Fft.h"

namespace quavera {

enum class SampleWindow { None, Hamming };

// w(n) = 0.54 - 0.46 cos(2 pi n / 512), the periodic Hamming window (n = 0..511), evaluated
// in extended precision and rounded once to Real. w(0) = 0.08, w(256) = 1.
Real hammingWeight(int n);

// The computation of a spectrum from one block: takes the bytes at offsets
// n * sampleStep (n = 0..511), converts them to (b - 128) / 128, applies the window,
// transforms them with fft (out.FftScale = 1/sqrt(512), forward; out.FftSize = 512) and
// leaves in out.DataRe[k] the magnitude of bin k - 1, in out.DataIm[k] the imaginary part
// the transform left. The block must hold at least 511 * sampleStep + 1 bytes.
// The windowed samples and the magnitudes are computed in Real, which keeps more than the
// 40 significant bits the spectrum needs; slot 0 of both arrays is never touched; nothing is
// allocated. `transform` is fft, or plainFft to run the plain loop on any processor.
using Transform = std::int32_t (*)(SpectrumArray& re, SpectrumArray& im, std::int32_t m, std::int32_t dir,
                                   Real scale);
void computeSpectrum(const std::uint8_t* data, std::int32_t sampleStep, SampleWindow window,
                     SpectrumStorage& out, Transform transform = fft);

} // namespace quavera
