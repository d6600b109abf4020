#include "analysis/meter/SpectrumAnalyser.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quavera::meter {

namespace {

constexpr int kHistoryMask = kLargestTransform - 1;

RealTransform transformOfSize(int size)
{
    if (!isTransformSize(size))
        throw std::invalid_argument("transform size must be a power of two from 512 to 65536");
    return RealTransform(size);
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

void SpectrumAnalyser::takeBlock(std::span<const std::uint8_t> block)
{
    take(block, [](std::uint8_t byte) { return (byte - kZeroLine) / kFullScaleSteps; });
}

void SpectrumAnalyser::takeFloatBlock(std::span<const float> block)
{
    take(block, [](float sample) { return static_cast<double>(sample); });
}

template <typename Sample, typename ToFullScale>
void SpectrumAnalyser::take(std::span<const Sample> block, ToFullScale toFullScale)
{
    const std::size_t frames = block.size() / static_cast<std::size_t>(channels_);
    if (frozen_ || frames == 0) return;
    lastBlockFrames_ = frames;
    // Only the newest kLargestTransform frames can reach a transform.
    const std::size_t kept = std::min<std::size_t>(frames, kLargestTransform);
    const Sample* sample = block.data() + (frames - kept) * channels_;
    for (std::size_t f = 0; f < kept; ++f) {
        for (int c = 0; c < channels_; ++c)
            history_[static_cast<std::size_t>(c) * kLargestTransform + next_] = toFullScale(*sample++);
        next_ = (next_ + 1) & kHistoryMask;
    }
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
    for (std::size_t k = 0; k < held_.size(); ++k) held_[k] = std::max(held_[k], power_[k]);
}

void SpectrumAnalyser::transformHistory()
{
    const int size = transform_.size();
    const std::size_t bins = static_cast<std::size_t>(binCount());
    const std::span<double> input = transform_.input();
    for (int c = 0; c < channels_; ++c) {
        const double* history = history_.data() + static_cast<std::size_t>(c) * kLargestTransform;
        // The ring's last `size` samples in two straight runs, the oldest first: loops the
        // compiler turns into vector arithmetic, where a masked index in every step is not.
        const int from = (next_ - size) & kHistoryMask;
        const int untilEnd = std::min(size, kLargestTransform - from);
        for (int n = 0; n < untilEnd; ++n) input[n] = history[from + n] * weights_[n];
        for (int n = untilEnd; n < size; ++n) input[n] = history[n - untilEnd] * weights_[n];
        transform_.execute();
        const std::span<const std::complex<double>> out = transform_.output();
        double* power = power_.data() + c * bins;
        for (std::size_t k = 0; k < bins; ++k) power[k] = std::norm(out[k]);
        power[0] *= 0.5;
        power[bins - 1] *= 0.5;
    }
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
        for (std::size_t k = 0; k < bins; ++k) averaged_[k] += weight * (power_[k] - averaged_[k]);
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
