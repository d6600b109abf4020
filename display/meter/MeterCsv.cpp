/*
 * Builds the CSV text of the measuring view as one string, from an analyser that is only read.
 * Both public overloads go through one builder, which differs for them only in whether it is given
 * a format. It writes the "#" lines of settings first, then the column header, then a row for each
 * bin. Header and rows both run channel by channel, so a change to the columns of one needs the
 * same change in the other.
 */
#include "display/meter/MeterCsv.h"

#include "display/meter/DecimalText.h"
#include "base/text/OneLine.h"
#include "analysis/meter/Readouts.h"

namespace quavera::meter {

namespace {

// How long the averaging is, in seconds of the stream: a block average spans its blocks (as
// long as the last one taken), an exponential one has its time constant and a transform every
// hop. Before the first block its length is not known.
std::string averagingText(const SpectrumAnalyser& analyser)
{
    // The same frame count serves as the hop in the exponential text and as the length of one
    // block in the block text. While it is 0, both leave their length out rather than print 0 s.
    const Averaging& averaging = analyser.averaging();
    const std::size_t frames = analyser.lastBlockFrames();
    const double blockSeconds = static_cast<double>(frames) / analyser.sampleRate();
    switch (averaging.mode) {
    case AveragingMode::Off: return "off";
    case AveragingMode::Exponential:
        return "exponential; time constant " + shortDecimal(averaging.timeConstantSeconds, 3) + " s" +
               (frames > 0 ? "; a transform every " + shortDecimal(blockSeconds, 4) + " s" : std::string());
    // With 8 blocks of 4096 frames at 48000 Hz the length is 8 * 4096 / 48000, about 0.683 s.
    case AveragingMode::Blocks:
        return "power mean of the last " + std::to_string(averaging.blocks) +
               (averaging.blocks == 1 ? " block" : " blocks") +
               (frames > 0 ? " of " + std::to_string(frames) + " frames, " +
                                 shortDecimal(averaging.blocks * blockSeconds, 3) + " s"
                           : std::string());
    }
    // Reached only by a mode outside the enumerators, since each case returns.
    return "off";
}

// A null format leaves out the "# format" line and the channel names in the header.
std::string csvText(const SpectrumAnalyser& analyser, std::string_view sourceDescription, const CsvFormat* format)
{
    constexpr std::string_view kEnd = "\r\n";
    std::string text;
    text += "# Quavera Meter";
    text += kEnd;
    text += "# source: ";
    text += sourceDescription.empty() ? std::string("default input") : OneLine(sourceDescription);
    text += kEnd;
    text += "# rate: " + shortDecimal(analyser.sampleRate(), 3) + " Hz" + std::string(kEnd);
    const int channels = analyser.channelCount();
    if (format) {
        text += "# format: " + format->samples + ", " + std::to_string(channels) +
                (channels == 1 ? " channel" : " channels");
        for (std::size_t c = 0; c < format->channelNames.size(); ++c)
            text += (c == 0 ? ": " : ", ") + OneLine(format->channelNames[c]);
        text += kEnd;
    }
    text += "# transform: " + std::to_string(analyser.transformSize()) + " points; " +
            shortDecimal(analyser.binHz(), 3) + " Hz a bin" + std::string(kEnd);
    text += "# window: " + std::string(windowName(analyser.window())) + std::string(kEnd);
    text += "# averaging: " + averagingText(analyser) + std::string(kEnd);
    text += analyser.frozen() ? "# view: frozen" : "# view: live";
    text += kEnd;
    // The bandwidth is given in bins and in Hz: 1.5 bins of 11.71875 Hz are about 17.58 Hz.
    const double bandwidthBins = analyser.figures().noiseBandwidthBins;
    text += "# levels: dBFS in each bin; 0 dBFS = a full-scale sine; noise bandwidth " +
            fixedDecimal(bandwidthBins, 2) + " bins = " + fixedDecimal(bandwidthBins * analyser.binHz(), 2) +
            " Hz; " + shortDecimal(kSilenceDb, 0) + " = no power";
    text += kEnd;
    text += "Frequency (Hz)";
    for (int c = 0; c < channels; ++c) {
        // A single channel keeps the plain headings even with a format. The size check covers a
        // name list shorter than the channel count: such a channel gets the plain headings, so the
        // header still has three for each channel.
        const bool named = channels > 1 && format && static_cast<std::size_t>(c) < format->channelNames.size();
        const std::string name = named ? format->channelNames[c] + " " : std::string();
        text += named ? "," + name + "level (dBFS)," + name + "average (dBFS)," + name + "hold (dBFS)"
                      : std::string(",Level (dBFS),Average (dBFS),Hold (dBFS)");
    }
    text += kEnd;

    const std::size_t bins = static_cast<std::size_t>(analyser.binCount());
    for (std::size_t k = 0; k < bins; ++k) {
        text += fixedDecimal(static_cast<double>(k) * analyser.binHz(), 3);
        for (int c = 0; c < channels; ++c) {
            // The order here must stay that of the headings: level, average, hold.
            for (const double power : {analyser.power(c)[k], analyser.averagedPower(c)[k], analyser.heldPower(c)[k]}) {
                text += ',';
                text += fixedDecimal(levelDb(power), 2);
            }
        }
        text += kEnd;
    }
    return text;
}

} // namespace

std::string meterCsv(const SpectrumAnalyser& analyser, std::string_view sourceDescription)
{
    return csvText(analyser, sourceDescription, nullptr);
}

std::string meterCsv(const SpectrumAnalyser& analyser, std::string_view sourceDescription, const CsvFormat& format)
{
    return csvText(analyser, sourceDescription, &format);
}

} // namespace quavera::meter
