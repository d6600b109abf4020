#include "analysis/meter/RealTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quavera::meter {
namespace {

// The transform's definition, summed term by term.
std::vector<std::complex<double>> directTransform(const std::vector<double>& x)
{
    const int n = static_cast<int>(x.size());
    std::vector<std::complex<double>> bins(static_cast<std::size_t>(n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k)
        for (int i = 0; i < n; ++i)
            bins[static_cast<std::size_t>(k)] +=
                x[static_cast<std::size_t>(i)] * std::polar(1.0, -2 * std::numbers::pi * k * i / n);
    return bins;
}

// Not a tone: every bin carries something.
std::vector<double> samples(int n, int seed)
{
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] = std::sin(0.37 * i * seed + 0.1) + 0.25 * ((i * 7 + seed) % 5) - 0.5;
    return x;
}

void expectTransformOf(RealTransform& transform, const std::vector<double>& x)
{
    std::copy(x.begin(), x.end(), transform.input().begin());
    transform.execute();
    const auto expected = directTransform(x);
    ASSERT_EQ(transform.output().size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_NEAR(transform.output()[k].real(), expected[k].real(), 1e-9) << "bin " << k;
        EXPECT_NEAR(transform.output()[k].imag(), expected[k].imag(), 1e-9) << "bin " << k;
    }
}

// The plan is made at the first run: the input given before it is the one transformed,
// at every size, at the first run and at the next ones.
TEST(RealTransformTest, FirstAndLaterRunsTransformTheInputGiven)
{
    for (const int size : {2, 8, 64, 512}) {
        SCOPED_TRACE(size);
        RealTransform transform(size);
        EXPECT_EQ(transform.size(), size);
        expectTransformOf(transform, samples(size, 1));
        expectTransformOf(transform, samples(size, 2));
    }
}

// A fresh transform's input is all zeros, so running it at once gives zeros.
TEST(RealTransformTest, FreshInputIsZero)
{
    RealTransform transform(16);
    transform.execute();
    for (const auto bin : transform.output())
        EXPECT_EQ(bin, std::complex<double>(0.0, 0.0));
}

// Moved before its first run (the analysers are made, then moved into place) and after it:
// the plan, made or not yet made, goes with the arrays.
TEST(RealTransformTest, MovedBeforeAndAfterTheFirstRun)
{
    RealTransform unplanned(32);
    RealTransform moved(std::move(unplanned));
    expectTransformOf(moved, samples(32, 3));

    RealTransform target(8);
    expectTransformOf(target, samples(8, 4));
    target = std::move(moved);
    EXPECT_EQ(target.size(), 32);
    expectTransformOf(target, samples(32, 5));

    RealTransform planned(64);
    expectTransformOf(planned, samples(64, 6));
    RealTransform unplannedTarget(128);
    unplannedTarget = std::move(planned);
    expectTransformOf(unplannedTarget, samples(64, 7));
}

TEST(RealTransformTest, SizesNotAPowerOfTwoAreRefused)
{
    for (const int size : {-8, 0, 1, 3, 12, 1000})
        EXPECT_THROW(RealTransform{size}, std::invalid_argument) << size;
}

} // namespace
} // namespace quavera::meter
