/*
 * Maps a spectrogram onto pixels. ColumnBins works out once, for a given axis and width, which run
 * of bins each column shows; paintRow then looks up the strongest code of each run for a frame and
 * colours it. timeAxisOf sets the vertical scale that timeTicks labels.
 */
#include "display/meter/SpectrogramPicture.h"

#include "display/meter/DecimalText.h"

#include <algorithm>
#include <cmath>

namespace quavera::meter {

ColumnBins::ColumnBins(std::size_t bins, double binHz, const FrequencyAxis& axis, int columns)
    : bins_(bins), binHz_(binHz), axis_(axis)
{
    runs_.resize(static_cast<std::size_t>(std::max(columns, 0)));
    // Empty runs make strongest() return 0, so such a picture is painted in the colour of code 0.
    if (bins == 0 || !(binHz > 0)) {
        for (Run& run : runs_) run = {0, 0};
        return;
    }
    const double lastBin = static_cast<double>(bins - 1);
    const auto binAt = [&](double hz) { return hz / binHz; };
    for (int x = 0; x < columns; ++x) {
        // The bins whose frequency lies in [left edge, right edge) of the column.
        const double low = binAt(axis.frequencyAt(x)), high = binAt(axis.frequencyAt(x + 1));
        // With 10 Hz bins, a column from 12 to 31 Hz spans 1.2 to 3.1 and gets bins 2 and 3. A bin
        // exactly on the right edge falls to the next column.
        const double first = std::ceil(std::max(low, 0.0));
        const double end = std::min(std::ceil(high), lastBin + 1);
        if (end > first) {
            runs_[static_cast<std::size_t>(x)] = {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end)};
        } else {
            const double middle = binAt(axis.frequencyAt(x + 0.5));
            // A middle that is not finite counts as bin 0, because converting it to an integer
            // would be undefined.
            const double nearest = std::clamp(std::round(std::isfinite(middle) ? middle : 0.0), 0.0, lastBin);
            runs_[static_cast<std::size_t>(x)] = {static_cast<std::uint32_t>(nearest), static_cast<std::uint32_t>(nearest) + 1};
        }
    }
}

std::uint8_t ColumnBins::strongest(std::span<const std::uint8_t> codes, int column) const
{
    const Run run = runs_[static_cast<std::size_t>(column)];
    std::uint8_t top = 0;
    for (std::uint32_t k = run.first; k < run.end && k < codes.size(); ++k) top = std::max(top, codes[k]);
    return top;
}

void ColumnBins::paintRow(std::span<const std::uint8_t> codes, const std::array<std::uint32_t, 256>& colours,
                          std::uint32_t* row) const
{
    for (std::size_t x = 0; x < runs_.size(); ++x) row[x] = colours[strongest(codes, static_cast<int>(x))];
}

TimeAxis timeAxisOf(const FrameTiming& timing, ShownFrames frames, double top, double height, double pixelRatio)
{
    const double newest = frames.end > 0 ? timing.secondsOf(frames.end - 1) : 0.0;
    // A hop is one device row: 400 samples at 8000 Hz are 0.05 s, so a pixelRatio of 2 gives 0.1 s
    // a pixel.
    return {newest, timing.hop() / timing.sampleRateHz * pixelRatio, top, height};
}

std::vector<Tick> timeTicks(const TimeAxis& axis, double minSpacing)
{
    if (!(axis.height > 0 && axis.secondsPerPixel > 0 && std::isfinite(axis.topSeconds))) return {};
    constexpr double kSteps[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 30, 60, 120, 300, 600};
    double step = kSteps[std::size(kSteps) - 1];
    // At 0.05 s a pixel and a spacing of 60, 2 s is 40 pixels and too close, so 5 s is taken. If
    // none is wide enough, 600 s stays.
    for (const double candidate : kSteps)
        if (candidate / axis.secondsPerPixel >= minSpacing) {
            step = candidate;
            break;
        }
    const double bottomSeconds = axis.secondsAt(axis.top + axis.height);
    std::vector<Tick> ticks;
    // Whole multiples counted as integers, so that 0.1 steps do not drift.
    for (long long i = static_cast<long long>(std::floor(axis.topSeconds / step + 1e-9));
         i * step >= bottomSeconds - 1e-9 * step; --i) {
        const double seconds = static_cast<double>(i) * step;
        ticks.push_back({seconds, axis.yOf(seconds), shortDecimal(seconds, 2)});
    }
    return ticks;
}

} // namespace quavera::meter
