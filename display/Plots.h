#pragma once
// The two plots, drawn onto the plot surface's canvas with the cursor line at cursorColumn.
// Rows and columns come from reals by rounding to the nearest whole number, a tie going to
// the even neighbour.

#include "analysis/AnalysisState.h"
#include "base/canvas/Canvas.h"

namespace quavera {

// The plot surface both plots draw on, in pixels.
inline constexpr int kPlotWidth = 256;
inline constexpr int kPlotHeight = 160;

// The spectrum plot: slots 1..512 of values as one trace from the top-left corner, slot x at
// column x and row round(144 - values[x] * H / 16), then the cursor line. Width and height
// are the canvas's; the pen is used as found (black).
void drawSpectrum(Canvas& canvas, const SpectrumArray& values, std::int32_t cursorColumn);

// The waveform plot of one block (bytes 0, 8, ..., 2040: one column per 8 bytes of a
// kTimeBlockBytes block), with its grid lines and the cursor line; the pen is left black. A
// block shorter than 2041 bytes is read only up to its length; its missing points lie on
// the zero line.
void drawWaveform(Canvas& canvas, const std::uint8_t* data, std::int32_t size, std::int32_t cursorColumn);

} // namespace quavera
