#pragma once
// The measuring window's view as CSV text: a few lines naming the settings, each beginning
// with "#" (the comment mark of most tools that read CSV), a header, then one line per bin:
// frequency in Hz, the block's level, the average and the hold in dBFS. Lines end in CR LF,
// as the main window's spectrum file does; a point is the decimal mark.

#include <string>
#include <string_view>

#include "analysis/meter/SpectrumAnalyser.h"

namespace quavera::meter {

std::string meterCsv(const SpectrumAnalyser& analyser, std::string_view sourceDescription);

} // namespace quavera::meter
