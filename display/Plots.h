#pragma once
// The two plots, drawn onto a 256 x 160 canvas with the cursor line at CursorPos.

#include "analysis/AnalysisState.h"
#include "analysis/Spectrum.h"
#include "platform/canvas/Canvas.h"

namespace quavera {

// The spectrum plot: slots 1..512 of values as one trace, then the cursor line.
// Neither reads nor changes Busy.
void drawSpectrum(Canvas& canvas, const SpectrumArray& values);

// The waveform plot of one block (bytes 0, 8, ..., 2040), with its grid lines and the
// cursor line; Busy is set while it draws. A block shorter than 2041 bytes is read only
// up to its length; its missing points lie on the zero line.
void drawWaveform(Canvas& canvas, const std::uint8_t* data, std::int32_t size);

// The whole spectrum path of one block: Busy set, computeSpectrum, drawSpectrum(DataRe),
// Busy cleared.
void spectrumOfBlock(Canvas& canvas, const std::uint8_t* data, SampleWindow window);

} // namespace quavera
