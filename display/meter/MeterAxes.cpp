#include "display/meter/MeterAxes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "display/meter/DecimalText.h"
#include "analysis/meter/Readouts.h"

namespace quavera::meter {

namespace {

// Grid values are multiples of their step; a little slack keeps the last one whose sum lands
// a rounding error past the end.
constexpr double kSlack = 1e-9;

// An axis something can be laid out on: a positive width, a finite span upwards, and on a
// logarithmic axis a start above 0. Anything else (a window shrunk to nothing) lays out nothing.
bool laysOut(const FrequencyAxis& axis)
{
    return axis.width > 0 && std::isfinite(axis.width) && std::isfinite(axis.lowHz) &&
           std::isfinite(axis.highHz) && axis.highHz > axis.lowHz &&
           (axis.scale == FrequencyScale::Linear || axis.lowHz > 0);
}

// The first bin (of bins, binHz apart from 0 Hz, none below lowest) at or past a pixel
// column's left edge x: the bins of column c are those from c up to the first of c + 1.
std::size_t firstBinFrom(const FrequencyAxis& axis, double x, double binHz, std::size_t lowest, std::size_t bins)
{
    const double place = std::ceil(axis.frequencyAt(x) / binHz);
    return static_cast<std::size_t>(std::clamp(place, static_cast<double>(lowest), static_cast<double>(bins)));
}

} // namespace

FrequencyAxis FrequencyAxis::spanning(FrequencyScale scale, double nyquistHz, double left, double width)
{
    const double low = scale == FrequencyScale::Linear ? 0.0 : std::min(kLowestLogHz, nyquistHz / 10);
    return {scale, low, nyquistHz, left, width};
}

double FrequencyAxis::xOf(double hz) const
{
    if (scale == FrequencyScale::Linear) return left + (hz - lowHz) / (highHz - lowHz) * width;
    if (!(hz > 0)) return -std::numeric_limits<double>::infinity();
    return left + std::log(hz / lowHz) / std::log(highHz / lowHz) * width;
}

double FrequencyAxis::frequencyAt(double x) const
{
    const double fraction = (x - left) / width;
    if (scale == FrequencyScale::Linear) return lowHz + fraction * (highHz - lowHz);
    return lowHz * std::pow(highHz / lowHz, fraction);
}

double LevelAxis::yOf(double db) const
{
    return top + (topDb - db) / rangeDb * height;
}

double LevelAxis::clampedYOf(double db) const
{
    return std::clamp(yOf(db), top, top + height);
}

double LevelAxis::levelAt(double y) const
{
    return topDb - (y - top) / height * rangeDb;
}

std::vector<Tick> frequencyTicks(const FrequencyAxis& axis, double minSpacing)
{
    std::vector<Tick> ticks;
    if (!laysOut(axis) || !(minSpacing > 0)) return ticks;
    // Lines at a round step, every one labelled; the step is the one that keeps lines
    // minSpacing apart where they are closest (on a logarithmic axis, at its high end).
    const auto stepped = [&] {
        std::vector<Tick> lines;
        const double pixelsPerHz = axis.scale == FrequencyScale::Linear
                                       ? axis.width / (axis.highHz - axis.lowHz)
                                       : axis.width / (axis.highHz * std::log(axis.highHz / axis.lowHz));
        double step = std::pow(10, std::floor(std::log10(minSpacing / pixelsPerHz)));
        for (int factor = 0; step * pixelsPerHz < minSpacing * (1 - kSlack); ++factor)
            step *= factor % 3 == 1 ? 2.5 : 2;   // 1, 2, 5, 10, 20, 50, ...
        const double first = std::ceil(axis.lowHz / step - kSlack);
        // The last line's place is checked against the span's end, not its sum: a narrow span
        // far from 0 would otherwise lose it to rounding.
        for (double i = first; i * step <= axis.highHz + step * kSlack; ++i) {
            const double hz = i * step;
            lines.push_back({hz, axis.xOf(hz), frequencyLabel(hz, step)});
        }
        return lines;
    };
    if (axis.scale == FrequencyScale::Linear) return stepped();
    for (double decade = std::pow(10, std::floor(std::log10(axis.lowHz) + kSlack));
         decade <= axis.highHz * (1 + kSlack); decade *= 10)
        for (int m = 1; m <= 9; ++m) {
            const double hz = decade * m;
            if (hz >= axis.lowHz * (1 - kSlack) && hz <= axis.highHz * (1 + kSlack))
                ticks.push_back({hz, axis.xOf(hz), {}});
        }
    // The richest set of labelled multiples whose labels keep minSpacing apart.
    const auto mantissa = [](double hz) { return static_cast<int>(std::lround(hz / std::pow(10, std::floor(std::log10(hz) + kSlack)))); };
    const std::vector<std::vector<int>> labelSets = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 5}, {1}};
    for (const std::vector<int>& set : labelSets) {
        double previous = -std::numeric_limits<double>::infinity();
        bool roomy = true;
        for (const Tick& tick : ticks) {
            if (std::find(set.begin(), set.end(), mantissa(tick.value)) == set.end()) continue;
            roomy = roomy && tick.position - previous >= minSpacing;
            previous = tick.position;
        }
        if (roomy || set.size() == 1) {
            for (Tick& tick : ticks)
                if (std::find(set.begin(), set.end(), mantissa(tick.value)) != set.end())
                    tick.label = frequencyLabel(tick.value);
            break;
        }
    }
    // A span within a decade or two is nearly straight: where round steps label more lines
    // than the decades do (1000 to 1500 Hz holds one decade line), they rule it.
    std::vector<Tick> steps = stepped();
    const auto labelled = [](const std::vector<Tick>& lines) {
        return std::count_if(lines.begin(), lines.end(), [](const Tick& tick) { return !tick.label.empty(); });
    };
    return labelled(steps) > labelled(ticks) ? steps : ticks;
}

