#include "analysis/Spectrum.h"

#include <array>
#include <cmath>
#include <numbers>

#include "analysis/Fft.h"
#include "analysis/WideVectors.h"

namespace quavera {

namespace {

constexpr int kFftOrder = 9;   // 2^9 = kSpectrumPoints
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
    return hammingTable()[n];
}

QUAVERA_WIDE_VECTORS
void computeSpectrum(const std::uint8_t* data, SampleWindow window)
{
    const std::int32_t step = SampleStep;
    if (window == SampleWindow::Hamming) {
        const auto& weights = hammingTable();
        for (int n = 0; n < kSpectrumPoints; ++n) {
            const Real x = (data[n * step] - 128) * kSampleUnit;
            DataRe[n + 1] = x * weights[n];
            DataIm[n + 1] = 0;
        }
    } else {
        for (int n = 0; n < kSpectrumPoints; ++n) {
            DataRe[n + 1] = (data[n * step] - 128) * kSampleUnit;
            DataIm[n + 1] = 0;
        }
    }

    FftScale = static_cast<Real>(1.0L / std::sqrt(static_cast<long double>(kSpectrumPoints)));
    fft(DataRe, DataIm, kFftOrder, -1);

    for (int k = 1; k <= kSpectrumPoints; ++k)
        DataRe[k] = std::sqrt(DataRe[k] * DataRe[k] + DataIm[k] * DataIm[k]);
}

} // namespace quavera
