#include "analysis/meter/SpectrogramHistory.h"

#include "analysis/meter/Readouts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace quavera::meter {

namespace {

// Frames a chunk: at 4097 bins about 2 MB, at 23 frames a second 11 s of them.
constexpr std::size_t kChunkFrames = 256;

// The byte by its definition: the level to the nearest step down from the top.
std::uint8_t codeOfLevel(double power)
{
    const double db = levelDb(power);
    const double steps = std::round((kTopLevelDb - db) / kLevelStepDb);
    if (!(steps < 255)) return 0;
    return static_cast<std::uint8_t>(255 - std::max(0.0, steps));
}

// The same bytes without a logarithm a bin (a frame has thousands): the byte rises by one at
// 255 powers, where the level crosses the middle between two steps, found once from
// codeOfLevel itself. A positive power's exponent and the top four bits of its mantissa (its
// bits from the 48th up) pick a sixteenth of its octave, 0.19 dB, less than a step: such a
// slice holds at most one of those powers, so a power's byte is its slice's first byte, plus
// one from the slice's rise on.
class LevelCodes {
public:
    LevelCodes()
    {
        for (int code = 1; code <= 255; ++code) rises_[code] = lowestWithCode(code);
        firstKey_ = keyOf(rises_[1]);
        const std::uint64_t lastKey = keyOf(rises_[255]);
        for (std::uint64_t key = firstKey_; key <= lastKey; ++key) {
            const double start = std::bit_cast<double>(key << kKeyShift);
            const double next = std::bit_cast<double>((key + 1) << kKeyShift);
            const std::uint8_t first = codeOfLevel(start);
            slices_.push_back({first < 255 && rises_[first + 1] < next ? rises_[first + 1]
                                                                       : std::numeric_limits<double>::infinity(),
                               first});
        }
    }

    std::uint8_t operator()(double power) const
    {
        if (!(power >= rises_[1])) return 0; // below the lowest byte's level, or not a number
        if (power >= rises_[255]) return 255;
        const Slice& slice = slices_[keyOf(power) - firstKey_];
        return static_cast<std::uint8_t>(slice.first + (power >= slice.rise ? 1 : 0));
    }

private:
    static constexpr int kKeyShift = 48;
    static std::uint64_t keyOf(double power) { return std::bit_cast<std::uint64_t>(power) >> kKeyShift; }

    // The least positive power whose byte is at least `code`: the bytes rise with the power,
    // and positive doubles are ordered as their bits are.
    static double lowestWithCode(int code)
    {
        std::uint64_t below = std::bit_cast<std::uint64_t>(1e-30); // byte 0
        std::uint64_t atOrAbove = std::bit_cast<std::uint64_t>(1e3); // byte 255
        while (atOrAbove - below > 1) {
            const std::uint64_t middle = below + (atOrAbove - below) / 2;
            (codeOfLevel(std::bit_cast<double>(middle)) >= code ? atOrAbove : below) = middle;
        }
        return std::bit_cast<double>(atOrAbove);
    }

    struct Slice {
        double rise;       // from this power on, one more than first
        std::uint8_t first; // the byte at the slice's start
    };
    std::array<double, 256> rises_{}; // rises_[c]: the least power of byte c
    std::uint64_t firstKey_ = 0;
    std::vector<Slice> slices_;
};

const LevelCodes& levelCodes()
{
    static const LevelCodes codes;
    return codes;
}

} // namespace

std::uint8_t levelCode(double power)
{
    return levelCodes()(power);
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
    const LevelCodes& codes = levelCodes();
    for (std::size_t k = 0; k < given; ++k) cells[k] = codes(powers[k]);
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
