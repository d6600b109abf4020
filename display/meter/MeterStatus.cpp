#include "display/meter/MeterStatus.h"

#include <algorithm>
#include <cmath>

namespace quavera::meter {

std::uint64_t lostMilliseconds(std::uint64_t bytes, int rateHz)
{
    if (rateHz <= 0) return 0;
    const auto rate = static_cast<std::uint64_t>(rateHz);
    return bytes / rate * 1000 + (bytes % rate * 1000 + rate - 1) / rate;
}

StatusTexts statusTexts(const StatusValues& values)
{
    StatusTexts texts;
    if (values.recording) {
        const std::string& source =
            values.sourceDescription.empty() ? std::string("Default input") : values.sourceDescription;
        if (values.floatSamples)
            texts.source = source + ": " + std::to_string(values.rateHz) + " Hz, " +
                           std::to_string(values.channels) + (values.channels == 1 ? " channel" : " channels") +
                           ", 32-bit float";
        else
            texts.source = source + " at " + std::to_string(values.rateHz) + " Hz";
    } else {
        texts.source = "Not recording";
    }

    if (!values.serverAnswers) {
        texts.alert = "No audio server: retrying";
    } else if (!values.problem.empty()) {
        texts.alert = values.problem;
    } else if (values.recording && values.chosenMissing && !values.chosenDescription.empty()) {
        const std::string& source =
            values.sourceDescription.empty() ? std::string("another input") : values.sourceDescription;
        texts.alert = !values.chosenListed      ? values.chosenDescription + " went away: recording the server's fallback"
                      : values.recordingDefault ? "Moved to the default, " + source
                                                : "Moved to " + source;
    } else if (values.recording && values.secondsSinceBlock >= kQuietSeconds) {
        texts.alert = "No audio for " +
                      std::to_string(static_cast<std::uint64_t>(std::floor(values.secondsSinceBlock))) + " s";
    }

    if (values.lostBytes > 0)
        texts.lost = "Lost " + std::to_string(lostMilliseconds(values.lostBytes, values.rateHz)) +
                     " ms of audio since Start";
    if (values.clippedSamples > 0)
        texts.clipping = "Clipping: " + std::to_string(values.clippedSamples) +
                         (values.clippedSamples == 1 ? " sample" : " samples");
    return texts;
}

} // namespace quavera::meter
