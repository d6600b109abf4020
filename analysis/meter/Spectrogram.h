#pragma once
// The spectrogram's analysis: a frame every hop of the recorded samples (hop = N (1 - overlap)
// for an N-point transform), each frame's powers into a SpectrogramHistory. A frame is due at
// every whole hop of samples since the start, whatever the blocks' lengths: a block that ends
// a hop is split there, so that each frame covers exactly the last N samples at its time and
// frames analysed = floor(samples / hop). A frame of several channels shows the mean of their
// powers in each bin: one picture of what all of them carry.
//
// It has a SpectrumAnalyser of its own, with no average: the spectrum view's average, hold and
// gathering of blocks stay what they are, and the columns are the frames as they were. A frame
// the spectrum view transforms too is transformed once, through a SharedTransforms.

#include "analysis/meter/SpectrogramHistory.h"
#include "analysis/meter/SpectrumAnalyser.h"

#include <cstdint>
#include <span>
#include <vector>

namespace quavera::meter {

inline constexpr double kDefaultOverlap = 0.75;

// The arithmetic of frames: hop, frames a second, a frame's time.
struct FrameTiming {
    double sampleRateHz;
    int transformSize;
    double overlap = kDefaultOverlap;

    // N (1 - overlap) samples, rounded, at least 1.
    int hop() const;
    double framesPerSecond() const { return sampleRateHz / hop(); }
    // The time of frame `index` (0 = the first) in seconds since the first sample: that of
    // its newest sample's end, (index + 1) hops.
    double secondsOf(std::uint64_t index) const { return static_cast<double>(index + 1) * hop() / sampleRateHz; }
    // Frames due once `samples` samples are in.
    std::uint64_t framesIn(std::uint64_t samples) const { return samples / static_cast<std::uint64_t>(hop()); }
};

class Spectrogram {
public:
    // Throws as SpectrumAnalyser does, and std::invalid_argument for an overlap outside 0 .. 0.95.
    Spectrogram(double sampleRateHz, int transformSize, WindowFunction window,
                double overlap = kDefaultOverlap, std::size_t cellBudget = kHistoryCells, int channels = 1);

    // A new rate, size or channel count starts afresh (the frames before would not line up); a
    // new window keeps what was recorded.
    void setSampleRate(double hz);
    void setChannelCount(int channels);
    void setTransformSize(int size);
    void setWindow(WindowFunction window) { analyser_.setWindow(window); }
    // Frozen, blocks are ignored: the picture stays as it is, and the samples are not counted.
    void setFrozen(bool frozen) { frozen_ = frozen; }
    bool frozen() const { return frozen_; }
    // Nothing recorded: an empty history, no samples, silence before the next.
    void reset();
    // Frames shared with another analyser of the same recording (see SharedTransforms); its
    // delivered() is the end of each block given here.
    void shareTransforms(SharedTransforms* shared);

    // One recorded block of interleaved channels, any length: 8-bit unsigned or 32-bit float
    // samples, as SpectrumAnalyser takes them. Samples counts frames (a sample of each channel).
    void takeBlock(std::span<const std::uint8_t> block);
    void takeFloatBlock(std::span<const float> block);

    FrameTiming timing() const { return {analyser_.sampleRate(), analyser_.transformSize(), overlap_}; }
    WindowFunction window() const { return analyser_.window(); }
    double binHz() const { return analyser_.binHz(); }
    // Frames of samples (one of each channel) taken since the reset, and frames analysed of them.
    std::uint64_t samplesTaken() const { return samples_ / static_cast<std::uint64_t>(channelCount()); }
    std::uint64_t framesAnalysed() const { return history_.end(); }
    const SpectrogramHistory& history() const { return history_; }
    // The analyser of its frames: power(c) is channel c's of the newest frame.
    const SpectrumAnalyser& frameAnalysis() const { return analyser_; }
    int channelCount() const { return analyser_.channelCount(); }

private:
    template <typename Sample>
    void take(std::span<const Sample> block, std::vector<Sample>& gathered);
    void pushFrame();

    SpectrumAnalyser analyser_;
    double overlap_;
    std::size_t cellBudget_;
    SpectrogramHistory history_;
    bool frozen_ = false;
    std::uint64_t samples_ = 0; // of every channel
    // The samples of the hop not yet complete, of one kind or the other.
    std::vector<std::uint8_t> gatheredBytes_;
    std::vector<float> gatheredFloats_;
    std::vector<double> meanPower_;
    SharedTransforms* shared_ = nullptr;
};

} // namespace quavera::meter
