#pragma once
// The window functions of the measuring view: sums of cosines, periodic (DFT-even) over the
// transform's length, as spectrum analysis wants them.

#include <span>
#include <string_view>
#include <vector>

namespace quavera::meter {

enum class WindowFunction { Hann, Hamming, BlackmanHarris, FlatTop, BlackmanHarris7 };

inline constexpr WindowFunction kWindowFunctions[] = {
    WindowFunction::Hann, WindowFunction::Hamming, WindowFunction::BlackmanHarris,
    WindowFunction::FlatTop, WindowFunction::BlackmanHarris7};

// "Hann", "Hamming", "Blackman-Harris", "Flat-top", "Blackman-Harris 7-term": the names the
// view and the CSV header use.
std::string_view windowName(WindowFunction window);

// The cosine coefficients a0, a1, ... of w(n) = a0 - a1 cos(2 pi n/N) + a2 cos(4 pi n/N) - ...
std::span<const double> windowCoefficients(WindowFunction window);

// Half the width of the main lobe in bins: a window of K cosine terms has its first zeros
// K bins either side of a tone, so a tone's power lies within that many bins of it.
int mainLobeHalfWidthBins(WindowFunction window);

// w(0) .. w(size - 1) of the periodic window.
std::vector<double> windowWeights(WindowFunction window, int size);

// What the window does to a sine and to noise, from its weights:
// coherent gain sum(w)/N (a sine's bin is scaled by it) and the equivalent noise bandwidth
// N sum(w^2)/sum(w)^2 in bins (a noise floor per bin rises by 10 log10 of it).
struct WindowFigures {
    double coherentGain;
    double noiseBandwidthBins;
};
WindowFigures windowFigures(std::span<const double> weights);

} // namespace quavera::meter
