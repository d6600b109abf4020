#include "analysis/meter/Decimator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace quavera::meter {

namespace {

constexpr double kZero = 128.0;

// The windowed sinc: cut off midway between 0.85 and 1.0 of the lower Nyquist frequency
// (in units of the higher rate, 0.925 / (2 step)); a Blackman window of n taps makes the
// transition about 5.5 / n of the higher rate wide, 0.15 of the lower Nyquist at 80 taps a
// step, and its side lobes lie 74 dB down.
std::vector<double> lowPassTaps(int step)
{
    if (step == 1) return {1.0};
    const int count = 80 * step + 1;
    const double cutoff = 0.925 / (2.0 * step);
    const double middle = (count - 1) / 2.0;
    std::vector<double> taps(count);
    double sum = 0;
    for (int n = 0; n < count; ++n) {
        const double x = n - middle;
        const double sinc = x == 0 ? 2 * cutoff : std::sin(2 * std::numbers::pi * cutoff * x) / (std::numbers::pi * x);
        const double angle = 2 * std::numbers::pi * n / (count - 1);
        const double blackman = 0.42 - 0.5 * std::cos(angle) + 0.08 * std::cos(2 * angle);
        taps[n] = sinc * blackman;
        sum += taps[n];
    }
    for (double& tap : taps) tap /= sum;  // a constant passes as it is
    return taps;
}

} // namespace

Decimator::Decimator(int step) : step_(step)
{
    if (step < 1) throw std::invalid_argument("decimation step must be at least 1");
    taps_ = lowPassTaps(step);
    history_.assign(taps_.size(), 0.0);
}

std::vector<std::uint8_t> Decimator::take(std::span<const std::uint8_t> samples)
{
    std::vector<std::uint8_t> out;
    out.reserve(samples.size() / static_cast<std::size_t>(step_) + 1);
    const std::size_t length = history_.size();
    for (const std::uint8_t sample : samples) {
        history_[next_] = sample - kZero;
        next_ = next_ + 1 == length ? 0 : next_ + 1;
        if (++phase_ < step_) continue;
        phase_ = 0;
        double sum = 0;
        std::size_t from = next_;  // the oldest sample meets the last tap (the taps are symmetric)
        for (std::size_t k = 0; k < length; ++k) {
            sum += taps_[k] * history_[from];
            from = from + 1 == length ? 0 : from + 1;
        }
        out.push_back(static_cast<std::uint8_t>(std::clamp(std::round(kZero + sum), 0.0, 255.0)));
    }
    return out;
}

} // namespace quavera::meter
