#include "analysis/meter/SpectrogramHistory.h"

#include "analysis/meter/Readouts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace quavera::meter {

namespace {

// Frames a chunk: at 4097 bins about 2 MB, at 23 frames a second 11 s of them.
constexpr std::size_t kChunkFrames = 256;

} // namespace

std::uint8_t levelCode(double power)
{
    const double db = levelDb(power);
    const double steps = std::round((kTopLevelDb - db) / kLevelStepDb);
    if (!(steps < 255)) return 0;
    return static_cast<std::uint8_t>(255 - std::max(0.0, steps));
}

double codeDb(std::uint8_t code)
{
    if (code == 0) return kSilenceDb;
    return kTopLevelDb - (255 - code) * kLevelStepDb;
}

SpectrogramHistory::SpectrogramHistory(int bins, std::size_t cellBudget)
    : chunkFrames_(kChunkFrames), bins_(bins)
{
    if (bins < 1) throw std::invalid_argument("a spectrogram needs at least one bin");
    const std::size_t chunks = cellBudget / (chunkFrames_ * static_cast<std::size_t>(bins));
    if (chunks < 1) throw std::invalid_argument("history budget below one chunk of frames");
    capacity_ = chunks * chunkFrames_;
    chunks_.resize(chunks);
}

void SpectrogramHistory::push(std::span<const double> powers)
{
    const std::uint64_t slot = end_ % capacity_;
    std::unique_ptr<std::uint8_t[]>& chunk = chunks_[slot / chunkFrames_];
    if (!chunk) chunk = std::make_unique<std::uint8_t[]>(chunkFrames_ * static_cast<std::size_t>(bins_));
    std::uint8_t* cells = chunk.get() + (slot % chunkFrames_) * static_cast<std::size_t>(bins_);
    const std::size_t given = std::min<std::size_t>(powers.size(), static_cast<std::size_t>(bins_));
    for (std::size_t k = 0; k < given; ++k) cells[k] = levelCode(powers[k]);
    std::memset(cells + given, 0, static_cast<std::size_t>(bins_) - given);
    ++end_;
}

std::span<const std::uint8_t> SpectrogramHistory::frame(std::uint64_t index) const
{
    if (!holds(index)) throw std::out_of_range("spectrogram frame not held");
    const std::uint64_t slot = index % capacity_;
    return {chunks_[slot / chunkFrames_].get() + (slot % chunkFrames_) * static_cast<std::size_t>(bins_),
            static_cast<std::size_t>(bins_)};
}

std::size_t SpectrogramHistory::bytesHeld() const
{
    std::size_t bytes = 0;
    for (const auto& chunk : chunks_)
        if (chunk) bytes += chunkFrames_ * static_cast<std::size_t>(bins_);
    return bytes;
}

void SpectrogramHistory::clear()
{
    end_ = 0;
    for (auto& chunk : chunks_) chunk.reset();
}

void HistoryScroll::scrollBy(std::int64_t frames, const SpectrogramHistory& history, int rows)
{
    const ShownFrames now = shown(history, rows);
    const std::int64_t wanted = static_cast<std::int64_t>(now.end) + frames;
    // Never before the oldest frame's view, nor closer to the start than a view's rows.
    const std::uint64_t lowest = std::min<std::uint64_t>(history.end(), history.oldest() + std::max(rows, 1));
    if (wanted >= static_cast<std::int64_t>(history.end()))
        pinnedEnd_ = 0;
    else
        pinnedEnd_ = std::max<std::uint64_t>(lowest, static_cast<std::uint64_t>(std::max<std::int64_t>(wanted, 0)));
    if (pinnedEnd_ >= history.end()) pinnedEnd_ = 0;
}

ShownFrames HistoryScroll::shown(const SpectrogramHistory& history, int rows) const
{
    const std::uint64_t count = static_cast<std::uint64_t>(std::max(rows, 0));
    std::uint64_t end = history.end();
    if (pinnedEnd_) end = std::min(end, std::max(pinnedEnd_, std::min(history.end(), history.oldest() + count)));
    const std::uint64_t first = std::max(history.oldest(), end > count ? end - count : 0);
    return {first, end};
}

} // namespace quavera::meter
