#pragma once
// Distortion and noise figures of one tone, from the power spectrum of a windowed transform:
// THD, THD+N, SINAD, SNR, SFDR, ENOB and the table of harmonics, each with the limits that
// stand in its way. The method, and why, is in docs/distortion.md.
//
// A component's power is the sum of its main lobe's bin powers divided by the window's noise
// bandwidth, so it does not depend on where the tone falls between bins; noise is the rest of
// the band, likewise divided by it, with the noise under the components' lobes estimated from
// the bins beside them.

#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

namespace quavera::meter {

enum class Weighting { Z, A };

// "A", "Z": the names the command line and the texts use.
std::string_view weightingName(Weighting weighting);

// The IEC 61672-1 A-weighting as a gain on power: R_A(f)^2 with its +2.00 dB, 1.0 at 1 kHz.
double aWeightingPowerGain(double hz);

enum class InputFormat { Unsigned8, Float32 };

// What limits a figure, as bits of Figure::limits.
enum FigureLimit : unsigned {
    // The input's own resolution accounts for a tenth or more of the figure's power: 8-bit
    // samples (about -50 dB for a full-scale tone) or, with float, the instrument's floor
    // (about -146 dB under the tone).
    kLimitInputFloor = 1u << 0,
    kLimitClipping = 1u << 1,        // samples at or beyond full scale were measured
    kLimitBandPastNyquist = 1u << 2, // the band asked for reaches past half the rate: cut there
    kLimitFewPeriods = 1u << 3,      // too few periods: the tone's lobe meets its neighbours'
    // Audio was lost within the recording measured (the gap joins sound that never met): the
    // figures may not hold.
    kLimitLostAudio = 1u << 4,
};

// The spectrum to measure: bins 0 .. N/2 of a transform N points long, powers in units of a
// full-scale sine's power (a full-scale sine on a bin reads 1.0 there), as SpectrumAnalyser
// gives them.
struct ToneSpectrum {
    std::span<const double> power;
    double binHz = 0;
    double noiseBandwidthBins = 1;  // the window's, N sum(w^2) / sum(w)^2
    int mainLobeHalfWidthBins = 1;
    InputFormat format = InputFormat::Float32;
    std::uint64_t clippedSamples = 0;  // in the samples the spectrum was made from
    std::uint64_t lostFrames = 0;      // lost within the recording it was made from
};

struct DistortionSettings {
    double fundamentalHz = 0;  // the tone to measure; 0 for the strongest in the band
    double bandLowHz = 20;
    double bandHighHz = 20000;  // cut at half the rate when it reaches past it
    Weighting weighting = Weighting::Z;  // on the noise and distortion of THD+N, SINAD, SNR, ENOB
};

// The harmonics counted: 2 to this, as far as the band reaches.
inline constexpr int kHighestHarmonic = 10;

struct Figure {
    double value = std::numeric_limits<double>::quiet_NaN();
    unsigned limits = 0;  // FigureLimit bits
};

struct Harmonic {
    int order;
    double frequencyHz;  // order times the fundamental's frequency, where it was measured
    double levelDbfs;
    double levelDbc;     // against the fundamental
    // Its lobe holds no more than twice the noise beside it: the levels are the noise's there,
    // a ceiling, and THD leaves it out.
    bool underNoise;
};

struct DistortionFigures {
    bool found = false;  // false: no tone (silence, or none near the frequency named)
    double bandLowHz = 0;
    double bandHighHz = 0;  // the band measured, cut at half the rate
    Weighting weighting = Weighting::Z;
    InputFormat format = InputFormat::Float32;  // of the spectrum measured
    double fundamentalHz = 0;  // the centroid of the fundamental's lobe
    Figure fundamentalDbfs;
    Figure thdDb;    // 20 log10 of sqrt(sum of the harmonics' powers) / the fundamental's amplitude
    Figure thdnDb;   // the same with everything in the band but the fundamental
    Figure sinadDb;  // -THD+N
    Figure snrDb;    // the fundamental against the noise without the harmonics
    Figure sfdrDb;   // the fundamental against the strongest other component in the band
    Figure enobBits; // (SINAD - 1.76) / 6.02
    std::vector<Harmonic> harmonics;
};

// 100 * 10^(db / 20): a ratio in dB as a percentage of the fundamental's amplitude.
double percentOfDb(double db);

// Throws std::invalid_argument for settings that name no band (low below 0, high not above
// low) or a negative fundamental.
DistortionFigures measureDistortion(const ToneSpectrum& spectrum, const DistortionSettings& settings);

} // namespace quavera::meter
