#pragma once
// A lower rate from a recording at a higher one: every step-th sample of the recording,
// after a low-pass filter that takes out what lies above the lower rate's band, so that a
// tone there does not fold back into it as one inside. The filter passes up to 0.85 of the
// lower rate's Nyquist frequency flat (within 0.001 dB) and stops everything from its
// Nyquist frequency up by at least 70 dB: a Blackman-windowed sinc of 80 taps per step.

#include <cstdint>
#include <span>
#include <vector>

namespace quavera::meter {

class Decimator {
public:
    // step 1 passes the samples as they are; throws std::invalid_argument below 1.
    explicit Decimator(int step);

    // 8-bit unsigned samples at the higher rate in, the lower rate's out (rounded to 8 bits),
    // one for every step taken in since the start. The filter remembers the last samples
    // across calls; it starts from silence.
    std::vector<std::uint8_t> take(std::span<const std::uint8_t> samples);

private:
    int step_;
    std::vector<double> taps_;
    std::vector<double> history_;  // the last taps_.size() samples, a ring; next_ the oldest
    std::size_t next_ = 0;
    int phase_ = 0;                // samples taken in since the last one given out
};

} // namespace quavera::meter
