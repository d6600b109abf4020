#pragma once
// A tone between two bins, read from the shape the window gives it: the transform of a
// cosine-sum window is known exactly at any offset, so the bins of a tone's main lobe tell
// where between bins the tone lies and how much of its level the window took there.

#include <span>

#include "analysis/meter/WindowFunction.h"

namespace quavera::meter {

// The magnitude of the window's transform offsetBins away from its centre, for a transform
// of size points, divided by its value at the centre: 1 at 0, 0 at the nulls (Hann's at +-2,
// +-3 ...), the scalloping loss at +-0.5 (Hann 0.8488, -1.42 dB).
double windowResponse(WindowFunction window, int size, double offsetBins);

// How many bins either side of the largest the fit reads: 1, the flat-top window 2.
int fittedNeighbours(WindowFunction window);

struct PeakFit {
    double offsetBins;  // the tone's distance from the largest bin, -0.5 .. 0.5
    double response;    // windowResponse there: the share of the tone's amplitude the largest bin holds
};

// Where the tone lies whose main lobe best matches magnitudes (not powers): the largest bin
// in the middle, fittedNeighbours(window) either side. Least squares on the magnitudes, whose
// noise is alike in every bin, so the weak bins at the lobe's edge count little. Exact for a
// lone tone; where the largest bin lies on another peak's flank the offset stays within half
// a bin.
PeakFit fitPeak(WindowFunction window, int size, std::span<const double> magnitudes);

} // namespace quavera::meter
