#pragma once
// The lines of `quavera --peaks --native`, from the source's own float frames: one line per
// block of 512 frames of one channel, as PeakLines words them ("0.011,997.00,-1.00"), the
// transform over the latest transformSize frames of that channel through a Hann window.

#include "analysis/meter/MeterRules.h"
#include "analysis/meter/SpectrumAnalyser.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quavera {

class FloatPeakLines {
public:
    static constexpr int kBlockFrames = 512;

    // channel counts from 0; throws std::invalid_argument for one the frames do not have,
    // and as SpectrumAnalyser does.
    FloatPeakLines(int rateHz, int channels, int channel, int transformSize);

    // Interleaved frames (a partial frame at the end waits for the rest) and the frames the
    // recording has lost so far; returns the lines of the blocks they complete, each with its
    // line break. The time counts every recorded and lost frame before the block.
    std::string linesOf(std::span<const float> samples, std::uint64_t lostFrames);

    // Seconds from the first block to the start of the next one.
    double nextBlockSeconds() const;

private:
    int rate_;
    int channels_;
    int channel_;
    meter::SpectrumAnalyser analyser_;
    meter::Gathering<float> gathering_;
    std::string reading_;          // of the analyser's last transform
    std::vector<float> block_;     // the channel's samples of the block being filled
    int sampleInFrame_ = 0;        // where the next sample falls in its frame
    double blockSeconds_ = 0;      // the time of the block being filled
    bool first_ = true;
    std::uint64_t recordedFrames_ = 0; // since the first block, whole blocks only
    std::uint64_t lostAtFirst_ = 0;
    std::uint64_t lost_ = 0;
};

} // namespace quavera
