#include "app/commandline/FloatPeakLines.h"

#include "app/commandline/PeakLines.h"

#include <stdexcept>

namespace quavera {

FloatPeakLines::FloatPeakLines(int rateHz, int channels, int channel, int transformSize)
    : rate_(rateHz), channels_(channels), channel_(channel),
      analyser_(rateHz, transformSize, meter::WindowFunction::Hann), reading_(peakReading(analyser_))
{
    if (channel < 0 || channel >= channels)
        throw std::invalid_argument("no such channel");
    block_.reserve(kBlockFrames);
}

std::string FloatPeakLines::linesOf(std::span<const float> samples, std::uint64_t lostFrames)
{
    if (first_) {
        first_ = false;
        lostAtFirst_ = lostFrames;
    }
    // Frames lost before this fragment count in the time of the blocks it completes.
    lost_ = lostFrames;
    std::string lines;
    for (const float sample : samples) {
        const bool ours = sampleInFrame_ == channel_;
        sampleInFrame_ = (sampleInFrame_ + 1) % channels_;
        if (!ours)
            continue;
        // A block's time is that of its first frame: a gap within it comes after.
        if (block_.empty())
            blockSeconds_ = nextBlockSeconds();
        block_.push_back(sample);
        if (block_.size() < std::size_t(kBlockFrames))
            continue;
        recordedFrames_ += kBlockFrames;
        // Gathered by the measuring window's rules: the same frames read the same in both.
        // The reading changes only when the analyser takes what has gathered.
        if (gathering_.take(analyser_, block_))
            reading_ = peakReading(analyser_);
        block_.clear();
        lines += peakLine(blockSeconds_, reading_);
    }
    return lines;
}

double FloatPeakLines::nextBlockSeconds() const
{
    return static_cast<double>(recordedFrames_ + (lost_ - lostAtFirst_)) / rate_;
}

} // namespace quavera
