#include "app/commandline/PeakLines.h"

#include "analysis/Rates.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace quavera {

namespace {

const SamplingRate& rateOf(int hz)
{
    if (const SamplingRate* rate = samplingRateOf(hz))
        return *rate;
    throw std::invalid_argument("not a rate of the window: " + std::to_string(hz));
}

void append(std::string& line, double value, int decimals)
{
    // A full-scale float tone reads a hair under 0 dB: "0.00", not "-0.00".
    if (std::abs(value) < 0.5 * std::pow(10.0, -decimals))
        value = 0;
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, value,
                                   std::chars_format::fixed, decimals).ptr;
    line.append(digits, end);
}

} // namespace

PeakLines::PeakLines(int rate, int transformSize)
    : recordingRate_(rateOf(rate).recordedHz), stride_(rateOf(rate).sampleStep),
      blocksPerReading_(std::max(1, meter::gatheringFrames(transformSize, meter::AveragingMode::Off) / kBlockSamples)),
      decimator_(stride_),
      analyser_(rate, transformSize, meter::WindowFunction::Hann), reading_(peakReading(analyser_))
{
}

std::string PeakLines::lineOf(std::span<const std::uint8_t> block, std::uint64_t lostBytes)
{
    if (first_) {
        first_ = false;
        lostAtFirst_ = lostBytes;
    }
    lost_ = lostBytes;
    const double seconds =
        static_cast<double>(recordedBytes_ + (lostBytes - lostAtFirst_)) / recordingRate_;
    recordedBytes_ += block.size();

    // A short block (the driver's last before a stop) gives the samples it has.
    const auto recorded = block.first(
        std::min(block.size(), static_cast<std::size_t>(kBlockSamples) * static_cast<std::size_t>(stride_)));
    // At the rate it records, the filter would give back the very bytes it took.
    const bool analysed = stride_ == 1 ? gathering_.take(analyser_, recorded)
                                       : gathering_.take(analyser_, decimator_.take(recorded));
    // The reading changes only when the analyser takes what has gathered.
    if (analysed)
        reading_ = peakReading(analyser_);

    return peakLine(seconds, reading_);
}

std::string PeakLines::linesOf(std::span<const std::uint8_t> buffer, std::uint64_t lostBytes,
                               std::optional<double> until)
{
    std::string lines;
    const auto block = static_cast<std::size_t>(blockBytes());
    for (std::size_t at = 0; at < buffer.size() && !(until && nextBlockSeconds() >= *until); at += block)
        lines += lineOf(buffer.subspan(at, std::min(block, buffer.size() - at)), lostBytes);
    return lines;
}

std::string peakReading(const meter::SpectrumAnalyser& analyser)
{
    std::string reading = ",";
    // The reading the measuring window shows after the same blocks: none until it is valid.
    const auto peak = meter::validPeak(analyser);
    if (peak) {
        append(reading, peak->frequencyHz, 2);
        reading += ',';
        append(reading, peak->levelDb, 2);
    } else {
        reading += ',';
    }
    return reading;
}

std::string peakLine(double seconds, const std::string& reading)
{
    std::string line;
    append(line, seconds, 3);
    line += reading;
    line += '\n';
    return line;
}

double PeakLines::nextBlockSeconds() const
{
    return static_cast<double>(recordedBytes_ + (lost_ - lostAtFirst_)) / recordingRate_;
}

} // namespace quavera
