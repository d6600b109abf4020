#pragma once
// Synthetic input as the program receives it: tones and noise quantised to 8-bit unsigned
// samples around 128, amplitudes in units of a full-scale sine (127.5 steps).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace quavera::meter::testing {

struct Tone {
    double frequencyHz;
    double levelDbfs;
    double phase = 0.3;
};

// Samples firstSample .. firstSample + count - 1 of the sum of the tones at rate, plus Gaussian
// noise of noiseSteps RMS (a fixed sequence for a given seed), rounded and clipped to 0..255.
class Recording {
public:
    Recording(double rateHz, std::vector<Tone> tones, double noiseSteps = 0, unsigned seed = 1)
        : rate_(rateHz), tones_(std::move(tones)), noiseSteps_(noiseSteps), state_(seed) {}

    std::vector<std::uint8_t> next(int count)
    {
        std::vector<std::uint8_t> block(count);
        for (int i = 0; i < count; ++i, ++sample_) {
            double value = 128;
            for (const Tone& tone : tones_)
                value += 127.5 * std::pow(10, tone.levelDbfs / 20) *
                         std::sin(2 * std::numbers::pi * tone.frequencyHz * sample_ / rate_ + tone.phase);
            if (noiseSteps_ > 0) value += noiseSteps_ * gaussian();
            block[i] = static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0));
        }
        return block;
    }

private:
    // Box-Muller on a 64-bit linear congruential sequence: the same numbers everywhere.
    double uniform()
    {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return (static_cast<double>(state_ >> 11) + 0.5) / 9007199254740992.0;
    }
    double gaussian()
    {
        const double radius = std::sqrt(-2 * std::log(uniform()));
        return radius * std::cos(2 * std::numbers::pi * uniform());
    }

    double rate_;
    std::vector<Tone> tones_;
    double noiseSteps_;
    std::uint64_t state_;
    long sample_ = 0;
};

// Interleaved 32-bit float frames, 1.0 = full scale: each channel the sum of its own tones,
// rounded to float only at the end (as a float source delivers them).
class FloatRecording {
public:
    FloatRecording(double rateHz, std::vector<std::vector<Tone>> channels)
        : rate_(rateHz), channels_(std::move(channels)) {}

    std::vector<float> next(int frames)
    {
        std::vector<float> block;
        block.reserve(static_cast<std::size_t>(frames) * channels_.size());
        for (int i = 0; i < frames; ++i, ++frame_) {
            for (const std::vector<Tone>& tones : channels_) {
                double value = 0;
                for (const Tone& tone : tones)
                    value += std::pow(10, tone.levelDbfs / 20) *
                             std::sin(2 * std::numbers::pi * tone.frequencyHz * frame_ / rate_ + tone.phase);
                block.push_back(static_cast<float>(value));
            }
        }
        return block;
    }

private:
    double rate_;
    std::vector<std::vector<Tone>> channels_;
    long frame_ = 0;
};

inline std::vector<std::uint8_t> repeated(std::vector<std::uint8_t> pattern, std::size_t size)
{
    std::vector<std::uint8_t> block(size);
    for (std::size_t i = 0; i < size; ++i) block[i] = pattern[i % pattern.size()];
    return block;
}

} // namespace quavera::meter::testing
