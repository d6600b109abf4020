/*
 * Cuts incoming blocks into hops, has the analyser transform its history after each, and pushes
 * one row of powers into the history ring. Both sample kinds run through the same template, each
 * with its own gathering buffer. Changes of rate, size or channel count end in reset(), which
 * keeps the sample count, the partial hop and the frame numbering in step.
 */
#include "analysis/meter/Spectrogram.h"

#include "analysis/WideVectors.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>

namespace quavera::meter {

int FrameTiming::hop() const
{
    // 8192 points at overlap 0.75 give 2048; 512 at 0.95 give 25.6, rounded to 26.
    return std::max(1, static_cast<int>(std::lround(transformSize * (1 - overlap))));
}

namespace {

// mean += power / channels, bin by bin, in vector arithmetic where the processor has it.
QUAVERA_WIDE_VECTORS
void addShare(double* __restrict mean, const double* __restrict power, int channels, std::size_t bins)
{
    for (std::size_t k = 0; k < bins; ++k) mean[k] += power[k] / channels;
}

double checkedOverlap(double overlap)
{
    // Written as a negated range so that NaN, which fails every comparison, is rejected too.
    if (!(overlap >= 0 && overlap <= 0.95)) throw std::invalid_argument("overlap must be from 0 to 0.95");
    return overlap;
}

} // namespace

Spectrogram::Spectrogram(double sampleRateHz, int transformSize, WindowFunction window, double overlap,
                         std::size_t cellBudget, int channels)
    : analyser_(sampleRateHz, transformSize, window, channels), overlap_(checkedOverlap(overlap)),
      cellBudget_(cellBudget), history_(analyser_.binCount(), cellBudget)
{
}

void Spectrogram::setSampleRate(double hz)
{
    // The analyser clears itself even for an unchanged rate, so returning here is what keeps the
    // recording.
    if (hz == analyser_.sampleRate()) return;
    analyser_.setSampleRate(hz);
    reset();
}

void Spectrogram::setChannelCount(int channels)
{
    if (channels == analyser_.channelCount()) return;
    analyser_.setChannelCount(channels);
    reset();
}

void Spectrogram::setTransformSize(int size)
{
    if (size == analyser_.transformSize()) return;
    analyser_.setTransformSize(size);
    // Rows are binCount() wide, so a new size needs a new ring; the same cell budget then holds a
    // different number of frames.
    history_ = SpectrogramHistory(analyser_.binCount(), cellBudget_);
    reset();
}

void Spectrogram::reset()
{
    analyser_.reset();
    history_.clear();
    samples_ = 0;
    gatheredBytes_.clear();
    gatheredFloats_.clear();
}

void Spectrogram::shareTransforms(SharedTransforms* shared)
{
    shared_ = shared;
    // Both need the same object: the positions computed in take() from its delivered() go into the
    // analyser's frame keys.
    analyser_.shareTransforms(shared);
}

void Spectrogram::takeBlock(std::span<const std::uint8_t> block)
{
    take(block, gatheredBytes_);
}

void Spectrogram::takeFloatBlock(std::span<const float> block)
{
    take(block, gatheredFloats_);
}

template <typename Sample>
void Spectrogram::take(std::span<const Sample> block, std::vector<Sample>& gathered)
{
    if (frozen_) return;
    const std::size_t channels = static_cast<std::size_t>(analyser_.channelCount());
    // Counted in interleaved samples, as gathered is. The buffer stays shorter than this between
    // calls, since whatever changes the hop also empties it; the subtraction below relies on that.
    const std::size_t hop = static_cast<std::size_t>(timing().hop()) * channels;
    // A block may end inside a frame: its samples wait with the rest of the hop, and the
    // analyser is given whole frames only.
    while (!block.empty()) {
        const std::size_t piece = std::min(block.size(), hop - gathered.size());
        gathered.insert(gathered.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(piece));
        block = block.subspan(piece);
        samples_ += piece;
        if (gathered.size() < hop) break;
        // The frame ends where the rest of the block begins.
        const std::uint64_t endsAt = shared_ ? shared_->delivered() - block.size() / channels : 0;
        if constexpr (std::is_same_v<Sample, float>)
            analyser_.takeFloatBlock(gathered, endsAt);
        else
            analyser_.takeBlock(gathered, endsAt);
        gathered.clear();
        pushFrame();
    }
}

void Spectrogram::pushFrame()
{
    const int channels = analyser_.channelCount();
    if (channels == 1) {
        history_.push(analyser_.power());
        return;
    }
    // Zeroed for each frame because addShare() accumulates. Averaging powers, not samples, keeps
    // channels of opposite phase from cancelling.
    meanPower_.assign(static_cast<std::size_t>(analyser_.binCount()), 0.0);
    for (int c = 0; c < channels; ++c)
        addShare(meanPower_.data(), analyser_.power(c).data(), channels, meanPower_.size());
    history_.push(meanPower_);
}

} // namespace quavera::meter
