#pragma once
// The measuring rules the measuring window and `quavera --peaks` both follow, so that the
// same blocks give the same readings in both:
// - Gathering: recorded samples gather until a quarter of the transform is new, and go into
//   the analyser together: each sample still enters four transforms, and a large transform
//   costs a quarter of what one a block would. Under a power average over N blocks, which
//   counts blocks, each block goes in as it came (a fragment of the float recording is a
//   block).
// - Validity: a reading is valid once the history holds a whole transform. Before that the
//   transform sees the silence the history starts with, which pulls the level down (by up
//   to 56 dB at 8192 points).

#include "analysis/meter/Readouts.h"
#include "analysis/meter/SpectrumAnalyser.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace quavera::meter {

// The transform sizes the measuring window offers and --peaks takes.
inline constexpr int kMeterTransformSizes[] = {512, 1024, 2048, 4096, 8192, 16384, 32768, 65536};
bool isMeterTransformSize(int size);
// The level ranges in dB that the spectrum's Range and the spectrogram's colour span offer;
// 96 dB, the third, is where both start.
inline constexpr int kMeterLevelRangesDb[] = {48, 72, 96, 120, 144, 160};
inline constexpr int kFirstLevelRange = 2;

// Frames gathered before they go into the analyser; 1: each block as it comes.
int gatheringFrames(int transformSize, AveragingMode averaging);

// Whether the analyser's powers are a reading yet: its history holds a whole transform.
bool readingValid(const SpectrumAnalyser& analyser);

// The strongest peak of the averaged powers (the last block's while averaging is off), or
// none until the reading is valid.
std::optional<Peak> validPeak(const SpectrumAnalyser& analyser);

// Recorded samples on their way into an analyser, by the gathering rule above: the main
// window's 8-bit blocks, or the float recording's frames.
template <typename Sample>
class Gathering {
    static_assert(std::is_same_v<Sample, std::uint8_t> || std::is_same_v<Sample, float>);

public:
    // One recorded block of whole frames; true when the analyser took what had gathered.
    bool take(SpectrumAnalyser& analyser, std::span<const Sample> block)
    {
        if (analyser.frozen())
            return false;
        gathered_.insert(gathered_.end(), block.begin(), block.end());
        const std::size_t frames =
            static_cast<std::size_t>(gatheringFrames(analyser.transformSize(), analyser.averaging().mode));
        if (gathered_.size() < frames * static_cast<std::size_t>(analyser.channelCount()))
            return false;
        return flush(analyser);
    }

    // What has gathered goes into the analyser now (before a change of its settings, at the
    // end of a recording); true when there was something.
    bool flush(SpectrumAnalyser& analyser)
    {
        if (gathered_.empty())
            return false;
        if constexpr (std::is_same_v<Sample, float>)
            analyser.takeFloatBlock(gathered_);
        else
            analyser.takeBlock(gathered_);
        gathered_.clear();
        return true;
    }

    // Drops what has gathered: a new recording, or the analyser reset.
    void clear() { gathered_.clear(); }

private:
    std::vector<Sample> gathered_;
};

} // namespace quavera::meter
