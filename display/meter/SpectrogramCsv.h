#pragma once
// The shown part of a spectrogram as CSV text: a line per frame and bin, oldest frame first,
// "time (s),frequency (Hz),level (dBFS)", after lines naming what was recorded and how.

#include "analysis/meter/Spectrogram.h"

#include <string>
#include <string_view>

namespace quavera::meter {

// The frames shown (each must be held) and the bins from lowHz to highHz, both ends included.
std::string spectrogramCsv(const Spectrogram& spectrogram, ShownFrames frames, double lowHz, double highHz,
                           std::string_view sourceDescription);

} // namespace quavera::meter
