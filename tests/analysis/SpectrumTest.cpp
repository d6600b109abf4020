/*
 * Checks computeSpectrum, which turns 512 unsigned 8-bit samples, read at a given stride, into
 * magnitudes. A byte b counts as (b - 128) / 128, is optionally weighted by a Hamming window, and
 * goes through a forward transform scaled by 1 / sqrt(512). Afterwards DataRe holds the magnitude
 * of frequency k in slot k + 1, DataIm still holds the imaginary part, and slot 0 of both stays 0.
 * Expected values come from closed forms for simple patterns and from a direct summation for
 * random bytes.
 */
#include "analysis/Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace quavera {
namespace {

std::vector<std::uint8_t> repeated(std::vector<std::uint8_t> pattern, std::size_t size)
{
    // The pattern must not be empty, since its size is the divisor; a block that is no multiple of
    // it ends partway through.
    std::vector<std::uint8_t> block(size);
    for (std::size_t i = 0; i < size; ++i) block[i] = pattern[i % pattern.size()];
    return block;
}

// Every fourth byte 0, the others 255: at a stride of 4 it reads as all zero bytes.
std::vector<std::uint8_t> zeroEveryFourth()
{
    // A stride of 4 needs 4 * 512 = 2048 bytes, the last one read being at offset 2044.
    return repeated({0, 255, 255, 255}, 2048);
}

// As samples these are 0, 0.5, 0, -0.5. The magnitude is 0.5 * 512 / 2 / sqrt(512) = 5.656854, at
// frequency 128 (slot 129) and its mirror 384 (slot 385).
const std::vector<std::uint8_t> kQuarterRate = {128, 192, 128, 64};

struct SpectrumCase {
    std::string name;
    std::vector<std::uint8_t> block;
    std::int32_t step;
    SampleWindow window;
    std::map<int, double> peaks;   // slot -> magnitude; every other slot is 0
};

void PrintTo(const SpectrumCase& c, std::ostream* os) { *os << c.name; }

std::vector<SpectrumCase> spectrumCases()
{
    // Zero bytes are samples of -1, so their sum gives 512 / sqrt(512) = sqrt(512) in slot 1. The
    // Hamming window leaves 0.54 of a peak in place and puts 0.23 of it into each neighbour:
    // 12.218805 and 5.204306, where slot 512 is the neighbour below slot 1. Bytes 255 and 1 are
    // +-127/128, hence 22.450640.
    const double root512 = 22.627417;
    return {
        {"Silence", repeated({128}, 512), 1, SampleWindow::None, {}},
        {"SilenceWindowed", repeated({128}, 512), 1, SampleWindow::Hamming, {}},
        {"AllZeroBytes", repeated({0}, 512), 1, SampleWindow::None, {{1, root512}}},
        {"AllZeroBytesWindowed", repeated({0}, 512), 1, SampleWindow::Hamming,
         {{1, 12.218805}, {2, 5.204306}, {512, 5.204306}}},
        {"QuarterRate", repeated(kQuarterRate, 512), 1, SampleWindow::None,
         {{129, 5.656854}, {385, 5.656854}}},
        {"QuarterRateWindowed", repeated(kQuarterRate, 512), 1, SampleWindow::Hamming,
         {{128, 1.301076}, {129, 3.054701}, {130, 1.301076},
          {384, 1.301076}, {385, 3.054701}, {386, 1.301076}}},
        {"AlternatingFullScale", repeated({255, 1}, 512), 1, SampleWindow::None, {{257, 22.450640}}},
        {"StrideTwoReadsEvenOffsets", repeated(kQuarterRate, 1024), 2, SampleWindow::None, {}},
        {"StrideFourReadsEveryFourthByte", zeroEveryFourth(), 4, SampleWindow::None, {{1, root512}}},
    };
}

using SpectrumCases = ::testing::TestWithParam<SpectrumCase>;

TEST_P(SpectrumCases, MagnitudesLandInTheirSlots)
{
    const SpectrumCase& c = GetParam();
    // Leftovers of an earlier block must not survive.
    SpectrumStorage out;
    out.DataRe.fill(3.0);
    out.DataIm.fill(3.0);
    // Slot 0 starts at 0 here, so the checks below ask that the call keep it so, not that it clear
    // it.
    out.DataRe[0] = out.DataIm[0] = 0;

    computeSpectrum(c.block.data(), c.step, c.window, out);

    EXPECT_EQ(out.FftSize, 512);
    EXPECT_DOUBLE_EQ(out.FftScale, 0.04419417382415922);   // 1 / sqrt(512)
    EXPECT_EQ(out.DataRe[0], 0);
    EXPECT_EQ(out.DataIm[0], 0);
    for (int k = 1; k <= 512; ++k) {
        // A slot missing from the map must read 0, so energy leaking into an unlisted slot fails
        // the case.
        const auto peak = c.peaks.find(k);
        const double expected = peak == c.peaks.end() ? 0.0 : peak->second;
        ASSERT_NEAR(out.DataRe[k], expected, 1e-6) << "slot " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Spectrum, SpectrumCases, ::testing::ValuesIn(spectrumCases()),
                         [](const auto& info) { return info.param.name; });

TEST(Spectrum, MatchesExactMagnitudesOfARandomWindowedBlock)
{
    std::mt19937 random(512);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> block(512);
    for (auto& b : block) b = static_cast<std::uint8_t>(byte(random));
    SpectrumStorage out;

    computeSpectrum(block.data(), 1, SampleWindow::Hamming, out);

    const long double pi = std::numbers::pi_v<long double>;
    for (int k = 0; k < 512; ++k) {
        std::complex<long double> sum = 0;
        for (int n = 0; n < 512; ++n) {
            // The divisor is 512, not 511, which makes the window periodic over the block; a
            // symmetric window would miss the 1e-12 tolerance.
            const long double w = 0.54L - 0.46L * std::cos(2 * pi * n / 512);
            const long double x = (block[n] - 128) / 128.0L * w;
            sum += x * std::polar(1.0L, -2 * pi * ((n * k) % 512) / 512);
        }
        ASSERT_NEAR(out.DataRe[k + 1], std::abs(sum) / std::sqrt(512.0L), 1e-12) << "slot " << k + 1;
    }
}

// Magnitudes alone cannot tell the forward transform from the inverse on real samples; the
// imaginary parts left in DataIm can. A sine of amplitude 0.5 at a quarter of the rate:
// X(128) = -i 128 / sqrt(512), X(384) its conjugate.
TEST(Spectrum, ImaginaryPartsAreThoseOfTheForwardTransform)
{
    SpectrumStorage out;
    // The temporary block lives until the end of this full expression, so its pointer stays valid
    // throughout the call.
    computeSpectrum(repeated(kQuarterRate, 512).data(), 1, SampleWindow::None, out);
    for (int k = 1; k <= 512; ++k) {
        // An inverse transform would swap these two signs.
        const double expected = k == 129 ? -5.656854 : k == 385 ? 5.656854 : 0.0;
        ASSERT_NEAR(out.DataIm[k], expected, 1e-6) << "slot " << k;
    }
}

TEST(Spectrum, SlotZeroStaysZeroThroughManyBlocks)
{
    std::mt19937 random(7);
    std::vector<std::uint8_t> block(512);
    SpectrumStorage out;
    // The same storage serves all five rounds without being cleared, with the window on in rounds
    // 1 and 3, so a stray write to slot 0 would be caught in the round that made it.
    for (int round = 0; round < 5; ++round) {
        for (auto& b : block) b = static_cast<std::uint8_t>(random());
        computeSpectrum(block.data(), 1, round % 2 ? SampleWindow::Hamming : SampleWindow::None, out);
        EXPECT_EQ(out.DataRe[0], 0);
        EXPECT_EQ(out.DataIm[0], 0);
    }
}

TEST(Spectrum, HammingWeightsArePeriodic)
{
    // From 0.54 - 0.46 cos(2 pi n / 512): the cosine is 1, 0 and -1 at these three points.
    EXPECT_NEAR(hammingWeight(0), 0.08, 1e-15);
    EXPECT_NEAR(hammingWeight(128), 0.54, 1e-15);
    EXPECT_NEAR(hammingWeight(256), 1.0, 1e-15);
    // Starts at 1 because the partner of 0 would be 512, one past the block.
    for (int n = 1; n < 512; ++n) EXPECT_DOUBLE_EQ(hammingWeight(n), hammingWeight(512 - n)) << n;
}

} // namespace
} // namespace quavera