std::vector<Tick> levelTicks(const LevelAxis& axis, double minSpacing)
{
    if (!(axis.height > 0 && axis.rangeDb > 0 && std::isfinite(axis.topDb) && std::isfinite(axis.rangeDb)))
        return {};
    const double pixelsPerDb = axis.height / axis.rangeDb;
    double step = 48;
    for (const double candidate : {1.0, 2.0, 3.0, 6.0, 12.0, 24.0, 48.0})
        if (candidate * pixelsPerDb >= minSpacing * (1 - kSlack)) {
            step = candidate;
            break;
        }
    std::vector<Tick> ticks;
    const double bottom = axis.topDb - axis.rangeDb;
    for (double i = std::floor(axis.topDb / step + kSlack); i * step >= bottom - kSlack * axis.rangeDb; --i) {
        const double db = i * step;
        ticks.push_back({db, axis.yOf(db), levelLabel(db)});
    }
    return ticks;
}

std::string frequencyLabel(double hz)
{
    return frequencyLabel(hz, 10);
}

std::string frequencyLabel(double hz, double stepHz)
{
    // The decimals that tell values a step apart: a step of 0.05 needs two, of 1 none.
    const auto decimalsFor = [](double step) {
        return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - kSlack)), 0, 6);
    };
    const double step = stepHz > 0 && std::isfinite(stepHz) ? stepHz : 10;
    // In kHz while the step is coarse enough to read there ("1.01k"); below, in Hz ("1001").
    if (std::abs(hz) >= 1000 && step >= 10) return shortDecimal(hz / 1000, std::min(2, decimalsFor(step / 1000))) + "k";
    return shortDecimal(hz, std::max(decimalsFor(step), step >= 10 ? 2 : 0));
}

std::string levelLabel(double db)
{
    return shortDecimal(db, 1);
}

