#include "analysis/meter/SpectrumAnalyser.h"

#include "analysis/WideVectors.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>

namespace quavera::meter {

namespace {

constexpr int kHistoryMask = kLargestTransform - 1;

RealTransform transformOfSize(int size)
{
    if (!isTransformSize(size))
        throw std::invalid_argument("transform size must be a power of two from 512 to 65536");
    return RealTransform(size);
}

// The loops of a block, each on plain arrays that do not overlap, so that the compiler turns
// them into vector arithmetic (four lanes where the processor has AVX2): the same arithmetic,
// element by element, as one value at a time.
QUAVERA_WIDE_VECTORS
void weigh(double* __restrict into, const double* __restrict samples, const double* __restrict weights, int count)
{
    for (int n = 0; n < count; ++n) into[n] = samples[n] * weights[n];
}

// |X_k|^2 of interleaved real and imaginary parts.
QUAVERA_WIDE_VECTORS
void powersOf(const double* __restrict bins, double* __restrict powers, std::size_t count)
{
    for (std::size_t k = 0; k < count; ++k) powers[k] = bins[2 * k] * bins[2 * k] + bins[2 * k + 1] * bins[2 * k + 1];
}

QUAVERA_WIDE_VECTORS
void moveTowards(double* __restrict averaged, const double* __restrict powers, double weight, std::size_t count)
{
    for (std::size_t k = 0; k < count; ++k) averaged[k] += weight * (powers[k] - averaged[k]);
}

QUAVERA_WIDE_VECTORS
void holdLargest(double* __restrict held, const double* __restrict powers, std::size_t count)
{
    for (std::size_t k = 0; k < count; ++k) held[k] = std::max(held[k], powers[k]);
}

// One channel's samples (every `step`th) into a straight run of the history, in full scale.
QUAVERA_WIDE_VECTORS
void bytesInto(double* __restrict into, const std::uint8_t* __restrict bytes, std::size_t step, std::size_t count)
{
    for (std::size_t f = 0; f < count; ++f) into[f] = (bytes[f * step] - kZeroLine) / kFullScaleSteps;
}

QUAVERA_WIDE_VECTORS
void floatsInto(double* __restrict into, const float* __restrict floats, std::size_t step, std::size_t count)
{
    for (std::size_t f = 0; f < count; ++f) into[f] = static_cast<double>(floats[f * step]);
}

void samplesInto(double* into, const std::uint8_t* bytes, std::size_t step, std::size_t count)
{
    bytesInto(into, bytes, step, count);
}

void samplesInto(double* into, const float* floats, std::size_t step, std::size_t count)
{
    floatsInto(into, floats, step, count);
}

int checkedChannels(int channels)
{
    if (channels < 1 || channels > kLargestChannels)
        throw std::invalid_argument("channels must be from 1 to 8");
    return channels;
}

} // namespace

bool isTransformSize(int size)
{
    return size >= kSmallestTransform && size <= kLargestTransform && (size & (size - 1)) == 0;
}

int largestAveragedBlocks(int transformSize, int channels)
{
    const std::size_t powersPerBlock = static_cast<std::size_t>(transformSize / 2 + 1) * channels;
    return static_cast<int>(std::min<std::size_t>(kLargestAveragedBlocks, kLargestAveragedPowers / powersPerBlock));
}

SpectrumAnalyser::SpectrumAnalyser(double sampleRateHz, int transformSize, WindowFunction window, int channels)
    : sampleRate_(sampleRateHz), channels_(checkedChannels(channels)), window_(window),
      transform_(transformOfSize(transformSize)),
      history_(static_cast<std::size_t>(kLargestTransform) * channels_, 0.0)
{
    if (!(sampleRateHz > 0 && std::isfinite(sampleRateHz)))
        throw std::invalid_argument("sample rate must be positive");
    prepareWindow();
}

void SpectrumAnalyser::setSampleRate(double hz)
{
    if (!(hz > 0 && std::isfinite(hz))) throw std::invalid_argument("sample rate must be positive");
    sampleRate_ = hz;
    reset();
}

void SpectrumAnalyser::setChannelCount(int channels)
{
    if (checkedChannels(channels) == channels_) return;
    if (averaging_.mode == AveragingMode::Blocks && averaging_.blocks > largestAveragedBlocks(transformSize(), channels))
        throw std::invalid_argument("a block average of that many channels would not fit");
    channels_ = channels;
    history_.assign(static_cast<std::size_t>(kLargestTransform) * channels_, 0.0);
    prepareWindow();
    reset();
}

void SpectrumAnalyser::setTransformSize(int size)
{
    if (size == transform_.size()) return;
    if (isTransformSize(size) && averaging_.mode == AveragingMode::Blocks &&
        averaging_.blocks > largestAveragedBlocks(size, channels_))
        throw std::invalid_argument("a block average of that size would not fit");
    transform_ = transformOfSize(size);
    prepareWindow();
    showHistory();
}

void SpectrumAnalyser::setWindow(WindowFunction window)
{
    window_ = window;
    prepareWindow();
    showHistory();
}

// The recorded history under the new size or window at once, frozen or not: a frozen view
// can be looked at through another window. The restarted hold starts from it.
void SpectrumAnalyser::showHistory()
{
    if (recordedSamples_ == 0) return;
    transformHistory();
    if (historyFull()) held_ = power_;
}

void SpectrumAnalyser::setAveraging(Averaging averaging)
{
    if (averaging.blocks < 1 || averaging.blocks > kLargestAveragedBlocks)
        throw std::invalid_argument("averaged blocks must be from 1 to 256");
    if (averaging.mode == AveragingMode::Blocks && averaging.blocks > largestAveragedBlocks(transformSize(), channels_))
        throw std::invalid_argument("a block average of that many blocks would not fit");
    averaging_ = averaging;
    restartAverage();
}

void SpectrumAnalyser::resetHold()
{
    held_.assign(static_cast<std::size_t>(binCount()) * channels_, 0.0);
}

void SpectrumAnalyser::reset()
{
    std::fill(history_.begin(), history_.end(), 0.0);
    next_ = 0;
    recordedSamples_ = 0;
    blocksTaken_ = 0;
    runKnown_ = false;
    power_.assign(static_cast<std::size_t>(binCount()) * channels_, 0.0);
    restartAverage();
    resetHold();
}

// The weights carry the scale: with w'(n) = 2 w(n) / sum(w) and samples in units of full
// scale, a sine's bin holds |X_k| = its amplitude, so |X_k|^2 is its power relative to a
// full-scale sine; a constant c gives 2c in the DC bin, whose power is then halved.
void SpectrumAnalyser::prepareWindow()
{
    weights_ = windowWeights(window_, transform_.size());
    figures_ = windowFigures(weights_);
    double sum = 0;
    for (const double w : weights_) sum += w;
    for (double& w : weights_) w *= 2 / sum;
    power_.assign(static_cast<std::size_t>(binCount()) * channels_, 0.0);
    restartAverage();
    resetHold();
}

void SpectrumAnalyser::restartAverage()
{
    // The average and the hold see every channel's bins as one row.
    const std::size_t bins = power_.size();
    averaged_.assign(bins, 0.0);
    blockRing_.assign(averaging_.mode == AveragingMode::Blocks
                          ? static_cast<std::size_t>(averaging_.blocks) * bins
                          : 0,
                      0.0);
    blockSum_.assign(averaging_.mode == AveragingMode::Blocks ? bins : 0, 0.0);
    ringNext_ = 0;
    averagedBlocks_ = 0;
}

void SpectrumAnalyser::shareTransforms(SharedTransforms* shared)
{
    shared_ = shared;
    runKnown_ = false;
}

void SpectrumAnalyser::takeBlock(std::span<const std::uint8_t> block)
{
    takeBlock(block, shared_ ? shared_->delivered() : 0);
}

void SpectrumAnalyser::takeFloatBlock(std::span<const float> block)
{
    takeFloatBlock(block, shared_ ? shared_->delivered() : 0);
}

void SpectrumAnalyser::takeBlock(std::span<const std::uint8_t> block, std::uint64_t endsAt)
{
    take(block, endsAt);
}

void SpectrumAnalyser::takeFloatBlock(std::span<const float> block, std::uint64_t endsAt)
{
    take(block, endsAt);
}

// A block that does not follow the last one (the analyser was frozen or not fed meanwhile)
// starts a new run; one right after a reset starts it from silence.
void SpectrumAnalyser::followRun(std::uint64_t endsAt, std::size_t frames, bool floats)
{
    if (endsAt < frames) {
        runKnown_ = false;
        return;
    }
    const std::uint64_t start = endsAt - frames;
    if (runKnown_ && start == run_.end && floats == run_.floats) {
        run_.end = endsAt;
        return;
    }
    run_ = {start, endsAt, recordedSamples_ == 0, floats};
    runKnown_ = true;
}

template <typename Sample>
void SpectrumAnalyser::take(std::span<const Sample> block, std::uint64_t endsAt)
{
    const std::size_t frames = block.size() / static_cast<std::size_t>(channels_);
    if (frozen_ || frames == 0) return;
    if (shared_) followRun(endsAt, frames, std::is_same_v<Sample, float>);
    lastBlockFrames_ = frames;
    // Only the newest kLargestTransform frames can reach a transform.
    const std::size_t kept = std::min<std::size_t>(frames, kLargestTransform);
    const Sample* sample = block.data() + (frames - kept) * channels_;
    // Each channel's frames in at most two straight runs of its ring: to its end, then from
    // its start.
    const std::size_t step = static_cast<std::size_t>(channels_);
    const std::size_t untilEnd = std::min<std::size_t>(kept, static_cast<std::size_t>(kLargestTransform - next_));
    for (std::size_t c = 0; c < step; ++c) {
        double* ring = history_.data() + c * kLargestTransform;
        samplesInto(ring + next_, sample + c, step, untilEnd);
        samplesInto(ring, sample + untilEnd * step + c, step, kept - untilEnd);
    }
    next_ = static_cast<int>((static_cast<std::size_t>(next_) + kept) & kHistoryMask);
    recordedSamples_ = static_cast<int>(std::min<std::size_t>(recordedSamples_ + kept, kLargestTransform));
    ++blocksTaken_;

    transformHistory();
    // A history still partly silence shows its start as an edge, whose leakage would stay
    // in the hold and the average.
    if (!historyFull()) return;
    average(static_cast<double>(frames) / sampleRate_);
    hold();
}

void SpectrumAnalyser::hold()
{
    holdLargest(held_.data(), power_.data(), held_.size());
}

void SpectrumAnalyser::transformHistory()
{
    const int size = transform_.size();
    const FrameKey key{run_, size, window_, channels_};
    const bool placed = shared_ && runKnown_;
    if (placed && shared_->take(key, power_, this)) return;
    const std::size_t bins = static_cast<std::size_t>(binCount());
    const std::span<double> input = transform_.input();
    for (int c = 0; c < channels_; ++c) {
        const double* history = history_.data() + static_cast<std::size_t>(c) * kLargestTransform;
        // The ring's last `size` samples in two straight runs, the oldest first: loops the
        // compiler turns into vector arithmetic, where a masked index in every step is not.
        const int from = (next_ - size) & kHistoryMask;
        const int untilEnd = std::min(size, kLargestTransform - from);
        weigh(input.data(), history + from, weights_.data(), untilEnd);
        weigh(input.data() + untilEnd, history, weights_.data() + untilEnd, size - untilEnd);
        transform_.execute();
        double* power = power_.data() + c * bins;
        powersOf(reinterpret_cast<const double*>(transform_.output().data()), power, bins);
        power[0] *= 0.5;
        power[bins - 1] *= 0.5;
    }
    if (placed) shared_->keep(key, power_, this);
}

void SpectrumAnalyser::average(double blockSeconds)
{
    const std::size_t bins = power_.size();
    switch (averaging_.mode) {
    case AveragingMode::Off:
        return;
    case AveragingMode::Exponential: {
        ++averagedBlocks_;
        // Until 1/n falls below the factor this is the plain mean of the n blocks so far: the
        // average starts at the first block's level instead of rising to it from nothing.
        const double factor = averaging_.timeConstantSeconds > 0
                                  ? 1 - std::exp(-blockSeconds / averaging_.timeConstantSeconds)
                                  : 1.0;
        const double weight = std::max(factor, 1.0 / static_cast<double>(averagedBlocks_));
        moveTowards(averaged_.data(), power_.data(), weight, bins);
        return;
    }
    case AveragingMode::Blocks: {
        // The last n blocks are this round's slots 0..j and the last round's j+1..n-1. The
        // ring keeps the last round as sums from each slot to its end, so the mean is two
        // sums and never a subtraction: nothing is left behind once a block has gone.
        const int j = ringNext_;
        double* slot = blockRing_.data() + static_cast<std::size_t>(j) * bins;
        const double* olderSum = j + 1 < averaging_.blocks ? slot + bins : nullptr;
        ++averagedBlocks_;
        const double inverse =
            1.0 / static_cast<double>(std::min<std::uint64_t>(averagedBlocks_, averaging_.blocks));
        for (std::size_t k = 0; k < bins; ++k) {
            slot[k] = power_[k];
            blockSum_[k] += power_[k];
            averaged_[k] = (olderSum ? blockSum_[k] + olderSum[k] : blockSum_[k]) * inverse;
        }
        if (++ringNext_ == averaging_.blocks) {
            ringNext_ = 0;
            std::fill(blockSum_.begin(), blockSum_.end(), 0.0);
            for (int b = averaging_.blocks - 2; b >= 0; --b) {
                double* sum = blockRing_.data() + static_cast<std::size_t>(b) * bins;
                for (std::size_t k = 0; k < bins; ++k) sum[k] += sum[bins + k];
            }
        }
        return;
    }
    }
}

std::span<const double> SpectrumAnalyser::averagedPower(int channel) const
{
    if (averaging_.mode == AveragingMode::Off || averagedBlocks_ == 0) return power(channel);
    return ofChannel(averaged_, channel);
}

std::span<const double> SpectrumAnalyser::ofChannel(const std::vector<double>& values, int channel) const
{
    if (channel < 0 || channel >= channels_) throw std::out_of_range("no such channel");
    const std::size_t bins = static_cast<std::size_t>(binCount());
    return std::span<const double>(values).subspan(static_cast<std::size_t>(channel) * bins, bins);
}

} // namespace quavera::meter
