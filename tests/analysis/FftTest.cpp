/*
 * Checks the radix-2 transform behind fft in three independent ways: against small cases with
 * answers worked out by hand, against a direct summation in extended precision, and against a
 * plain step-by-step version that must agree exactly. Data sits in slots 1 to N of two parallel
 * arrays, one for real and one for imaginary parts, so frequency k is found in slot k + 1. The
 * transform works in place, so each test fills the arrays, calls it, and then reads the results
 * from those arrays. The sign dir goes into the exponent, -1 for forward and +1 for inverse, and
 * scale multiplies every output.
 */
#include "analysis/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace quavera {
namespace {

// -7.375 has an exact binary form, so an untouched slot can be compared with EXPECT_EQ rather than
// with a tolerance.
constexpr double kSentinel = -7.375;   // marks slots the transform must leave alone

struct Slot {
    int index;
    double re;
    double im;
};

// The transform length is N = 2^m, so m = 0 is a single point and m = 9 gives 512.
struct FftCase {
    std::string name;
    int m;
    int dir;
    double scale;
    std::vector<Slot> input;      // slots not listed hold 0 within 1..N
    std::vector<Slot> expected;   // slots checked after the call
};

const double kUnitScale512 = 1 / std::sqrt(512.0);
// The ramp 1..8 transforms to -4 + 4i cot(pi k / 8) for k = 1..7, which puts these two values in
// slots 2 and 4 and, negated, in slots 8 and 6.
const double kCot8 = 4 * (1 + std::numbers::sqrt2);   // 4 cot(pi/8) = 9.656854...
const double kCot38 = 4 * (std::numbers::sqrt2 - 1);  // 4 cot(3pi/8) = 1.656854...

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const FftCase& c, std::ostream* os) { *os << c.name; }

std::vector<FftCase> fftCases()
{
    // An impulse in slot 2 is one sample late, so slot k holds scale * exp(dir * 2 pi i (k - 1) /
    // 512). Slot 129 is a quarter turn: -0.0441941738i forward, +0.0441941738i inverse.
    std::vector<FftCase> cases = {
        {"FourPointsForward", 2, -1, 1, {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}},
         {{1, 10, 0}, {2, -2, 2}, {3, -2, 0}, {4, -2, -2}}},
        {"FourPointsInverse", 2, +1, 1, {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}},
         {{1, 10, 0}, {2, -2, -2}, {3, -2, 0}, {4, -2, 2}}},
        {"EightPointRamp", 3, -1, 1,
         {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}, {5, 5, 0}, {6, 6, 0}, {7, 7, 0}, {8, 8, 0}},
         {{1, 36, 0}, {2, -4, kCot8}, {3, -4, 4}, {4, -4, kCot38}, {5, -4, 0},
          {6, -4, -kCot38}, {7, -4, -4}, {8, -4, -kCot8}}},
        {"SinglePointOnlyScaled", 0, -1, 0.5, {{1, 3, -2}}, {{1, 1.5, -1}}},
        {"ShiftedImpulseForward", 9, -1, kUnitScale512, {{2, 1, 0}},
         {{1, 0.0441941738, 0}, {129, 0, -0.0441941738}, {257, -0.0441941738, 0},
          {385, 0, 0.0441941738}}},
        {"ShiftedImpulseInverse", 9, +1, kUnitScale512, {{2, 1, 0}},
         {{1, 0.0441941738, 0}, {129, 0, 0.0441941738}, {257, -0.0441941738, 0},
          {385, 0, -0.0441941738}}},
    };
    // An impulse at the first sample meets no phase turn, so every one of the 512 outputs equals
    // the scale, 1 / sqrt(512).
    FftCase impulse{"ImpulseGivesFlatSpectrum", 9, -1, kUnitScale512, {{1, 1, 0}}, {}};
    for (int k = 1; k <= 512; ++k) impulse.expected.push_back({k, 0.0441941738, 0});
    cases.push_back(impulse);
    return cases;
}

