#pragma once
// The spectrum file: a header line "nyquist,<axis value>" and, for slots 1 to 256 of the
// spectrum, "Frequency <slot>,,<number text>"; every line ends in CR LF, the last one too.

#include "analysis/AnalysisState.h"
#include "base/file/ReplaceFile.h"

#include <string>
#include <string_view>

namespace quavera {

// The bins below the Nyquist bin: the half of the spectrum the plot shows.
inline constexpr int kSpectrumFileSlots = kSpectrumPoints / 2;

// The file's bytes for the axis value shown under the plot's right end and the spectrum
// (slots 1 to 256 are written; slot i holds bin i - 1).
std::string SpectrumFileText(std::string_view nyquistCaption, const SpectrumArray& spectrum);

inline void WriteSpectrumFile(const std::string& path, std::string_view nyquistCaption,
                              const SpectrumArray& spectrum)
{
    ReplaceFile(path, SpectrumFileText(nyquistCaption, spectrum));
}

} // namespace quavera
