#include "analysis/Fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace quavera {

std::int32_t Pow2(std::int32_t n)
{
    std::int32_t result = 1;
    for (std::int32_t i = 0; i < n; ++i) result *= 2;
    return result;
}

namespace {

constexpr int kMaxHalf = (kSpectrumSlots - 1) / 2;

// One stage's butterflies over blocks of le points, each pairing slot i with i + le1 and
// taking the twiddle factor of its offset in the block. Lower and upper halves of a block
// never overlap, which lets the compiler run the offsets side by side; the arithmetic of
// each butterfly is the same in any order.
void butterflies(Real* re, Real* im, std::int32_t n, std::int32_t le1,
                 const Real* ur, const Real* ui)
{
    const std::int32_t le = 2 * le1;
    for (std::int32_t base = 1; base <= n; base += le) {
        Real* __restrict lowRe = re + base;
        Real* __restrict lowIm = im + base;
        Real* __restrict highRe = re + base + le1;
        Real* __restrict highIm = im + base + le1;
        for (std::int32_t j = 0; j < le1; ++j) {
            const Real tr = highRe[j] * ur[j] - highIm[j] * ui[j];
            const Real ti = highRe[j] * ui[j] + highIm[j] * ur[j];
            highRe[j] = lowRe[j] - tr;
            highIm[j] = lowIm[j] - ti;
            lowRe[j] = lowRe[j] + tr;
            lowIm[j] = lowIm[j] + ti;
        }
    }
}

// The first stage (le1 = 1, u = 1 + 0i) pairs neighbouring slots: written out so that the
// pairs run side by side, with the same multiplications by u as every other stage.
void firstStage(Real* re, Real* im, std::int32_t n)
{
    const Real ur = 1, ui = 0;
    for (std::int32_t i = 1; i < n; i += 2) {
        const std::int32_t ip = i + 1;
        const Real tr = re[ip] * ur - im[ip] * ui;
        const Real ti = re[ip] * ui + im[ip] * ur;
        re[ip] = re[i] - tr;
        im[ip] = im[i] - ti;
        re[i] = re[i] + tr;
        im[i] = im[i] + ti;
    }
}

} // namespace

void fft(SpectrumArray& re, SpectrumArray& im, std::int32_t m, std::int32_t dir)
{
    const std::int32_t n = Pow2(m);
    FftSize = n;
    Real* const xr = re.data();
    Real* const xi = im.data();

    // Bit-reversed order: j runs through the reversed counterparts of i.
    std::int32_t j = 1;
    for (std::int32_t i = 1; i <= FftSize - 1; ++i) {
        if (i < j) {
            std::swap(xr[i], xr[j]);
            std::swap(xi[i], xi[j]);
        }
        std::int32_t k = FftSize / 2;
        while (k < j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }

    // Each stage's twiddle factors u_j = w^j come from the recurrence u <- u * w, held here
    // so that the butterflies need not wait on it.
    Real ur[kMaxHalf];
    Real ui[kMaxHalf];
    for (std::int32_t stage = 1; stage <= m; ++stage) {
        const std::int32_t le = Pow2(stage);
        const std::int32_t le1 = le / 2;
        if (le1 == 1) {
            firstStage(xr, xi, n);
            continue;
        }
        const long double angle = std::numbers::pi_v<long double> / le1;
        const Real wr = static_cast<Real>(std::cos(angle));
        const Real wi = static_cast<Real>(std::sin(angle) * dir);
        Real cr = 1, ci = 0;
        for (std::int32_t t = 0; t < le1; ++t) {
            ur[t] = cr;
            ui[t] = ci;
            const Real next = cr * wr - ci * wi;
            ci = cr * wi + ci * wr;
            cr = next;
        }
        butterflies(xr, xi, n, le1, ur, ui);
    }

    for (std::int32_t i = 1; i <= n; ++i) {
        xr[i] = xr[i] * FftScale;
        xi[i] = xi[i] * FftScale;
    }
}

} // namespace quavera
