#include "analysis/Fft.h"
#include "analysis/WideVectors.h"

#include <array>
#include <cmath>
#include <cstring>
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

constexpr int kMaxOrder = kFftOrder;   // 2^kFftOrder points fill every slot but 0
constexpr int kMaxPoints = kSpectrumPoints;

// ---- Exchanges of the bit-reversed reordering ----

// The exchanges the reversal counter makes for 2^m points: for i = 1..N-1, j runs through
// the reversed counterparts of i, and slots i and j are exchanged where i < j. They depend on
// m alone, so the counter runs once per size.
struct Exchanges {
    std::array<std::array<std::int16_t, 2>, kMaxPoints / 2> pairs;
    std::int32_t count = 0;
};

const Exchanges& exchangesOf(std::int32_t m)
{
    static const auto tables = [] {
        std::array<Exchanges, kMaxOrder + 1> all{};
        for (std::int32_t order = 0; order <= kMaxOrder; ++order) {
            const std::int32_t n = Pow2(order);
            Exchanges& table = all[order];
            std::int32_t j = 1;
            for (std::int32_t i = 1; i <= n - 1; ++i) {
                if (i < j)
                    table.pairs[table.count++] = {static_cast<std::int16_t>(i), static_cast<std::int16_t>(j)};
                std::int32_t k = n / 2;
                while (k < j) {
                    j -= k;
                    k /= 2;
                }
                j += k;
            }
        }
        return all;
    }();
    return tables[m];
}

// ---- Step factors of the stages ----

struct StepFactor {
    Real cosine;
    Real sine;
};
using StepFactors = std::array<StepFactor, kMaxOrder + 1>;

// cos(pi/le1) and sin(pi/le1) of each stage, evaluated in extended precision and rounded
// when stored: the same values every transform would compute, computed once.
const StepFactors& stepFactors()
{
    static const StepFactors factors = [] {
        StepFactors table{};
        for (std::int32_t s = 1; s <= kMaxOrder; ++s) {
            const long double angle = std::numbers::pi_v<long double> / (Pow2(s) / 2);
            table[s] = {static_cast<Real>(std::cos(angle)), static_cast<Real>(std::sin(angle))};
        }
        return table;
    }();
    return factors;
}

// ---- Butterflies ----

// t = high * u (each part rounded), high = low - t, low = low + t.
template <typename T>
[[gnu::always_inline]] inline void butterfly(T& lowRe, T& lowIm, T& highRe, T& highIm, const T& ur, const T& ui)
{
    const T tr = highRe * ur - highIm * ui;
    const T ti = highRe * ui + highIm * ur;
    highRe = lowRe - tr;
    highIm = lowIm - ti;
    lowRe = lowRe + tr;
    lowIm = lowIm + ti;
}

void scaleAll(Real* re, Real* im, std::int32_t n, Real scale)
{
    for (std::int32_t i = 1; i <= n; ++i) {
        re[i] = re[i] * scale;
        im[i] = im[i] * scale;
    }
}

#if QUAVERA_HAS_AVX2_CODE

// ---- The transform in four lanes (AVX2) ----

// The twiddle factors u_t = w^t (t = 0..le1-1) of the stages from 2 on, each from the
// recurrence u <- u * w starting at 1 + 0i, stored with the stage of half le1 at
// [le1, 2 le1). The last stage's recurrence and the smaller stages' (one after another)
// are independent, so they advance side by side.
class TwiddleRecurrences {
public:
    TwiddleRecurrences(Real* ur, Real* ui, std::int32_t m, std::int32_t dir)
        : ur_(ur), ui_(ui), factors_(stepFactors()), dir_(dir), lastHalf_(Pow2(m) / 2),
          // Rounding commutes with the sign: a stored sine times dir is sin * dir rounded.
          lastWr_(factors_[m].cosine), lastWi_(factors_[m].sine * dir)
    {
    }

    // Stores factor t of the last stage, and the next factor of the smaller stages.
    void step(std::int32_t t)
    {
        ur_[lastHalf_ + t] = lastR_;
        ui_[lastHalf_ + t] = lastI_;
        const Real lastNext = lastR_ * lastWr_ - lastI_ * lastWi_;
        lastI_ = lastR_ * lastWi_ + lastI_ * lastWr_;
        lastR_ = lastNext;

        const std::int32_t slot = t + 2;
        if (slot >= lastHalf_) return;
        if ((slot & (slot - 1)) == 0) {   // a stage starts
            ++stage_;
            wr_ = factors_[stage_].cosine;
            wi_ = factors_[stage_].sine * dir_;
            r_ = 1;
            i_ = 0;
        }
        ur_[slot] = r_;
        ui_[slot] = i_;
        const Real next = r_ * wr_ - i_ * wi_;
        i_ = r_ * wi_ + i_ * wr_;
        r_ = next;
    }

private:
    Real* ur_;
    Real* ui_;
    const StepFactors& factors_;
    std::int32_t dir_;
    std::int32_t lastHalf_;
    Real lastWr_, lastWi_;
    Real lastR_ = 1, lastI_ = 0;
    std::int32_t stage_ = 1;
    Real wr_ = 0, wi_ = 0;
    Real r_ = 1, i_ = 0;
};

