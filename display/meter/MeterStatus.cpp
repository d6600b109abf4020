/*
 * Turns the state of a recording into the phrases of a status display: source, alert, lost audio
 * and clipping. Each phrase is a pattern with its arguments, and one with nothing to report stays
 * as it was constructed. Only one alert is shown at a time, chosen by a fixed order, while the
 * loss and clipping phrases are set independently of it. The plain English texts are made from the
 * same phrases, so wording is changed in one place.
 */
#include "display/meter/MeterStatus.h"

#include <algorithm>
#include <cmath>

namespace quavera::meter {

std::uint64_t lostMilliseconds(std::uint64_t bytes, int rateHz)
{
    if (rateHz <= 0) return 0;
    const auto rate = static_cast<std::uint64_t>(rateHz);
    // Whole multiples of rate are split off before the factor of 1000, which keeps the products
    // small for large counts. The remainder rounds up, so that even 1 at a rate of 48000 gives 1
    // and not 0.
    return bytes / rate * 1000 + (bytes % rate * 1000 + rate - 1) / rate;
}

StatusPhrases statusPhrases(const StatusValues& values)
{
    StatusPhrases phrases;
    if (values.recording) {
        const std::string rate = std::to_string(values.rateHz);
        if (values.floatSamples) {
            // The default input patterns have no %1, yet the empty description is still passed as
            // the first argument, so that %2 and %3 mean rate and channels in all four.
            const char* pattern = values.sourceDescription.empty()
                ? (values.channels == 1 ? QUAVERA_PHRASE("MeterStatus", "Default input: %2 Hz, %3 channel, 32-bit float")
                                        : QUAVERA_PHRASE("MeterStatus", "Default input: %2 Hz, %3 channels, 32-bit float"))
                : (values.channels == 1 ? QUAVERA_PHRASE("MeterStatus", "%1: %2 Hz, %3 channel, 32-bit float")
                                        : QUAVERA_PHRASE("MeterStatus", "%1: %2 Hz, %3 channels, 32-bit float"));
            phrases.source = {pattern, {values.sourceDescription, rate, std::to_string(values.channels)}};
        } else {
            phrases.source = {values.sourceDescription.empty() ? QUAVERA_PHRASE("MeterStatus", "Default input at %2 Hz")
                                                               : QUAVERA_PHRASE("MeterStatus", "%1 at %2 Hz"),
                              {values.sourceDescription, rate}};
        }
    } else {
        phrases.source = {QUAVERA_PHRASE("MeterStatus", "Not recording"), {}};
    }

    // The first condition that holds wins, so a problem hides a move to another input, and a move
    // hides the silence. A missing choice without a description falls through to the silence
    // check.
    if (!values.serverAnswers) {
        phrases.alert = {QUAVERA_PHRASE("MeterStatus", "No audio server: retrying"), {}};
    } else if (!values.problem.empty()) {
        // Worded where it arose.
        phrases.alert = {"%1", {values.problem}};
    } else if (values.recording && values.chosenMissing && !values.chosenDescription.empty()) {
        // A chosen source no longer listed is named itself; one still listed means the recording
        // is elsewhere, so the text names the input now recorded, if it has a description.
        if (!values.chosenListed)
            phrases.alert = {QUAVERA_PHRASE("MeterStatus", "%1 went away: recording the server's fallback"),
                             {values.chosenDescription}};
        else if (values.sourceDescription.empty())
            phrases.alert = {values.recordingDefault ? QUAVERA_PHRASE("MeterStatus", "Moved to the default")
                                                     : QUAVERA_PHRASE("MeterStatus", "Moved to another input"),
                             {}};
        else
            phrases.alert = {values.recordingDefault ? QUAVERA_PHRASE("MeterStatus", "Moved to the default, %1")
                                                     : QUAVERA_PHRASE("MeterStatus", "Moved to %1"),
                             {values.sourceDescription}};
    } else if (values.recording && values.secondsSinceBlock >= kQuietSeconds) {
        // Whole seconds, rounded down: 3.9 shows as 3.
        phrases.alert = {QUAVERA_PHRASE("MeterStatus", "No audio for %1 s"),
                         {std::to_string(static_cast<std::uint64_t>(std::floor(values.secondsSinceBlock)))}};
    }

    // Neither this nor the clipping below asks whether a recording is running, so the counts still
    // show beside "Not recording".
    if (values.lostBytes > 0)
        phrases.lost = {QUAVERA_PHRASE("MeterStatus", "Lost %1 ms of audio since Start"),
                        {std::to_string(lostMilliseconds(values.lostBytes, values.rateHz))}};
    if (values.clippedSamples > 0)
        phrases.clipping = {values.clippedSamples == 1 ? QUAVERA_PHRASE("MeterStatus", "Clipping: %1 sample")
                                                       : QUAVERA_PHRASE("MeterStatus", "Clipping: %1 samples"),
                            {std::to_string(values.clippedSamples)}};
    return phrases;
}

StatusTexts statusTexts(const StatusValues& values)
{
    const StatusPhrases phrases = statusPhrases(values);
    return {phrases.source.english(), phrases.alert.english(), phrases.lost.english(), phrases.clipping.english()};
}

} // namespace quavera::meter
