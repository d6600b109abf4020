#pragma once
// The measuring window's view as CSV text: a few lines naming the settings, each beginning
// with "#" (the comment mark of most tools that read CSV), a header, then one line per bin:
// frequency in Hz, the block's level, the average and the hold in dBFS. Lines end in CR LF,
// as the main window's spectrum file does; a point is the decimal mark. The source's
// description comes from the sound server: its control characters are written as spaces
// (OneLine), so that it stays on its line.

#include <string>
#include <string_view>
#include <vector>

#include "analysis/meter/SpectrumAnalyser.h"

namespace quavera::meter {

std::string meterCsv(const SpectrumAnalyser& analyser, std::string_view sourceDescription);

// What was recorded, for the float recording's CSV: a line "# format: 32-bit float, 2
// channels: Front Left, Front Right" after the rate, and for several channels the level,
// average and hold columns of each channel in turn, named by the channel.
struct CsvFormat {
    std::string samples;                    // "32-bit float"
    std::vector<std::string> channelNames;  // one for each of the analyser's channels
};
std::string meterCsv(const SpectrumAnalyser& analyser, std::string_view sourceDescription, const CsvFormat& format);

} // namespace quavera::meter
