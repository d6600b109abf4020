// The core's phrases: the English text of a pattern and its values, and the status line's
// phrases as a front end gets them to translate.
#include "display/meter/MeterStatus.h"
#include "display/meter/Phrase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quavera::meter {
namespace {

struct EnglishCase {
    Phrase phrase;
    std::string english;
};

TEST(PhraseTest, TheValuesGoIntoTheirPlaces)
{
    const std::vector<EnglishCase> cases = {
        {{"Not recording", {}}, "Not recording"},
        {{"%1 at %2 Hz", {"Line In", "44100"}}, "Line In at 44100 Hz"},
        // Places in any order, one used twice; a value is put in as it is, "%2" and all.
        {{"%2 then %1 and %2", {"a", "b"}}, "b then a and b"},
        {{"%1", {"50%2 off"}}, "50%2 off"},
        // A place without a value, and a percent sign that is no place, stay.
        {{"%1 of %3", {"one"}}, "one of %3"},
        {{"100% at %1", {"0 dB"}}, "100% at 0 dB"},
        {{"%", {}}, "%"},
        {{"", {"x"}}, ""},
    };
    for (const EnglishCase& test : cases)
        EXPECT_EQ(test.phrase.english(), test.english) << test.phrase.pattern;
}

TEST(PhraseTest, TheStatusLineHandsOutPatternsAndValues)
{
    StatusValues values;
    values.recording = true;
    values.sourceDescription = "Line In";
    values.rateHz = 48000;
    values.floatSamples = true;
    values.channels = 2;
    values.clippedSamples = 1;
    values.secondsSinceBlock = 3.7;
    const StatusPhrases phrases = statusPhrases(values);
    EXPECT_STREQ(phrases.source.pattern, "%1: %2 Hz, %3 channels, 32-bit float");
    EXPECT_EQ(phrases.source.values, (std::vector<std::string>{"Line In", "48000", "2"}));
    EXPECT_STREQ(phrases.alert.pattern, "No audio for %1 s");
    EXPECT_EQ(phrases.alert.values, std::vector<std::string>{"3"});
    EXPECT_TRUE(phrases.lost.empty());
    EXPECT_STREQ(phrases.clipping.pattern, "Clipping: %1 sample");
    // The float stream's problem goes as it was worded.
    values.problem = "The source cannot record 32-bit float";
    EXPECT_EQ(statusPhrases(values).alert.english(), values.problem);
    EXPECT_EQ(statusTexts(values).alert, values.problem);
}

} // namespace
} // namespace quavera::meter