class FftCases : public ::testing::TestWithParam<FftCase> {};

TEST_P(FftCases, GivesTheTransformAndLeavesOtherSlotsAlone)
{
    const FftCase& c = GetParam();
    const int n = 1 << c.m;
    SpectrumArray re, im;
    re.fill(kSentinel);
    im.fill(kSentinel);
    // Clears exactly the slots the transform owns; slot 0 and those above n keep the sentinel, so
    // a write outside 1..n shows up below.
    for (int k = 1; k <= n; ++k) re[k] = im[k] = 0;
    for (const Slot& s : c.input) {
        re[s.index] = s.re;
        im[s.index] = s.im;
    }
    EXPECT_EQ(fft(re, im, c.m, c.dir, c.scale), n);

    for (const Slot& s : c.expected) {
        EXPECT_NEAR(re[s.index], s.re, 1e-10) << "re slot " << s.index;
        EXPECT_NEAR(im[s.index], s.im, 1e-10) << "im slot " << s.index;
    }
    EXPECT_EQ(re[0], kSentinel);
    EXPECT_EQ(im[0], kSentinel);
    for (int k = n + 1; k < kSpectrumSlots; ++k) {
        ASSERT_EQ(re[k], kSentinel) << "re slot " << k;
        ASSERT_EQ(im[k], kSentinel) << "im slot " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Fft, FftCases, ::testing::ValuesIn(fftCases()),
                         [](const auto& info) { return info.param.name; });

// The exact transform, term by term in extended precision.
std::vector<std::complex<long double>> bruteForceDft(const std::vector<std::complex<long double>>& x,
                                                     int dir, long double scale)
{
    const std::size_t n = x.size();
    std::vector<std::complex<long double>> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<long double> sum = 0;
        for (std::size_t j = 0; j < n; ++j) {
            // Reducing j * k modulo n keeps the angle within one turn, so large products cost no
            // precision: for n = 512 and j = k = 511, 261121 becomes 1.
            const long double angle = dir * 2 * std::numbers::pi_v<long double> *
                                      static_cast<long double>((j * k) % n) / n;
            sum += x[j] * std::polar(1.0L, angle);
        }
        out[k] = sum * scale;
    }
    return out;
}

TEST(Fft, MatchesBruteForceDftForEverySize)
{
    std::mt19937 random(20261220);
    std::uniform_real_distribution<double> sample(-1.0, 1.0);
    for (int m = 0; m <= 9; ++m) {
        for (int dir : {-1, +1}) {
            const int n = 1 << m;
            SpectrumArray re{}, im{};
            // x counts from 0 while the arrays count from 1, hence the j + 1 here and the k + 1 in
            // the comparison.
            std::vector<std::complex<long double>> x(n);
            for (int j = 0; j < n; ++j) {
                re[j + 1] = sample(random);
                im[j + 1] = sample(random);
                x[j] = {re[j + 1], im[j + 1]};
            }
            fft(re, im, m, dir, 1 / std::sqrt(static_cast<double>(n)));
            const auto expected = bruteForceDft(x, dir, 1 / std::sqrt(static_cast<long double>(n)));
            // Keeps the largest complex distance over all bins, so each size and direction yields
            // one assertion.
            double worst = 0;
            for (int k = 0; k < n; ++k) {
                worst = std::max(worst, static_cast<double>(std::abs(
                                            std::complex<long double>(re[k + 1], im[k + 1]) - expected[k])));
            }
            EXPECT_LT(worst, 1e-12) << "m = " << m << ", dir = " << dir;
        }
    }
}

