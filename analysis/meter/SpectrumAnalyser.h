#pragma once
// The measuring view's spectrum: every recorded block goes in, and after each one the power
// of every bin of a transform over the last N samples comes out (N = 512 .. 65536), with an
// average and a peak hold beside it, for each of 1 to 8 channels.
//
// Blocks are frames of interleaved channels, either 8-bit unsigned samples (the main
// window's stream: (b - 128) / 127.5) or 32-bit float samples (1.0 = full scale). Powers are
// in units of a full-scale sine's power: a sine of amplitude 127.5 steps around the zero line
// 128, or of amplitude 1.0 in float, reads 1.0 (0 dBFS) in its bin, whatever the window,
// because the window's coherent gain is divided out. The DC and Nyquist bins hold the power
// of a constant and of an alternating signal on the same scale (a constant at full scale
// reads +3 dBFS, as a full-scale square wave does).
//
// Configure (constructor, set...) on one thread; takeBlock allocates nothing.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/meter/RealTransform.h"
#include "analysis/meter/SharedTransforms.h"
#include "analysis/meter/WindowFunction.h"

namespace quavera::meter {

inline constexpr int kSmallestTransform = 512;
inline constexpr int kLargestTransform = 65536;
inline constexpr int kLargestChannels = 8;
inline constexpr int kLargestAveragedBlocks = 256;
// The block average keeps every averaged spectrum: at most this many powers in all, so that
// 65536 points of 8 channels average at most 63 blocks (128 MB), not 256.
inline constexpr std::size_t kLargestAveragedPowers = std::size_t(1) << 24;
inline constexpr double kZeroLine = 128.0;        // the byte of a silent input
inline constexpr double kFullScaleSteps = 127.5;  // the amplitude of a 0 dBFS sine, in steps

// A power of two from kSmallestTransform to kLargestTransform.
bool isTransformSize(int size);

// The most blocks a block average of this size and channel count may take: 256, or fewer
// where kLargestAveragedPowers would not hold them.
int largestAveragedBlocks(int transformSize, int channels);

enum class AveragingMode { Off, Exponential, Blocks };

struct Averaging {
    AveragingMode mode = AveragingMode::Off;
    double timeConstantSeconds = 1.0;  // Exponential: weight 1 - exp(-1/(tau r)) at block rate r
    int blocks = 16;                   // Blocks: the mean power of the last this many blocks

    bool operator==(const Averaging&) const = default;
};

class SpectrumAnalyser {
public:
    // Throws std::invalid_argument for a size isTransformSize refuses, a rate not above 0
    // and finite, or channels outside 1..kLargestChannels.
    explicit SpectrumAnalyser(double sampleRateHz, int transformSize = kSmallestTransform,
                              WindowFunction window = WindowFunction::Hann, int channels = 1);

    // Each of these starts the average and the hold afresh (their bins or their scale change);
    // the transform size plans a new transform. The history of samples stays: a new size or
    // window transforms it at once, also while frozen, and the hold starts from that spectrum
    // (once the history is full). A new rate is a new recording: the history is cleared.
    void setSampleRate(double hz);
    // Another channel count is a new recording too (throws as the constructor does).
    void setChannelCount(int channels);
    // Throws std::invalid_argument for a size that a block average already set could not hold.
    void setTransformSize(int size);
    void setWindow(WindowFunction window);
    // Throws std::invalid_argument if blocks is out of 1..largestAveragedBlocks().
    void setAveraging(Averaging averaging);

    // Frozen, takeBlock ignores every block: the spectra stay as they are.
    void setFrozen(bool frozen) { frozen_ = frozen; }
    bool frozen() const { return frozen_; }

    void resetHold();
    // Silence in the history, the average and the hold empty: a new recording.
    void reset();

    // One recorded block of whole frames (channelCount() samples each, interleaved; a partial
    // frame at the end is left out), any length: into the history, then transformed.
    void takeBlock(std::span<const std::uint8_t> block);  // 8-bit unsigned
    void takeFloatBlock(std::span<const float> block);    // 32-bit float

    // With a share, the analyser takes a frame's powers from it where another analyser of the
    // same recording transformed the same frame, and leaves its own there; none (nullptr), it
    // transforms every block itself. A block given ends at the share's delivered() position,
    // or at endsAt (a block split before the end of what was delivered).
    void shareTransforms(SharedTransforms* shared);
    void takeBlock(std::span<const std::uint8_t> block, std::uint64_t endsAt);
    void takeFloatBlock(std::span<const float> block, std::uint64_t endsAt);

    double sampleRate() const { return sampleRate_; }
    int channelCount() const { return channels_; }
    int transformSize() const { return transform_.size(); }
    WindowFunction window() const { return window_; }
    const Averaging& averaging() const { return averaging_; }
    int binCount() const { return transform_.size() / 2 + 1; }
    double binHz() const { return sampleRate_ / transform_.size(); }
    // The window's coherent gain (divided out already) and its noise bandwidth in bins: a
    // noise floor read per bin lies 10 log10(noiseBandwidthBins * binHz()) dB above the same
    // noise's level in 1 Hz.
    const WindowFigures& figures() const { return figures_; }

    // The history holds transformSize() recorded frames; before that the transform sees
    // silence before the first frame, and the average and the hold take nothing.
    bool historyFull() const { return recordedSamples_ >= transform_.size(); }
    // Blocks transformed since the last reset (frozen ones not counted).
    std::uint64_t blocksTaken() const { return blocksTaken_; }
    // The frames of the last block taken (a reset keeps it: it is the stream's); 0 before any.
    std::size_t lastBlockFrames() const { return lastBlockFrames_; }

    // binCount() powers each, of channel 0 .. channelCount() - 1: the last block's; the
    // average (the last block's while averaging is off or has taken nothing yet); the largest
    // of each bin since the hold's reset (0 before it has taken anything).
    std::span<const double> power(int channel = 0) const { return ofChannel(power_, channel); }
    std::span<const double> averagedPower(int channel = 0) const;
    std::span<const double> heldPower(int channel = 0) const { return ofChannel(held_, channel); }

private:
    std::span<const double> ofChannel(const std::vector<double>& values, int channel) const;
    template <typename Sample>
    void take(std::span<const Sample> block, std::uint64_t endsAt);
    void followRun(std::uint64_t endsAt, std::size_t frames, bool floats);
    void prepareWindow();
    void showHistory();
    void restartAverage();
    void transformHistory();
    void average(double blockSeconds);
    void hold();

    double sampleRate_;
    int channels_;
    WindowFunction window_;
    Averaging averaging_;
    bool frozen_ = false;
    RealTransform transform_;
    std::vector<double> weights_;     // the window, scaled so that |X_k|^2 is the bin's power
    WindowFigures figures_{};
    // Per channel, one after the other: kLargestTransform samples, a ring; next_ is the oldest.
    std::vector<double> history_;
    int next_ = 0;
    int recordedSamples_ = 0;         // frames, up to kLargestTransform
    std::uint64_t blocksTaken_ = 0;
    std::size_t lastBlockFrames_ = 0;
    // Per channel, one after the other: binCount() powers each.
    std::vector<double> power_;
    std::vector<double> averaged_;
    std::vector<double> blockRing_;   // Blocks: this round's spectra, then the last round's tail sums
    std::vector<double> blockSum_;    // Blocks: the sum of this round's spectra
    int ringNext_ = 0;
    std::uint64_t averagedBlocks_ = 0;
    std::vector<double> held_;
    SharedTransforms* shared_ = nullptr;
    HistoryRun run_;
    bool runKnown_ = false;           // false: no block placed since the reset
};

} // namespace quavera::meter
