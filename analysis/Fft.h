#pragma once
#include "AnalysisState.h"

namespace quavera {

// 2^n by doubling; 1 for n <= 0.
std::int32_t Pow2(std::int32_t n);

// In-place radix-2 decimation-in-time FFT of N = 2^m points (0 <= m <= kFftOrder) held in
// slots 1..N of re and im. On return slot k+1 holds
//     scale * sum_{n=0}^{N-1} x_n * exp(dir * 2*pi*i * n*k / N),   x_n = re[n+1] + i*im[n+1],
// in natural order. dir is -1 (forward) or +1. Returns N, which the caller keeps as FftSize.
// Slot 0 and the slots above N are left untouched; nothing is allocated.
// The arithmetic is that of the iterative algorithm: bit-reversed reordering, then m stages of
// butterflies whose twiddle factors come from the recurrence u <- u * w, w = cos(pi/le1) +
// i dir sin(pi/le1) evaluated in extended precision, every product and sum rounded to Real
// where it is stored, and last the scaling by scale (the caller's FftScale).
// Where the processor has AVX2 the butterflies run four at a time, to the same bits.
std::int32_t fft(SpectrumArray& re, SpectrumArray& im, std::int32_t m, std::int32_t dir, Real scale);

// The same transform one butterfly after another on every processor: what fft runs where the
// processor has no AVX2 (the exchanges of the reordering and the stages' step factors come
// from tables made once).
std::int32_t plainFft(SpectrumArray& re, SpectrumArray& im, std::int32_t m, std::int32_t dir, Real scale);

} // namespace quavera
