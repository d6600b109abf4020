#pragma once
// Where a measuring plot's grid lies within the plot, in pixels. The spectrum and the
// spectrogram share the margins left (the level or time labels and their unit), right (the
// room of the spectrogram's history bar) and above, so that their frequency axes line up one
// above the other when both are shown; below, each has what it puts there.

#include <algorithm>

namespace quavera::meter {

inline constexpr double kPlotLeftMargin = 64;
inline constexpr double kPlotRightMargin = 14;
inline constexpr double kPlotTopMargin = 10;

struct PlotGrid {
    double left;
    double top;
    double width;
    double height;
};

// The grid of a plot of width x height with bottomMargin below it; at least a pixel each way.
inline PlotGrid plotGrid(double width, double height, double bottomMargin)
{
    return {kPlotLeftMargin, kPlotTopMargin, std::max(1.0, width - kPlotLeftMargin - kPlotRightMargin),
            std::max(1.0, height - kPlotTopMargin - bottomMargin)};
}

} // namespace quavera::meter
