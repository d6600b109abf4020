#pragma once
// The spectrogram's picture in pixels: frequency across, on the spectrum view's axis (linear
// or logarithmic), time down, the newest frame in the top row and one row a frame; which bins
// each pixel column shows; the time axis and its ticks.

#include "display/meter/MeterAxes.h"
#include "analysis/meter/Spectrogram.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quavera::meter {

// The bins each pixel column of a picture shows: those whose frequency falls in the column
// where it holds any (their strongest, so that no narrow line is lost), else the bin nearest
// the column's middle. The axis is in the picture's pixels (left 0, width = columns).
class ColumnBins {
public:
    ColumnBins() = default;
    ColumnBins(std::size_t bins, double binHz, const FrequencyAxis& axis, int columns);

    bool fits(std::size_t bins, double binHz, const FrequencyAxis& axis, int columns) const
    {
        return bins == bins_ && binHz == binHz_ && axis == axis_ && static_cast<std::size_t>(columns) == runs_.size();
    }
    int columns() const { return static_cast<int>(runs_.size()); }

    // The byte a column shows of a frame's bytes (bins() of them).
    std::uint8_t strongest(std::span<const std::uint8_t> codes, int column) const;
    // A frame's row of pixels: each column's strongest byte's colour.
    void paintRow(std::span<const std::uint8_t> codes, const std::array<std::uint32_t, 256>& colours,
                  std::uint32_t* row) const;

private:
    struct Run {
        std::uint32_t first;
        std::uint32_t end;
    };
    std::size_t bins_ = 0;
    double binHz_ = 0;
    FrequencyAxis axis_;
    std::vector<Run> runs_;
};

// Time down the picture: topSeconds at y = top, secondsPerPixel more in the past each pixel down.
struct TimeAxis {
    double topSeconds = 0;
    double secondsPerPixel = 1;
    double top = 0;
    double height = 1;

    double yOf(double seconds) const { return top + (topSeconds - seconds) / secondsPerPixel; }
    double secondsAt(double y) const { return topSeconds - (y - top) * secondsPerPixel; }
};

// The time axis of a picture showing `frames` from y = top down, one row of device pixels a
// frame (pixelRatio device pixels a pixel): the newest frame's time at the top, a frame's hop
// a row further down, so that the picture moves framesPerSecond / pixelRatio pixels a second.
TimeAxis timeAxisOf(const FrameTiming& timing, ShownFrames frames, double top, double height, double pixelRatio);

// Lines at whole multiples of 0.01, 0.02, 0.05, 0.1 ... 10, 20, 30, 60, 120, 300 or 600 s, the
// smallest step at least minSpacing apart, within the axis; labelled in seconds ("12.5").
std::vector<Tick> timeTicks(const TimeAxis& axis, double minSpacing);

} // namespace quavera::meter