TraceLayout::TraceLayout(std::size_t bins, double binHz, const FrequencyAxis& frequency)
    : bins_(bins), binHz_(binHz), frequency_(frequency)
{
    if (bins == 0 || !(binHz > 0) || !laysOut(frequency)) return;
    binX_.resize(bins);
    for (std::size_t k = 0; k < bins; ++k) binX_[k] = frequency.xOf(static_cast<double>(k) * binHz);
    const std::size_t lowest = frequency.scale == FrequencyScale::Logarithmic ? 1 : 0;
    const auto binFrom = [&](double x) { return firstBinFrom(frequency, x, binHz, lowest, bins); };
    const double firstColumn = std::floor(frequency.left);
    const double lastColumn = std::floor(frequency.left + frequency.width);
    std::size_t k = binFrom(firstColumn);
    if (k > lowest) runs_.push_back({k - 1, k});
    for (double column = firstColumn; column <= lastColumn && k < bins; ++column) {
        const std::size_t end = std::max(k, binFrom(column + 1));
        if (end == k) continue;
        runs_.push_back({k, end});
        k = end;
    }
    if (k < bins) runs_.push_back({k, k + 1});
}

std::vector<TracePoint> TraceLayout::points(std::span<const double> powers, const LevelAxis& level) const
{
    return points(powers, powers, level);
}

std::vector<TracePoint> TraceLayout::points(std::span<const double> powers, std::span<const double> placing,
                                            const LevelAxis& level) const
{
    std::vector<TracePoint> points;
    if (powers.size() != bins_ || placing.size() != bins_) return points;
    points.reserve(runs_.size());
    for (const Run& run : runs_) {
        const auto strongest = static_cast<std::size_t>(
            std::max_element(placing.begin() + static_cast<std::ptrdiff_t>(run.first),
                             placing.begin() + static_cast<std::ptrdiff_t>(run.end)) - placing.begin());
        points.push_back({binX_[strongest], level.clampedYOf(levelDb(powers[strongest]))});
    }
    return points;
}

std::vector<TracePoint> tracePoints(std::span<const double> powers, double binHz,
                                    const FrequencyAxis& frequency, const LevelAxis& level)
{
    return TraceLayout(powers.size(), binHz, frequency).points(powers, level);
}

double levelAtFrequency(std::span<const double> powers, double binHz, double hz,
                        const FrequencyAxis& axis)
{
    return levelAtFrequency(powers, powers, binHz, hz, axis);
}

double levelAtFrequency(std::span<const double> powers, std::span<const double> placing, double binHz, double hz,
                        const FrequencyAxis& axis)
{
    if (powers.empty() || placing.size() != powers.size()) return kSilenceDb;
    // Where the pixel column under hz holds bins, the trace shows the strongest of them, and a
    // narrow peak lies between the bins around hz itself.
    const double x = axis.xOf(hz);
    if (laysOut(axis) && std::isfinite(x) && binHz > 0) {
        const std::size_t lowest = axis.scale == FrequencyScale::Logarithmic ? 1 : 0;
        const std::size_t first = firstBinFrom(axis, std::floor(x), binHz, lowest, powers.size());
        const std::size_t end = firstBinFrom(axis, std::floor(x) + 1, binHz, lowest, powers.size());
        if (first < end)
            return levelDb(powers[static_cast<std::size_t>(
                std::max_element(placing.begin() + static_cast<std::ptrdiff_t>(first),
                                 placing.begin() + static_cast<std::ptrdiff_t>(end)) - placing.begin())]);
    }
    const double last = static_cast<double>(powers.size() - 1);
    const double place = hz / binHz;
    if (!(place > 0)) return levelDb(powers.front());
    if (place >= last) return levelDb(powers.back());
    const auto k = static_cast<std::size_t>(place);
    // On a logarithmic axis the line between two bins is straight in log f; from DC (at minus
    // infinity there) it is taken as straight in f.
    const double t = axis.scale == FrequencyScale::Logarithmic && k > 0
                         ? std::log(place / static_cast<double>(k)) / std::log(static_cast<double>(k + 1) / static_cast<double>(k))
                         : place - static_cast<double>(k);
    const double from = levelDb(powers[k]);
    return from + t * (levelDb(powers[k + 1]) - from);
}

} // namespace quavera::meter
