#pragma once
// The sizes of the analysis and the state it shares with the plots, the cursor and the main
// window. The state is plain data held in one place, the main window's; the functions of the
// core take what they read and write as arguments.

#include <array>
#include <cstdint>
#include <string>

namespace quavera {

// Analysis values are 64-bit doubles: wider than the 40 significant bits they must keep.
using Real = double;

// The transform's order: a spectrum takes 2^9 = 512 samples and has as many bins.
inline constexpr std::int32_t kFftOrder = 9;
inline constexpr std::int32_t kSpectrumPoints = std::int32_t{1} << kFftOrder;

// Slots 0..512; the transform and the spectrum use slots 1..512, slot 0 stays 0.
inline constexpr int kSpectrumSlots = kSpectrumPoints + 1;
using SpectrumArray = std::array<Real, kSpectrumSlots>;

// The block a waveform shows, and so the most that LastData keeps.
inline constexpr std::int32_t kTimeBlockBytes = 2048;

// What the spectrum computation leaves behind: the spectrum for the plot, the cursor and the
// export, and the transform's working values. Zero until the first spectrum.
struct SpectrumStorage {
    SpectrumArray DataRe{};   // slot k: the magnitude of bin k - 1
    SpectrumArray DataIm{};   // slot k: the imaginary part of bin k - 1 of the scaled transform
    std::int32_t FftSize = 0; // point count of the last transform
    Real FftScale = 0;        // factor the transform applies to every output value
};

// The whole analysis state of the main window, zero or empty at program start; the window's
// creation sets the recording defaults.
struct AnalysisState : SpectrumStorage {
    std::int32_t SampleStep = 0;   // byte stride of the samples the spectrum takes: 1, 2 or 4
    std::int32_t NyquistHz = 0;    // frequency at the right end of the spectrum plot
    std::int32_t SpanMs = 0;       // time at the right end of the waveform plot
    std::uint8_t Busy = 0;         // 1 while a block is analysed or plotted
    std::int32_t CursorPos = 0;    // pixel column of the cursor line
    std::array<std::uint8_t, kTimeBlockBytes> LastData{};   // the last block drawn in Time mode
    std::int32_t LastSize = 0;     // valid bytes in LastData
    std::string RunMode;           // "none", then "time" or "freq"
};

} // namespace quavera
