// The measuring window's figures in the user's locale's form, the same as its spin boxes
// show, and the plot in words.
#include "app/meterwindow/MeterTexts.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QLocale>

#include <string>
#include <vector>

namespace quavera::test {
namespace {

// Sets the process-wide default locale for the life of the object, so that a failed check cannot
// leave it behind for the next test. The destructor puts back the C locale, not the one found
// before, so one of these inside another would not restore the outer one.
struct LocaleDefault {
    explicit LocaleDefault(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleDefault() { QLocale::setDefault(QLocale::c()); }
};

// One locale and the texts expected in it. The inputs are fixed in the test's loop, which picks
// the big frequency and the note by language, so a new row must suit that choice.
struct FigureCase {
    QLocale::Language language;
    QLocale::Territory territory;
    std::string frequency, bigFrequency, level, silence, note, spinBox;
};

TEST(MeterTextsTest, FiguresTakeTheLocalesFormAsTheSpinBoxesDo)
{
    const std::vector<FigureCase> cases = {
        {QLocale::C, QLocale::AnyTerritory, "999.92 Hz", "1461.2 Hz", "\u22125.9 dBFS", "silence", "B5 +21 cents", "1.5 s"},
        // No group separator in a readout, as none in a spin box.
        {QLocale::English, QLocale::UnitedStates, "999.92 Hz", "12461.2 Hz", "\u22125.9 dBFS", "silence", "B5 +21 cents", "1.5 s"},
        {QLocale::German, QLocale::Germany, "999,92 Hz", "12461,2 Hz", "\u22125,9 dBFS", "silence", "A4 \u22123 cents", "1,5 s"},
    };
    for (const FigureCase& test : cases) {
        // Made before any text or spin box: a default-constructed QLocale and a new widget both
        // take the default locale of that moment.
        LocaleDefault locale(QLocale(test.language, test.territory));
        const std::string where = QLocale().name().toStdString();
        EXPECT_EQ(frequencyText(999.921).toStdString(), test.frequency) << where;
        // Outside the C locale the number has five digits before its decimal mark, so a group
        // separator would show, as in "12,461.2".
        EXPECT_EQ(frequencyText(test.language == QLocale::C ? 1461.2 : 12461.2).toStdString(), test.bigFrequency) << where;
        EXPECT_EQ(levelText(-5.94).toStdString(), test.level) << where;
        // The silence level reads as a word, not as a number of dBFS.
        EXPECT_EQ(levelText(meter::kSilenceDb).toStdString(), test.silence) << where;
        const meter::Note note = test.language == QLocale::German ? meter::Note{"A4", -3} : meter::Note{"B5", 21};
        EXPECT_EQ(noteText(note).toStdString(), test.note) << where;
        // A new box for each locale, as a widget keeps the locale it was made with when the
        // default changes later.
        QDoubleSpinBox spin;
        spin.setDecimals(1);
        spin.setSuffix(QStringLiteral(" s"));
        spin.setValue(1.5);
        EXPECT_EQ(spin.text().toStdString(), test.spinBox) << where;
        // Compared directly as well, so the readout and the box must agree and not only match the
        // table.
        EXPECT_EQ(spin.text(), decimalText(1.5, 1) + QStringLiteral(" s")) << where;
    }
}

// A tone at 1 kHz reads in one form either side of it, as the figure written says: never
// "1000.00 Hz" one moment and "1000.0 Hz" the next.
TEST(MeterTextsTest, FrequenciesRoundedToOneKilohertzReadInOneForm)
{
    // The decimals follow the rounded value: 999.994 stays below 1000 at two decimals, while
    // 999.996 would round up to 1000.00 there and so is written with one, "1000.0 Hz".
    const std::vector<std::pair<double, std::string>> cases = {
        {999.994, "999.99 Hz"}, {999.996, "1000.0 Hz"}, {1000.004, "1000.0 Hz"}, {1000.06, "1000.1 Hz"},
    };
    for (const auto& [hz, text] : cases)
        EXPECT_EQ(frequencyText(hz).toStdString(), text) << hz;
    // A difference between two markers takes its decimals by its size, whatever its sign.
    const std::vector<std::pair<double, std::string>> differences = {
        {500, "+500.00 Hz"}, {-500, "\u2212500.00 Hz"}, {1200, "+1200.0 Hz"}, {-1200, "\u22121200.0 Hz"},
        {-999.996, "\u22121000.0 Hz"}, {0, "+0.00 Hz"},
    };
    // The sign is written for positive differences too, and zero takes a plus. The size is judged
    // after rounding: -999.996 becomes 1000.0 behind the minus sign.
    for (const auto& [hz, text] : differences)
        EXPECT_EQ(frequencyDifferenceText(hz).toStdString(), text) << hz;
}

struct DescriptionCase {
    PlotFacts facts;
    std::string description;
};

TEST(MeterTextsTest, ThePlotSaysWhatItShowsAndWhatItReads)
{
    // Left as constructed, with nothing traced: the whole description is then the one sentence.
    PlotFacts blank;
    PlotFacts live;
    live.traced = true;
    // The peak needs no name, as its sentence supplies the words; a marker's name is printed as
    // given.
    live.peak = PlotFacts::Reading{QString(), 999.92, -5.94};
    // Copied once the trace and peak are set, so each variant below changes only what its sentence
    // is to show.
    PlotFacts averaged = live;
    averaged.logarithmic = false;
    averaged.rangeDb = 48;
    averaged.nyquistHz = 4000;
    averaged.averaging.mode = meter::AveragingMode::Blocks;
    averaged.averaging.blocks = 16;
    averaged.hold = true;
    averaged.markers = {{QStringLiteral("Marker 1"), 1500, -46.04}};
    // Traced but without a peak, which reads "No peak." and not "No spectrum yet."
    PlotFacts quiet;
    quiet.traced = true;
    quiet.averaging.mode = meter::AveragingMode::Exponential;
    quiet.averaging.timeConstantSeconds = 2.5;
    PlotFacts zoomed = live;
    zoomed.span = meter::FrequencySpan{900, 1100};
    zoomed.topDb = -20;
    // A moved top alone, with no span, changes the wording: the whole band is then written as
    // "0.00 Hz to 11025.0 Hz", where the untouched plot says "0 to 11025 Hz".
    PlotFacts lowered = live;
    lowered.topDb = 6;
    // A difference stays around 0 dB whatever the top; its span is said after it.
    PlotFacts differenceZoomed = zoomed;
    // The top of -20 copied from the zoomed plot must not appear in this text.
    differenceZoomed.difference = true;
    const std::vector<DescriptionCase> cases = {
        {blank, "No spectrum yet."},
        {zoomed, "Spectrum from 900.00 Hz to 1100.0 Hz, logarithmic frequency axis, 96 dB range below \u221220.0 dBFS, "
                 "last block. Strongest peak at 999.92 Hz, \u22125.9 dBFS."},
        {differenceZoomed, "Difference of the last block from the reference, from 0 to 11025 Hz, logarithmic frequency "
                           "axis, 96 dB across 0 dB. Shown from 900.00 Hz to 1100.0 Hz. Strongest peak at 999.92 Hz, "
                           "\u22125.9 dBFS."},
        {lowered, "Spectrum from 0.00 Hz to 11025.0 Hz, logarithmic frequency axis, 96 dB range below 6.0 dBFS, "
                  "last block. Strongest peak at 999.92 Hz, \u22125.9 dBFS."},
        {live, "Spectrum from 0 to 11025 Hz, logarithmic frequency axis, 96 dB range, last block. "
               "Strongest peak at 999.92 Hz, \u22125.9 dBFS."},
        {averaged, "Spectrum from 0 to 4000 Hz, linear frequency axis, 48 dB range, power average of 16 "
                   "blocks and peak hold. Strongest peak at 999.92 Hz, \u22125.9 dBFS. Marker 1 at 1500.0 Hz, "
                   "\u221246.0 dBFS."},
        {quiet, "Spectrum from 0 to 11025 Hz, logarithmic frequency axis, 96 dB range, exponential average "
                "over 2.5 s. No peak."},
    };
    for (const DescriptionCase& test : cases)
        EXPECT_EQ(describePlot(test.facts).toStdString(), test.description);
}

} // namespace
} // namespace quavera::test
