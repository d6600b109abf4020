#pragma once
// The distortion figures of a whole recording, as `quavera --measure` takes them: every block
// goes in, a transform under the 7-term Blackman-Harris window follows each quarter of its
// length of new samples (75 % overlap), and the figures come from the mean of their powers.

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/meter/Distortion.h"
#include "analysis/meter/SpectrumAnalyser.h"

namespace quavera::meter {

inline constexpr WindowFunction kDistortionWindow = WindowFunction::BlackmanHarris7;

// The transform of a whole recording's figures at a rate: the smallest power of two whose
// bins are 3 Hz apart or closer (16384 points at 44100 and 48000 Hz, 65536 at 192000 Hz), so
// that a tone from about 40 Hz up keeps its lobe apart from its harmonics'; from 512 to
// kLargestTransform.
int measureTransformSize(double rateHz);

class ToneMeasurement {
public:
    // Throws std::invalid_argument as SpectrumAnalyser does for the rate and the size.
    ToneMeasurement(double rateHz, int transformSize);

    // 8-bit unsigned mono samples, any length.
    void take(std::span<const std::uint8_t> block);
    // 32-bit float frames of `channels` interleaved samples (a partial frame at the end is
    // left out), of which `channel` (from 0) is measured; throws std::invalid_argument for a
    // channel not among them. One measurement takes one kind of block.
    void takeFloats(std::span<const float> frames, int channels, int channel);

    double seconds() const { return static_cast<double>(samples_) / analyser_.sampleRate(); }
    // Transforms in the mean so far: none until the first transformSize samples are in.
    int transforms() const { return transforms_; }
    int transformSize() const { return analyser_.transformSize(); }

    // Frames of the recording that were lost (never arrived) since the measurement began,
    // as the capture counts them: the figures are marked kLimitLostAudio.
    void setLostFrames(std::uint64_t frames) { lost_ = frames; }

    // Not found while no transform is in.
    DistortionFigures figures(const DistortionSettings& settings) const;

private:
    template <typename Sample, typename Take>
    void takeInHops(std::span<const Sample> samples, Take take);

    SpectrumAnalyser analyser_;
    InputFormat format_ = InputFormat::Unsigned8;
    int hop_;
    int sinceTransform_ = 0;
    int transforms_ = 0;
    std::uint64_t samples_ = 0;
    std::uint64_t clipped_ = 0;
    std::uint64_t lost_ = 0;
    std::vector<double> sum_;
    std::vector<float> channel_;   // the measured channel of a float block
};

} // namespace quavera::meter
