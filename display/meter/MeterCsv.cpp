#include "display/meter/MeterCsv.h"

#include "display/meter/DecimalText.h"
#include "analysis/meter/Readouts.h"

namespace quavera::meter {

namespace {

std::string averagingText(const Averaging& averaging)
{
    switch (averaging.mode) {
    case AveragingMode::Off: return "off";
    case AveragingMode::Exponential:
        return "exponential; time constant " + shortDecimal(averaging.timeConstantSeconds, 3) + " s";
    case AveragingMode::Blocks:
        return "power mean of the last " + std::to_string(averaging.blocks) +
               (averaging.blocks == 1 ? " block" : " blocks");
    }
    return "off";
}

} // namespace

std::string meterCsv(const SpectrumAnalyser& analyser, std::string_view sourceDescription)
{
    constexpr std::string_view kEnd = "\r\n";
    std::string text;
    text += "# Quavera Meter";
    text += kEnd;
    text += "# source: ";
    text += sourceDescription.empty() ? std::string_view("default input") : sourceDescription;
    text += kEnd;
    text += "# rate: " + shortDecimal(analyser.sampleRate(), 3) + " Hz" + std::string(kEnd);
    text += "# transform: " + std::to_string(analyser.transformSize()) + " points; " +
            shortDecimal(analyser.binHz(), 3) + " Hz a bin" + std::string(kEnd);
    text += "# window: " + std::string(windowName(analyser.window())) + std::string(kEnd);
    text += "# averaging: " + averagingText(analyser.averaging()) + std::string(kEnd);
    text += analyser.frozen() ? "# view: frozen" : "# view: live";
    text += kEnd;
    const double bandwidthBins = analyser.figures().noiseBandwidthBins;
    text += "# levels: dBFS in each bin; 0 dBFS = a full-scale sine; noise bandwidth " +
            fixedDecimal(bandwidthBins, 2) + " bins = " + fixedDecimal(bandwidthBins * analyser.binHz(), 2) +
            " Hz; " + shortDecimal(kSilenceDb, 0) + " = no power";
    text += kEnd;
    text += "Frequency (Hz),Level (dBFS),Average (dBFS),Hold (dBFS)";
    text += kEnd;

    const auto live = analyser.power();
    const auto average = analyser.averagedPower();
    const auto hold = analyser.heldPower();
    for (std::size_t k = 0; k < live.size(); ++k) {
        text += fixedDecimal(static_cast<double>(k) * analyser.binHz(), 3);
        for (const double power : {live[k], average[k], hold[k]}) {
            text += ',';
            text += fixedDecimal(levelDb(power), 2);
        }
        text += kEnd;
    }
    return text;
}

} // namespace quavera::meter