constexpr int kLanes = 4;

// Four reals side by side. Each lane is rounded exactly as a single real would be, so four
// butterflies done together give the values of four done one by one.
using Lanes = Real __attribute__((vector_size(kLanes * sizeof(Real))));

[[gnu::always_inline]] QUAVERA_AVX2 inline Lanes load(const Real* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] QUAVERA_AVX2 inline void store(Real* p, const Lanes& v)
{
    std::memcpy(p, &v, sizeof v);
}

// One stage over blocks of le = 2 * le1 points: slot i pairs with i + le1, taking the twiddle
// factor of its offset in the block.
[[gnu::always_inline]] QUAVERA_AVX2 inline void stageOneByOne(Real* re, Real* im, std::int32_t n,
                                                              std::int32_t le1, const Real* ur,
                                                              const Real* ui)
{
    for (std::int32_t base = 1; base <= n; base += 2 * le1)
        for (std::int32_t j = 0; j < le1; ++j)
            butterfly(re[base + j], im[base + j], re[base + le1 + j], im[base + le1 + j], ur[j], ui[j]);
}

// The same with four offsets of a block at a time (le1 >= 4).
[[gnu::always_inline]] QUAVERA_AVX2 inline void stageByLanes(Real* re, Real* im, std::int32_t n,
                                                             std::int32_t le1, const Real* ur,
                                                             const Real* ui)
{
    for (std::int32_t base = 1; base <= n; base += 2 * le1) {
        for (std::int32_t j = 0; j < le1; j += kLanes) {
            Real* const low = re + base + j;
            Real* const lowI = im + base + j;
            Lanes lr = load(low), li = load(lowI), hr = load(low + le1), hi = load(lowI + le1);
            butterfly(lr, li, hr, hi, load(ur + j), load(ui + j));
            store(low, lr);
            store(lowI, li);
            store(low + le1, hr);
            store(lowI + le1, hi);
        }
    }
}

// Eight neighbouring slots, a = slots 0-3 and b = slots 4-7, dealt into the lower and the
// upper slots of their blocks of 2 * Half (Half = 1: pairs (0,1) (2,3) (4,5) (6,7); Half = 2:
// pairs (0,2) (1,3) (4,6) (5,7)), and dealt back.
template <std::int32_t Half>
[[gnu::always_inline]] QUAVERA_AVX2 inline void dealOut(const Lanes& a, const Lanes& b, Lanes& low, Lanes& high)
{
    if constexpr (Half == 1) {
        low = __builtin_shufflevector(a, b, 0, 2, 4, 6);
        high = __builtin_shufflevector(a, b, 1, 3, 5, 7);
    } else {
        low = __builtin_shufflevector(a, b, 0, 1, 4, 5);
        high = __builtin_shufflevector(a, b, 2, 3, 6, 7);
    }
}

template <std::int32_t Half>
[[gnu::always_inline]] QUAVERA_AVX2 inline void dealBack(const Lanes& low, const Lanes& high, Lanes& a, Lanes& b)
{
    if constexpr (Half == 1) {
        a = __builtin_shufflevector(low, high, 0, 4, 1, 5);
        b = __builtin_shufflevector(low, high, 2, 6, 3, 7);
    } else {
        a = __builtin_shufflevector(low, high, 0, 1, 4, 5);
        b = __builtin_shufflevector(low, high, 2, 3, 6, 7);
    }
}

// Stages with le1 = 1 or 2, whose blocks are shorter than four lanes: eight neighbouring
// slots at a time are dealt into lower and upper halves, and dealt back afterwards.
template <std::int32_t Half>
[[gnu::always_inline]] QUAVERA_AVX2 inline void shortStageByLanes(Real* re, Real* im, std::int32_t n,
                                                                  const Lanes& ur, const Lanes& ui)
{
    for (std::int32_t base = 1; base <= n; base += 2 * kLanes) {
        Lanes lr, hr, li, hi;
        dealOut<Half>(load(re + base), load(re + base + kLanes), lr, hr);
        dealOut<Half>(load(im + base), load(im + base + kLanes), li, hi);
        butterfly(lr, li, hr, hi, ur, ui);
        Lanes first, second;
        dealBack<Half>(lr, hr, first, second);
        store(re + base, first);
        store(re + base + kLanes, second);
        dealBack<Half>(li, hi, first, second);
        store(im + base, first);
        store(im + base + kLanes, second);
    }
}

