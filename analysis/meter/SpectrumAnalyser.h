#pragma once
// The measuring view's spectrum: every recorded block goes in, and after each one the power
// of every bin of a transform over the last N samples comes out (N = 512 .. 8192), with an
// average and a peak hold beside it.
//
// Powers are in units of a full-scale sine's power: a sine of amplitude 127.5 steps around
// the zero line 128 reads 1.0 (0 dBFS) in its bin, whatever the window, because the window's
// coherent gain is divided out. The DC and Nyquist bins hold the power of a constant and of
// an alternating signal on the same scale (a constant at full scale reads +3 dBFS, as a
// full-scale square wave does).
//
// Configure (constructor, set...) on one thread; takeBlock allocates nothing.

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/meter/RealTransform.h"
#include "analysis/meter/WindowFunction.h"

namespace quavera::meter {

inline constexpr int kSmallestTransform = 512;
inline constexpr int kLargestTransform = 8192;
inline constexpr int kLargestAveragedBlocks = 256;
inline constexpr double kZeroLine = 128.0;        // the byte of a silent input
inline constexpr double kFullScaleSteps = 127.5;  // the amplitude of a 0 dBFS sine, in steps

// A power of two from kSmallestTransform to kLargestTransform.
bool isTransformSize(int size);

enum class AveragingMode { Off, Exponential, Blocks };

struct Averaging {
    AveragingMode mode = AveragingMode::Off;
    double timeConstantSeconds = 1.0;  // Exponential: weight 1 - exp(-1/(tau r)) at block rate r
    int blocks = 16;                   // Blocks: the mean power of the last this many blocks

    bool operator==(const Averaging&) const = default;
};

class SpectrumAnalyser {
public:
    // Throws std::invalid_argument for a size isTransformSize refuses or a rate not above 0
    // and finite.
    explicit SpectrumAnalyser(double sampleRateHz, int transformSize = kSmallestTransform,
                              WindowFunction window = WindowFunction::Hann);

    // Each of these starts the average and the hold afresh (their bins or their scale change);
    // the transform size plans a new transform. The history of samples stays: a new size or
    // window transforms it at once, also while frozen, and the hold starts from that spectrum
    // (once the history is full). A new rate is a new recording: the history is cleared.
    void setSampleRate(double hz);
    void setTransformSize(int size);
    void setWindow(WindowFunction window);
    void setAveraging(Averaging averaging);   // throws std::invalid_argument if blocks is out of 1..256

    // Frozen, takeBlock ignores every block: the spectra stay as they are.
    void setFrozen(bool frozen) { frozen_ = frozen; }
    bool frozen() const { return frozen_; }

    void resetHold();
    // Silence in the history, the average and the hold empty: a new recording.
    void reset();

    // One recorded block, 8-bit unsigned mono, any length: into the history, then transformed.
    void takeBlock(std::span<const std::uint8_t> block);

    double sampleRate() const { return sampleRate_; }
    int transformSize() const { return transform_.size(); }
    WindowFunction window() const { return window_; }
    const Averaging& averaging() const { return averaging_; }
    int binCount() const { return transform_.size() / 2 + 1; }
    double binHz() const { return sampleRate_ / transform_.size(); }
    // The window's coherent gain (divided out already) and its noise bandwidth in bins: a
    // noise floor read per bin lies 10 log10(noiseBandwidthBins * binHz()) dB above the same
    // noise's level in 1 Hz.
    const WindowFigures& figures() const { return figures_; }

    // The history holds transformSize() recorded samples; before that the transform sees
    // silence before the first sample, and the average and the hold take nothing.
    bool historyFull() const { return recordedSamples_ >= transform_.size(); }
    // Blocks transformed since the last reset (frozen ones not counted).
    std::uint64_t blocksTaken() const { return blocksTaken_; }

    // binCount() powers each: the last block's; the average (the last block's while averaging
    // is off or has taken nothing yet); the largest of each bin since the hold's reset
    // (0 before it has taken anything).
    std::span<const double> power() const { return power_; }
    std::span<const double> averagedPower() const;
    std::span<const double> heldPower() const { return held_; }

private:
    void prepareWindow();
    void showHistory();
    void restartAverage();
    void transformHistory();
    void average(double blockSeconds);

    double sampleRate_;
    WindowFunction window_;
    Averaging averaging_;
    bool frozen_ = false;
    RealTransform transform_;
    std::vector<double> weights_;     // the window, scaled so that |X_k|^2 is the bin's power
    WindowFigures figures_{};
    std::vector<double> history_;     // kLargestTransform samples, a ring; next_ is the oldest
    int next_ = 0;
    int recordedSamples_ = 0;         // up to kLargestTransform
    std::uint64_t blocksTaken_ = 0;
    std::vector<double> power_;
    std::vector<double> averaged_;
    std::vector<double> blockRing_;   // Blocks: this round's spectra, then the last round's tail sums
    std::vector<double> blockSum_;    // Blocks: the sum of this round's spectra
    int ringNext_ = 0;
    std::uint64_t averagedBlocks_ = 0;
    std::vector<double> held_;
};

} // namespace quavera::meter
