/*
 * Turns a block of 8-bit samples into magnitudes inside the caller's storage. Samples fill slots 1
 * to 512, the transform overwrites them in place, and magnitudes then replace the real parts.
 * Window weights come from a table built on first use.
 */
#include "analysis/Spectrum.h"

#include <array>
#include <cmath>
#include <numbers>

#include "analysis/WideVectors.h"

namespace quavera {

namespace {

constexpr Real kSampleUnit = 0.0078125;   // 1/128: a byte step in sample units

const std::array<Real, kSpectrumPoints>& hammingTable()
{
    static const std::array<Real, kSpectrumPoints> table = [] {
        std::array<Real, kSpectrumPoints> weights{};
        for (int n = 0; n < kSpectrumPoints; ++n) {
            const long double phase =
                n * (2 * std::numbers::pi_v<long double>) * (1.0L / kSpectrumPoints);
            weights[n] = static_cast<Real>(0.54L - 0.46L * std::cos(phase));
        }
        return weights;
    }();
    return table;
}

} // namespace

Real hammingWeight(int n)
{
    // n is not checked, so it must lie in 0..511.
    return hammingTable()[n];
}

QUAVERA_WIDE_VECTORS
void computeSpectrum(const std::uint8_t* data, std::int32_t sampleStep, SampleWindow window,
                     SpectrumStorage& out, Transform transform)
{
    SpectrumArray& re = out.DataRe;
    SpectrumArray& im = out.DataIm;
    if (window == SampleWindow::Hamming) {
        const auto& weights = hammingTable();
        for (int n = 0; n < kSpectrumPoints; ++n) {
            const Real x = (data[n * sampleStep] - 128) * kSampleUnit;
            re[n + 1] = x * weights[n];
            // Clears the imaginary parts the previous spectrum left here, which would otherwise
            // enter the transform as input.
            im[n + 1] = 0;
        }
    } else {
        for (int n = 0; n < kSpectrumPoints; ++n) {
            // Byte 0 gives -1, 128 gives 0 and 255 gives 0.9921875, all exact in Real.
            re[n + 1] = (data[n * sampleStep] - 128) * kSampleUnit;
            im[n + 1] = 0;
        }
    }

    out.FftScale = static_cast<Real>(1.0L / std::sqrt(static_cast<long double>(kSpectrumPoints)));
    out.FftSize = transform(re, im, kFftOrder, -1, out.FftScale);

    // Re[k] is overwritten, so the bin's phase cannot be recovered afterwards.
    for (int k = 1; k <= kSpectrumPoints; ++k)
        re[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
}

} // namespace quavera
