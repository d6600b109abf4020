#pragma once
// The analysis state shared by the spectrum computation, the plots, the cursor and the
// main window: plain data for the whole run, zero or empty at program start. The main
// window's creation sets the recording defaults.

#include <array>
#include <cstdint>
#include <string>

namespace quavera {

// Analysis values are 64-bit doubles: wider than the 40 significant bits they must keep.
using Real = double;

// Slots 0..512; the transform and the spectrum use slots 1..512, slot 0 stays 0.
inline constexpr int kSpectrumSlots = 513;
using SpectrumArray = std::array<Real, kSpectrumSlots>;

inline constexpr int kLastDataBytes = 2048;

inline SpectrumArray DataRe{};
inline SpectrumArray DataIm{};
inline std::int32_t FftSize = 0;
inline Real FftScale = 0;

inline std::int32_t SampleStep = 0;   // byte stride of the samples the spectrum takes: 1, 2 or 4
inline std::int32_t NyquistHz = 0;    // frequency at the right end of the spectrum plot
inline std::int32_t SpanMs = 0;       // time at the right end of the waveform plot
inline std::uint8_t Busy = 0;         // 1 while a block is analysed or plotted
inline std::int32_t CursorPos = 0;    // pixel column of the cursor line
inline std::array<std::uint8_t, kLastDataBytes> LastData{};
inline std::int32_t LastSize = 0;     // valid bytes in LastData
inline std::string RunMode;           // "none", then "time" or "freq"

} // namespace quavera
