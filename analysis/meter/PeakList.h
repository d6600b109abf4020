#pragma once
// The peaks of a spectrum that stand out: tones, not the ripple of the noise between them.
// A peak is a bin larger than the bins before it and at least as large as the bins after it,
// as many either side as the window's fit reads (fittedNeighbours: one, the flat-top
// window's two; so a flat top counts once), whose level stands kPeakProminenceDb or more
// above the median of the bins around it (kPeakNeighbourBins either side): the median is
// the level of the noise there, untouched by the few bins of a tone's own main lobe. In a
// single block of noise, under every window, no bin of 600000 tried stood 15 dB above its
// median (12 dB: one in 6000). Each is read between bins as the strongest peak is
// (strongestPeakBetween). DC and the Nyquist bin are left out: a constant is no tone, and
// neither has a neighbour on both sides to be read between bins with.

#include <cstddef>
#include <span>
#include <vector>

#include "analysis/meter/Readouts.h"
#include "analysis/meter/WindowFunction.h"

namespace quavera::meter {

inline constexpr double kPeakProminenceDb = 15;
inline constexpr std::size_t kPeakNeighbourBins = 24;

// The peaks whose largest bin lies from firstBin up to (not including) endBin, in the
// order of their bins; the bins outside still serve as neighbours.
std::vector<Peak> prominentPeaks(std::span<const double> powers, double binHz, WindowFunction window,
                                 std::size_t firstBin, std::size_t endBin);

// The count strongest peaks of the whole spectrum, the strongest first (of two alike, the
// lower); fewer when the spectrum holds fewer.
std::vector<Peak> strongestPeaks(std::span<const double> powers, double binHz, WindowFunction window,
                                 std::size_t count);

} // namespace quavera::meter
