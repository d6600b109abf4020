/*
 * Plays the server's side toward the listener given to start(): begin() fixes the format and sets
 * the frame count to zero, and feedTones() needs both to compute interleaved samples, while feed()
 * and fail() pass their arguments straight on.
 */
#include "tests/support/SimulatedFloatCapture.h"

#include <cmath>
#include <numbers>

namespace quavera {

void SimulatedFloatCapture::begin(const FloatFormat& format, const std::string& name, const std::string& description)
{
    if (!listener_)
        return;
    format_ = format;
    frame_ = 0;
    listener_->floatStarted(format, name, description);
}

void SimulatedFloatCapture::feed(const std::vector<float>& samples)
{
    if (listener_)
        listener_->floatFrames(samples);
}

void SimulatedFloatCapture::feedTones(const std::vector<double>& hz, const std::vector<double>& dbfs, int frames)
{
    if (!listener_ || !format_)
        return;
    std::vector<float> samples;
    for (int n = 0; n < frames; ++n, ++frame_) {
        for (int c = 0; c < format_->channels; ++c) {
            const double level = dbfs.at(std::size_t(c));
            // dBFS to linear: -20 gives 10^(-20/20) = 0.1. At or below -200 the factor is exactly
            // 0, so silence is true zeros.
            const double amplitude = level <= -200 ? 0 : std::pow(10, level / 20);
            samples.push_back(static_cast<float>(
                amplitude * std::sin(2 * std::numbers::pi * hz.at(std::size_t(c)) * frame_ / format_->rateHz)));
        }
    }
    listener_->floatFrames(samples);
}

void SimulatedFloatCapture::fail(const std::string& why)
{
    if (listener_)
        listener_->floatProblem(why);
}

} // namespace quavera
