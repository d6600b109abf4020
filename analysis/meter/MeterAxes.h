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

// Lines in Hz: linear at 1, 2 or 5 times a power of ten, every one labelled, at least
// minSpacing apart; logarithmic at 1..9 times each decade, labelled at 1, 2 and 5 (or only at
// 1, or all) as room allows labels minSpacing apart.
std::vector<Tick> frequencyTicks(const FrequencyAxis& axis, double minSpacing);
// Lines every 1, 2, 3, 6, 12, 24 or 48 dB from the top, the smallest step minSpacing apart.
std::vector<Tick> levelTicks(const LevelAxis& axis, double minSpacing);

// "0", "62.5", "500", "1k", "1.5k", "22.05k": a grid label, at most two decimals.
std::string frequencyLabel(double hz);
// "0", "-12", "-6.5": whole dB without decimals.
std::string levelLabel(double db);

struct TracePoint {
    double x;
    double y;
};

// The polyline of a trace (levels in dB, bins binHz apart from 0 Hz): one point per bin while
// bins are wider than a pixel column, else the highest bin of each column, so that no peak is
// lost to a narrow window. Levels are clamped into the level axis; bins off the frequency axis
// are left out except one on each side, so the line runs to the edges.
std::vector<TracePoint> tracePoints(std::span<const double> levelsDb, double binHz,
                                    const FrequencyAxis& frequency, const LevelAxis& level);

// The level a trace shows at a frequency: linear between the two bins around it along the
// axis, as the polyline is drawn; the nearest end outside the bins. kSilenceDb for no bins.
double levelAtFrequency(std::span<const double> levelsDb, double binHz, double hz,
                        const FrequencyAxis& axis);

} // namespace quavera::meter
