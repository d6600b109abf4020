#pragma once
// The measuring view's axes, in the view's own units (pixels): frequency across on a linear
// or logarithmic scale, level in dB down from a top; grid ticks with their label texts; the
// traces reduced to the points worth drawing; the level under a crosshair. The window only
// paints what these give.

#include <span>
#include <string>
#include <vector>

namespace quavera::meter {

enum class FrequencyScale { Linear, Logarithmic };

// Where a logarithmic axis starts: the lowest frequency a listener hears.
inline constexpr double kLowestLogHz = 20;

struct FrequencyAxis {
    FrequencyScale scale = FrequencyScale::Linear;
    double lowHz = 0;     // at left; above 0 on a logarithmic axis
    double highHz = 1;    // at left + width
    double left = 0;
    double width = 1;

    // Linear: lowHz to highHz; logarithmic: kLowestLogHz (or less, when highHz is lower).
    static FrequencyAxis spanning(FrequencyScale scale, double nyquistHz, double left, double width);

    // Unclamped; on a logarithmic axis a frequency at or below 0 lies at minus infinity.
    double xOf(double hz) const;
    double frequencyAt(double x) const;

    bool operator==(const FrequencyAxis&) const = default;
};

struct LevelAxis {
    double topDb = 0;      // at top
    double rangeDb = 96;   // topDb - rangeDb at top + height
    double top = 0;
    double height = 1;

    double yOf(double db) const;         // unclamped
    double clampedYOf(double db) const;  // within top .. top + height
    double levelAt(double y) const;
};

// A grid line at value (Hz or dB) and its place on the axis; the label is empty for a line
// that carries none.
struct Tick {
    double value;
    double position;
    std::string label;
};

// No lines for an axis of no width or span (or from 0 on a logarithmic one).
// Lines in Hz: linear at 1, 2 or 5 times a power of ten, every one labelled, at least
// minSpacing apart; logarithmic at 1..9 times each decade, labelled at 1, 2 and 5 (or only at
// 1, or all) as room allows labels minSpacing apart, unless round steps as on a linear axis
// (minSpacing apart at its high end) label more lines: a span within a decade or two. Any
// span, however narrow or far from 0, gets its lines.
std::vector<Tick> frequencyTicks(const FrequencyAxis& axis, double minSpacing);
// Lines every 1, 2, 3, 6, 12, 24 or 48 dB from the top, the smallest step minSpacing apart.
std::vector<Tick> levelTicks(const LevelAxis& axis, double minSpacing);

// "0", "62.5", "500", "1k", "1.5k", "22.05k": a grid label, at most two decimals.
std::string frequencyLabel(double hz);
// The label of a line among lines stepHz apart, with the decimals that tell them apart: in
// kHz ("1.01k") for steps of 10 Hz and more, else in Hz ("1001", "1000.05").
std::string frequencyLabel(double hz, double stepHz);
// "0", "-12", "-6.5": whole dB without decimals.
std::string levelLabel(double db);

struct TracePoint {
    double x;
    double y;
};

// The polyline of a trace (powers as a SpectrumAnalyser gives them, bins binHz apart from
// 0 Hz): one point per bin while bins are wider than a pixel column, else the strongest bin of
// each column, so that no peak is lost to a narrow window. Levels in dB are clamped into the
// level axis; of the bins off the frequency axis only the nearest on each side is kept, so
// the line runs to the edges; DC is left out on a logarithmic axis (it lies at minus
// infinity). A layout is made once for a size and an axis, and then costs a comparison a bin
// and a logarithm a point for every trace.
class TraceLayout {
public:
    TraceLayout() = default;
    TraceLayout(std::size_t bins, double binHz, const FrequencyAxis& frequency);

    // Whether it was made for these; if not, make a new one.
    bool fits(std::size_t bins, double binHz, const FrequencyAxis& frequency) const
    {
        return bins == bins_ && binHz == binHz_ && frequency == frequency_;
    }
    // powers must hold the bins the layout was made for.
    std::vector<TracePoint> points(std::span<const double> powers, const LevelAxis& level) const;
    // The same, each point at the bin where placing (as many powers) is strongest in its
    // run: a trace drawn where others are (a difference where the two it compares are).
    std::vector<TracePoint> points(std::span<const double> powers, std::span<const double> placing,
                                   const LevelAxis& level) const;

private:
    struct Run {
        std::size_t first;
        std::size_t end;
    };
    std::size_t bins_ = 0;
    double binHz_ = 0;
    FrequencyAxis frequency_;
    std::vector<double> binX_;   // the x of every bin
    std::vector<Run> runs_;      // the bins of each point
};

// A layout made for one trace.
std::vector<TracePoint> tracePoints(std::span<const double> powers, double binHz,
                                    const FrequencyAxis& frequency, const LevelAxis& level);

// The level in dB a trace (powers) shows at a frequency, as the polyline is drawn: the
// strongest bin of the pixel column under it where that column holds bins, else linear in dB
// between the two bins around it along the axis; the nearest end outside the bins;
// kSilenceDb for no bins.
double levelAtFrequency(std::span<const double> powers, double binHz, double hz,
                        const FrequencyAxis& axis);
// The same for a trace placed by placing (as many powers, TraceLayout::points): in a pixel
// column that holds bins, its level at the bin where placing is strongest.
double levelAtFrequency(std::span<const double> powers, std::span<const double> placing, double binHz, double hz,
                        const FrequencyAxis& axis);

} // namespace quavera::meter
