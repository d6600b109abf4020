/*
 * Writes a range of a spectrogram's frames and bins as text: comment lines telling how it was
 * measured, a header, then the levels, frame by frame and bin by bin. The frequency limits are
 * turned into one half-open run of bins that serves each frame, and the stored byte codes become
 * dB through codeDb.
 */
#include "display/meter/SpectrogramCsv.h"

#include "display/meter/DecimalText.h"
#include "base/text/OneLine.h"
#include "analysis/meter/Readouts.h"

#include <algorithm>
#include <cmath>

namespace quavera::meter {

std::string spectrogramCsv(const Spectrogram& spectrogram, ShownFrames frames, double lowHz, double highHz,
                           std::string_view sourceDescription)
{
    constexpr std::string_view kEnd = "\r\n";
    const FrameTiming timing = spectrogram.timing();
    const SpectrogramHistory& history = spectrogram.history();
    const double binHz = spectrogram.binHz();
    std::string text;
    const auto line = [&](const std::string& content) {
        text += content;
        text += kEnd;
    };
    line("# Quavera Meter spectrogram");
    // OneLine keeps a line break in the description from starting a line without "#".
    line("# source: " + (sourceDescription.empty() ? std::string("default input") : OneLine(sourceDescription)));
    line("# rate: " + shortDecimal(timing.sampleRateHz, 3) + " Hz");
    line("# transform: " + std::to_string(timing.transformSize) + " points; " + shortDecimal(binHz, 3) +
         " Hz a bin; window " + std::string(windowName(spectrogram.window())));
    line("# frames: every " + std::to_string(timing.hop()) + " samples (" + shortDecimal(timing.overlap * 100, 1) +
         " % overlap), " + fixedDecimal(timing.framesPerSecond(), 3) + " a second; time = seconds since the "
         "first sample, at each frame's newest sample");
    line("# levels: dBFS in each bin to the nearest " + shortDecimal(kLevelStepDb, 2) + " dB; 0 dBFS = a full-scale sine; " +
         shortDecimal(kSilenceDb, 0) + " = below " + shortDecimal(codeDb(1), 2));
    line("Time (s),Frequency (Hz),Level (dBFS)");

    const std::size_t bins = static_cast<std::size_t>(history.bins());
    // The 1e-9 keeps a bin lying exactly on lowHz when the division comes out a hair above a whole
    // number.
    const double firstBin = std::max(0.0, std::ceil(lowHz / binHz - 1e-9));
    const std::size_t first = static_cast<std::size_t>(std::min<double>(firstBin, double(bins)));
    // One past the last bin, so highHz itself is included: with 10 Hz bins, 20 to 40 Hz gives
    // first 2 and end 5. Clamping to first leaves an empty run when the limits cross or lie beyond
    // the band.
    const std::size_t end =
        static_cast<std::size_t>(std::clamp(std::floor(highHz / binHz + 1e-9) + 1, double(first), double(bins)));
    for (std::uint64_t f = frames.first; f < frames.end; ++f) {
        const std::span<const std::uint8_t> codes = history.frame(f);
        const std::string time = fixedDecimal(timing.secondsOf(f), 4) + ",";
        for (std::size_t k = first; k < end; ++k) {
            text += time;
            text += fixedDecimal(static_cast<double>(k) * binHz, 3);
            text += ',';
            text += fixedDecimal(codeDb(codes[k]), 2);
            text += kEnd;
        }
    }
    return text;
}

} // namespace quavera::meter
