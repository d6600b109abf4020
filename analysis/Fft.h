#pragma once
#include "AnalysisState.h"

namespace quavera {

// 2^n by doubling; 1 for n <= 0.
std::int32_t Pow2(std::int32_t n);

// In-place radix-2 decimation-in-time FFT of N = 2^m points (0 <= m <= 9) held in slots
// 1..N of re and im. On return slot k+1 holds
//     FftScale * sum_{n=0}^{N-1} x_n * exp(dir * 2*pi*i * n*k / N),   x_n = re[n+1] + i*im[n+1],
// in natural order. dir is -1 (forward) or +1. The caller sets FftScale; FftSize becomes N.
// Slot 0 and the slots above N are left untouched; nothing is allocated.
void fft(SpectrumArray& re, SpectrumArray& im, std::int32_t m, std::int32_t dir);

} // namespace quavera