QUAVERA_AVX2 std::int32_t avx2Fft(SpectrumArray& re, SpectrumArray& im, std::int32_t m, std::int32_t dir,
                                  Real scale)
{
    const std::int32_t n = Pow2(m);
    Real* const xr = re.data();
    Real* const xi = im.data();

    // Twiddle factors of the stage with half le1 at [le1, 2 le1); the first stage's is 1 + 0i.
    alignas(32) Real ur[kMaxPoints];
    alignas(32) Real ui[kMaxPoints];
    ur[1] = 1;
    ui[1] = 0;
    TwiddleRecurrences twiddles(ur, ui, m, dir);
    const std::int32_t twiddleSteps = m >= 2 ? n / 2 : 0;

    // Bit-reversed order. The recurrences, which use none of the data, run alongside.
    const Exchanges& exchanges = exchangesOf(m);
    for (std::int32_t t = 0; t < exchanges.count || t < twiddleSteps; ++t) {
        if (t < exchanges.count) {
            const auto [i, j] = exchanges.pairs[t];
            std::swap(xr[i], xr[j]);
            std::swap(xi[i], xi[j]);
        }
        if (t < twiddleSteps) twiddles.step(t);
    }

    for (std::int32_t stage = 1; stage <= m; ++stage) {
        const std::int32_t le1 = Pow2(stage) / 2;
        const Real* const stageUr = ur + le1;
        const Real* const stageUi = ui + le1;
        if (n < 2 * kLanes)
            stageOneByOne(xr, xi, n, le1, stageUr, stageUi);
        else if (le1 == 1)
            shortStageByLanes<1>(xr, xi, n, Lanes{stageUr[0], stageUr[0], stageUr[0], stageUr[0]},
                                 Lanes{stageUi[0], stageUi[0], stageUi[0], stageUi[0]});
        else if (le1 == 2)
            shortStageByLanes<2>(xr, xi, n, Lanes{stageUr[0], stageUr[1], stageUr[0], stageUr[1]},
                                 Lanes{stageUi[0], stageUi[1], stageUi[0], stageUi[1]});
        else
            stageByLanes(xr, xi, n, le1, stageUr, stageUi);
    }

    scaleAll(xr, xi, n, scale);
    return n;
}

#endif

} // namespace

std::int32_t plainFft(SpectrumArray& re, SpectrumArray& im, std::int32_t m, std::int32_t dir, Real scale)
{
    const std::int32_t n = Pow2(m);
    Real* const xr = re.data();
    Real* const xi = im.data();

    const Exchanges& exchanges = exchangesOf(m);
    for (std::int32_t t = 0; t < exchanges.count; ++t) {
        const auto [i, j] = exchanges.pairs[t];
        std::swap(xr[i], xr[j]);
        std::swap(xi[i], xi[j]);
    }

    const StepFactors& factors = stepFactors();
    for (std::int32_t stage = 1; stage <= m; ++stage) {
        const std::int32_t le = Pow2(stage);
        const std::int32_t le1 = le / 2;
        // Rounding commutes with the sign: a stored sine times dir is sin * dir rounded.
        const Real wr = factors[stage].cosine;
        const Real wi = factors[stage].sine * dir;
        Real ur = 1;
        Real ui = 0;
        for (std::int32_t j = 1; j <= le1; ++j) {
            for (std::int32_t i = j; i <= n; i += le)
                butterfly(xr[i], xi[i], xr[i + le1], xi[i + le1], ur, ui);
            const Real next = ur * wr - ui * wi;
            ui = ur * wi + ui * wr;
            ur = next;
        }
    }

    scaleAll(xr, xi, n, scale);
    return n;
}

std::int32_t fft(SpectrumArray& re, SpectrumArray& im, std::int32_t m, std::int32_t dir, Real scale)
{
#if QUAVERA_HAS_AVX2_CODE
    static const bool avx2 = Avx2CodeRuns();
    if (avx2)
        return avx2Fft(re, im, m, dir, scale);
#endif
    return plainFft(re, im, m, dir, scale);
}

} // namespace quavera
