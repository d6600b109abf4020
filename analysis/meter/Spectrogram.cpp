#include "analysis/meter/Spectrogram.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quavera::meter {

int FrameTiming::hop() const
{
    return std::max(1, static_cast<int>(std::lround(transformSize * (1 - overlap))));
}

namespace {

double checkedOverlap(double overlap)
{
    if (!(overlap >= 0 && overlap <= 0.95)) throw std::invalid_argument("overlap must be from 0 to 0.95");
    return overlap;
}

} // namespace

Spectrogram::Spectrogram(double sampleRateHz, int transformSize, WindowFunction window, double overlap,
                         std::size_t cellBudget)
    : analyser_(sampleRateHz, transformSize, window), overlap_(checkedOverlap(overlap)),
      cellBudget_(cellBudget), history_(analyser_.binCount(), cellBudget)
{
}

void Spectrogram::setSampleRate(double hz)
{
    if (hz == analyser_.sampleRate()) return;
    analyser_.setSampleRate(hz);
    reset();
}

void Spectrogram::setTransformSize(int size)
{
    if (size == analyser_.transformSize()) return;
    analyser_.setTransformSize(size);
    history_ = SpectrogramHistory(analyser_.binCount(), cellBudget_);
    reset();
}

void Spectrogram::reset()
{
    analyser_.reset();
    history_.clear();
    samples_ = 0;
    gathered_.clear();
}

void Spectrogram::takeBlock(std::span<const std::uint8_t> block)
{
    if (frozen_) return;
    const std::size_t hop = static_cast<std::size_t>(timing().hop());
    while (!block.empty()) {
        const std::size_t piece = std::min(block.size(), hop - gathered_.size());
        gathered_.insert(gathered_.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(piece));
        block = block.subspan(piece);
        samples_ += piece;
        if (gathered_.size() < hop) break;
        analyser_.takeBlock(gathered_);
        gathered_.clear();
        history_.push(analyser_.power());
    }
}

} // namespace quavera::meter
