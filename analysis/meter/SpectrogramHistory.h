#pragma once
// The spectrogram's past: every analysis frame's levels, one byte a bin, in a ring that keeps
// the newest frames of a bounded number of cells (bins x frames), and where the view stands in
// it while the user looks back.
//
// A byte stands for a level in steps of kLevelStepDb down from kTopLevelDb: 255 is +6 dBFS
// (a full-scale constant or square wave reads +3), 1 is -184.5 dBFS, 0 anything lower (the
// levels an 8-bit or float input gives per bin lie far above that). A level is kept to the
// nearest step, so within 0.375 dB: a finer step than a colour map shows over any usual range.
//
// Memory: kHistoryCells bytes at most, taken a chunk of frames at a time as frames come, so
// a short recording costs little. At 75 % overlap a frame of N points has N/2 + 1 bins every
// N/4 samples, about two cells a sample whatever N: 10 minutes at 96000 Hz are 115.3 M cells,
// so the ring holds 10 minutes up to 96000 Hz (20 at 48000 Hz, 5 at 192000 Hz).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quavera::meter {

inline constexpr double kTopLevelDb = 6.0;
inline constexpr double kLevelStepDb = 0.75;
inline constexpr std::size_t kHistoryCells = 120'000'000;

// The byte of a power (1.0 = a full-scale sine) and the level in dBFS a byte stands for;
// byte 0 stands for kSilenceDb.
std::uint8_t levelCode(double power);
double codeDb(std::uint8_t code);

class SpectrogramHistory {
public:
    // Throws std::invalid_argument for fewer than 1 bin or a budget below one chunk of frames.
    explicit SpectrogramHistory(int bins, std::size_t cellBudget = kHistoryCells);

    int bins() const { return bins_; }
    // How many frames the ring keeps: the budget's whole chunks.
    std::uint64_t capacity() const { return capacity_; }

    // A frame's powers (bins() of them; more are cut, fewer leave the rest silent).
    void push(std::span<const double> powers);
    // Frames are numbered from 0, the first pushed since the last clear; the ring holds
    // oldest() .. end() - 1.
    std::uint64_t end() const { return end_; }
    std::uint64_t oldest() const { return end_ > capacity_ ? end_ - capacity_ : 0; }
    bool holds(std::uint64_t frame) const { return frame >= oldest() && frame < end_; }
    // A held frame's bytes; throws std::out_of_range for one not held.
    std::span<const std::uint8_t> frame(std::uint64_t index) const;

    // Bytes taken for frames so far.
    std::size_t bytesHeld() const;
    // Nothing held, every chunk given back.
    void clear();

private:
    std::size_t chunkFrames_;
    int bins_;
    std::uint64_t capacity_;
    std::uint64_t end_ = 0;
    std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
};

// Which frames a view of `rows` frames shows: [first, end). Following, the newest; looking
// back, the frames it was moved to, which stay put while new frames arrive, until the ring
// overwrites them (then the oldest held).
struct ShownFrames {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
};

class HistoryScroll {
public:
    bool following() const { return !pinnedEnd_; }
    void follow() { pinnedEnd_ = 0; }
    // Back (negative) or forward by frames; forward to the newest follows again.
    void scrollBy(std::int64_t frames, const SpectrogramHistory& history, int rows);
    ShownFrames shown(const SpectrogramHistory& history, int rows) const;

private:
    std::uint64_t pinnedEnd_ = 0; // the end shown while looking back; 0 while following
};

} // namespace quavera::meter
