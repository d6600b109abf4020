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
    : recordingRate_(rateOf(rate).recordedHz), stride_(rateOf(rate).sampleStep), decimator_(stride_),
      analyser_(rate, transformSize, meter::WindowFunction::Hann)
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
    const std::vector<std::uint8_t> samples = decimator_.take(block.first(
        std::min(block.size(), static_cast<std::size_t>(kBlockSamples) * static_cast<std::size_t>(stride_))));
    gathering_.take(analyser_, samples);

    return peakLine(seconds, analyser_);
}

std::string peakLine(double seconds, const meter::SpectrumAnalyser& analyser)
{
    std::string line;
    append(line, seconds, 3);
    line += ',';
    // The reading the measuring window shows after the same blocks: none until it is valid.
    const auto peak = meter::validPeak(analyser);
    if (peak) {
        append(line, peak->frequencyHz, 2);
        line += ',';
        append(line, peak->levelDb, 2);
    } else {
        line += ',';
    }
    line += '\n';
    return line;
}

double PeakLines::nextBlockSeconds() const
{
    return static_cast<double>(recordedBytes_ + (lost_ - lostAtFirst_)) / recordingRate_;
}

} // namespace quavera
