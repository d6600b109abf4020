#pragma once
// The two plots, drawn onto a 256 x 160 canvas with the cursor line at CursorPos. Rows and
// columns come from reals by rounding to the nearest whole number, a tie going to the even
// neighbour.

#include "analysis/AnalysisState.h"
#include "analysis/Spectrum.h"
#include "platform/canvas/Canvas.h"

namespace quavera {

// The plot's size in pixels.
inline constexpr int kPlotWidth = 256;
inline constexpr int kPlotHeight = 160;

// The spectrum plot: slots 1..512 of values as one trace from the top-left corner, slot x at
// column x and row round(144 - values[x] * H / 16), then the cursor line. Width and height
// are the canvas's; the pen is used as found (black). Neither reads nor changes Busy.
void drawSpectrum(Canvas& canvas, const SpectrumArray& values);

// The waveform plot of one block (bytes 0, 8, ..., 2040), with its grid lines and the
// cursor line; Busy is set while it draws, and the pen is left black. A block shorter than
// 2041 bytes is read only up to its length; its missing points lie on the zero line.
void drawWaveform(Canvas& canvas, const std::uint8_t* data, std::int32_t size);

// The whole spectrum path of one block: Busy set, computeSpectrum, drawSpectrum(DataRe),
// Busy cleared.
void spectrumOfBlock(Canvas& canvas, const std::uint8_t* data, SampleWindow window);

} // namespace quavera
