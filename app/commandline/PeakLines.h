#pragma once
// The lines of `quavera --peaks`: for every recorded block, the seconds since the first
// block, the strongest peak's frequency between bins and its level in dBFS, separated by
// commas ("0.064,1000.02,-6.03"); a block of pure silence has no peak and leaves both empty,
// as do the blocks before the history first holds a whole transform.
//
// A rate is one of the main window's six: 2000 and 4000 Hz record at 8000 and take every
// 4th or 2nd sample after a low-pass filter (Decimator), so that a block is always 512
// samples of the chosen rate and a tone above its band is not read as one inside it (the
// main window's spectrum takes the samples as they are). The transform runs over the latest
// transformSize of them, through a Hann window, gathered and read by the measuring window's
// rules (MeterRules.h): with a transform of 2048 points or more, the reading changes every
// transformSize / 4 samples and the lines between repeat it, as the measuring window would
// show it.

#include "analysis/meter/Decimator.h"
#include "analysis/meter/MeterRules.h"
#include "analysis/meter/SpectrumAnalyser.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quavera {

// What a line says of the analyser's channel 0 as it stands: ",frequency,level", or ",,"
// without a valid peak. Worth reading again only after the analyser has taken samples.
std::string peakReading(const meter::SpectrumAnalyser& analyser);
// The line of a block that starts `seconds` after the first, with its reading and the line
// break.
std::string peakLine(double seconds, const std::string& reading);

class PeakLines {
public:
    static constexpr int kBlockSamples = 512;

    // rate: one of kSamplingRates; transformSize: one of kMeterTransformSizes.
    PeakLines(int rate, int transformSize);

    // What the device records: samples per second and bytes per block.
    int recordingRate() const { return recordingRate_; }
    int blockBytes() const { return kBlockSamples * stride_; }
    // The recording's buffer: the blocks from one reading to the next (four at 8192 points,
    // two at 4096, else one), whose lines come together as the last one's reading is in.
    // Nothing shown has to keep up with the blocks between.
    int bufferBytes() const { return blockBytes() * blocksPerReading_; }

    // One recorded block (8-bit unsigned mono at recordingRate(), up to blockBytes()) and
    // the bytes the recording has lost so far; returns its line with the line break. The
    // time counts every recorded and lost byte before the block.
    std::string lineOf(std::span<const std::uint8_t> block, std::uint64_t lostBytes);

    // A buffer of whole blocks (its last one may be short) and the bytes lost so far: the
    // lines of its blocks, up to the first whose end reaches `until` seconds.
    std::string linesOf(std::span<const std::uint8_t> buffer, std::uint64_t lostBytes,
                        std::optional<double> until = std::nullopt);

    // Seconds from the first block to the start of the next one.
    double nextBlockSeconds() const;

private:
    int recordingRate_;
    int stride_;
    int blocksPerReading_;
    meter::Decimator decimator_;
    meter::SpectrumAnalyser analyser_;
    meter::Gathering<std::uint8_t> gathering_;
    std::string reading_; // of the analyser's last transform
    bool first_ = true;
    std::uint64_t recordedBytes_ = 0; // since the first block
    std::uint64_t lostAtFirst_ = 0;
    std::uint64_t lost_ = 0;
};

} // namespace quavera
