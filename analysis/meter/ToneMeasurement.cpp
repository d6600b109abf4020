#include "analysis/meter/ToneMeasurement.h"

#include <algorithm>

#include "analysis/meter/Readouts.h"

namespace quavera::meter {

ToneMeasurement::ToneMeasurement(double rateHz, int transformSize)
    : analyser_(rateHz, transformSize, kDistortionWindow), hop_(transformSize / 4),
      sum_(analyser_.binCount(), 0.0)
{
}

void ToneMeasurement::take(std::span<const std::uint8_t> block)
{
    clipped_ += countClipped(block);
    samples_ += block.size();
    // Pieces that end where a hop does, so that each transform counted follows exactly a hop.
    while (!block.empty()) {
        const std::size_t piece = std::min<std::size_t>(block.size(), hop_ - sinceTransform_);
        analyser_.takeBlock(block.first(piece));
        block = block.subspan(piece);
        sinceTransform_ += static_cast<int>(piece);
        if (sinceTransform_ < hop_) continue;
        sinceTransform_ = 0;
        if (!analyser_.historyFull()) continue;
        const std::span<const double> power = analyser_.power();
        for (std::size_t k = 0; k < sum_.size(); ++k) sum_[k] += power[k];
        ++transforms_;
    }
}

DistortionFigures ToneMeasurement::figures(const DistortionSettings& settings) const
{
    if (transforms_ == 0) return measureDistortion({{}, analyser_.binHz()}, settings);
    std::vector<double> mean(sum_);
    for (double& p : mean) p /= transforms_;
    return measureDistortion({mean, analyser_.binHz(), analyser_.figures().noiseBandwidthBins,
                              mainLobeHalfWidthBins(kDistortionWindow), format_, clipped_},
                             settings);
}

} // namespace quavera::meter