// The transform step by step as the algorithm states it, one butterfly after another: the
// fast transform must give exactly these values, bit for bit.
void literalFft(SpectrumArray& re, SpectrumArray& im, int m, int dir, double scale)
{
    const int n = Pow2(m);
    int j = 1;
    // Bit-reversal reordering: j is the partner of i, and i < j swaps each pair once instead of
    // swapping it back. For n = 8 the swaps are 2 with 5 and 4 with 7. The loop must end at n - 1,
    // because at i = n, j is n as well and the inner loop would bring k to 0 and never finish.
    for (int i = 1; i <= n - 1; ++i) {
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        // Adds one to j - 1 from the top bit downwards: set bits are cleared until a clear one is
        // found, which is then set. For n = 8, j runs 1, 5, 3, 7, 2, 6, 4, 8.
        int k = n / 2;
        while (k < j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
    for (int stage = 1; stage <= m; ++stage) {
        const int le = Pow2(stage), le1 = le / 2;
        double ur = 1, ui = 0;
        // The cosine and sine are taken in extended precision and rounded to double once; rounding
        // elsewhere could change the last bit of the results.
        const double wr = static_cast<double>(std::cos(std::numbers::pi_v<long double> / le1));
        const double wi = static_cast<double>(std::sin(std::numbers::pi_v<long double> / le1) * dir);
        for (int jj = 1; jj <= le1; ++jj) {
            for (int i = jj; i <= n; i += le) {
                const int ip = i + le1;
                // Both products need the old re[ip] and im[ip], and the differences need the old
                // re[i] and im[i], so the sums are written last.
                const double tr = re[ip] * ur - im[ip] * ui;
                const double ti = re[ip] * ui + im[ip] * ur;
                re[ip] = re[i] - tr;
                im[ip] = im[i] - ti;
                re[i] = re[i] + tr;
                im[i] = im[i] + ti;
            }
            // The factor advances by repeated multiplication, so its rounding errors are part of
            // the expected values. The new ur waits in next because ui still needs the old one.
            const double next = ur * wr - ui * wi;
            ui = ur * wi + ui * wr;
            ur = next;
        }
    }
    for (int i = 1; i <= n; ++i) {
        re[i] = re[i] * scale;
        im[i] = im[i] * scale;
    }
}

// Both variants: fft (four lanes at a time where this processor has AVX2) and the plain loop
// that every other processor runs.
TEST(Fft, GivesBitForBitTheValuesOfTheStepByStepAlgorithm)
{
    const struct {
        const char* name;
        decltype(&fft) transform;
    } variants[] = {{"fft", fft}, {"plainFft", plainFft}};
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.name);
        // Seeding inside the loop gives both variants the same sequence of inputs.
        std::mt19937 random(9);
        std::uniform_real_distribution<double> sample(-1.0, 1.0);
        for (int m = 0; m <= 9; ++m) {
            for (int dir : {-1, +1}) {
                SpectrumArray re{}, im{};
                for (int k = 1; k <= (1 << m); ++k) {
                    re[k] = sample(random);
                    im[k] = sample(random);
                }
                SpectrumArray expectedRe = re, expectedIm = im;
                const double scale = 1 / std::sqrt(static_cast<double>(1 << m));
                literalFft(expectedRe, expectedIm, m, dir, scale);
                variant.transform(re, im, m, dir, scale);
                // Covers the whole array, so slot 0 and the slots above N must still hold their
                // zeros.
                for (int k = 0; k < kSpectrumSlots; ++k) {
                    ASSERT_EQ(re[k], expectedRe[k]) << "m = " << m << ", dir = " << dir << ", re slot " << k;
                    ASSERT_EQ(im[k], expectedIm[k]) << "m = " << m << ", dir = " << dir << ", im slot " << k;
                }
            }
        }
    }
}

TEST(Fft, Pow2DoublesAndIsOneBelowOne)
{
    // Exponents of zero or less give 1, and 30 is the largest whose power of two fits a 32-bit
    // int.
    const struct { int n; int expected; } cases[] = {{-3, 1}, {0, 1}, {1, 2}, {9, 512}, {30, 1 << 30}};
    for (const auto& c : cases) EXPECT_EQ(Pow2(c.n), c.expected) << c.n;
}

} // namespace
} // namespace quavera
