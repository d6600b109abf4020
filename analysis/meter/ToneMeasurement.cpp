/*
 * Averages the power spectra of overlapping stretches of a recording and derives distortion
 * figures from the mean. Both entry points count clipped samples, then share one loop that cuts
 * the samples at hop boundaries, feeds the analyser and sums the spectra taken there. The sum is
 * divided only in a copy, so figures can be read midway and the recording continued.
 */
#include "analysis/meter/ToneMeasurement.h"

#include <algorithm>
#include <stdexcept>

#include "analysis/meter/Readouts.h"

namespace quavera::meter {

int measureTransformSize(double rateHz)
{
    // At 48000 Hz, 8192 points give 5.86 Hz a bin, so the size doubles again to 16384 and 2.93 Hz.
    // Above 196608 Hz the largest size leaves bins wider than 3 Hz.
    int size = kSmallestTransform;
    while (size < kLargestTransform && rateHz / size > 3.0) size *= 2;
    return size;
}

ToneMeasurement::ToneMeasurement(double rateHz, int transformSize)
    : analyser_(rateHz, transformSize, kDistortionWindow), hop_(transformSize / 4),
      sum_(analyser_.binCount(), 0.0)
{
}

void ToneMeasurement::take(std::span<const std::uint8_t> block)
{
    format_ = InputFormat::Unsigned8;
    clipped_ += countClipped(block);
    takeInHops(block, [this](std::span<const std::uint8_t> piece) { analyser_.takeBlock(piece); });
}

void ToneMeasurement::takeFloats(std::span<const float> frames, int channels, int channel)
{
    if (channels < 1 || channel < 0 || channel >= channels)
        throw std::invalid_argument("the channel measured must be one of the frames' channels");
    format_ = InputFormat::Float32;
    channel_.resize(frames.size() / channels);
    for (std::size_t i = 0; i < channel_.size(); ++i) channel_[i] = frames[i * channels + channel];
    clipped_ += countClippedFloats(channel_);
    takeInHops(std::span<const float>(channel_),
               [this](std::span<const float> piece) { analyser_.takeFloatBlock(piece); });
}

// Pieces that end where a hop does, so that each transform counted follows exactly a hop.
template <typename Sample, typename Take>
void ToneMeasurement::takeInHops(std::span<const Sample> samples, Take take)
{
    samples_ += samples.size();
    while (!samples.empty()) {
        // With a hop of 4096 and 4000 samples since the last boundary, a block of 1000 goes in as
        // 96 and then 904.
        const std::size_t piece = std::min<std::size_t>(samples.size(), hop_ - sinceTransform_);
        take(samples.first(piece));
        samples = samples.subspan(piece);
        sinceTransform_ += static_cast<int>(piece);
        if (sinceTransform_ < hop_) continue;
        sinceTransform_ = 0;
        // The first spectrum counted follows the fourth hop; earlier ones still contain the
        // silence before the recording.
        if (!analyser_.historyFull()) continue;
        const std::span<const double> power = analyser_.power();
        for (std::size_t k = 0; k < sum_.size(); ++k) sum_[k] += power[k];
        ++transforms_;
    }
}

DistortionFigures ToneMeasurement::figures(const DistortionSettings& settings) const
{
    // Without a transform the mean would divide by zero, so an empty spectrum goes in instead.
    if (transforms_ == 0) return measureDistortion({{}, analyser_.binHz()}, settings);
    std::vector<double> mean(sum_);
    for (double& p : mean) p /= transforms_;
    return measureDistortion({mean, analyser_.binHz(), analyser_.figures().noiseBandwidthBins,
                              mainLobeHalfWidthBins(kDistortionWindow), format_, clipped_, lost_},
                             settings);
}

} // namespace quavera::meter
