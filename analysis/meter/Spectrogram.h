#pragma once
// The spectrogram's analysis: a frame every hop of the recorded samples (hop = N (1 - overlap)
// for an N-point transform), each frame's powers into a SpectrogramHistory. A frame is due at
// every whole hop of samples since the start, whatever the blocks' lengths: a block that ends
// a hop is split there, so that each frame covers exactly the last N samples at its time and
// frames analysed = floor(samples / hop).
//
// It has a SpectrumAnalyser of its own, with no average: the spectrum view's average, hold and
// gathering of blocks stay what they are, and the columns are the frames as they were.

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
                double overlap = kDefaultOverlap, std::size_t cellBudget = kHistoryCells);

    // A new rate or size starts afresh (the frames before would not line up); a new window
    // keeps what was recorded.
    void setSampleRate(double hz);
    void setTransformSize(int size);
    void setWindow(WindowFunction window) { analyser_.setWindow(window); }
    // Frozen, blocks are ignored: the picture stays as it is, and the samples are not counted.
    void setFrozen(bool frozen) { frozen_ = frozen; }
    bool frozen() const { return frozen_; }
    // Nothing recorded: an empty history, no samples, silence before the next.
    void reset();

    // One recorded block, 8-bit unsigned mono, any length.
    void takeBlock(std::span<const std::uint8_t> block);

    FrameTiming timing() const { return {analyser_.sampleRate(), analyser_.transformSize(), overlap_}; }
    WindowFunction window() const { return analyser_.window(); }
    double binHz() const { return analyser_.binHz(); }
    // Samples taken since the reset, and frames analysed of them.
    std::uint64_t samplesTaken() const { return samples_; }
    std::uint64_t framesAnalysed() const { return history_.end(); }
    const SpectrogramHistory& history() const { return history_; }

private:
    SpectrumAnalyser analyser_;
    double overlap_;
    std::size_t cellBudget_;
    SpectrogramHistory history_;
    bool frozen_ = false;
    std::uint64_t samples_ = 0;
    std::vector<std::uint8_t> gathered_; // the samples of the hop not yet complete
};

} // namespace quavera::meter
