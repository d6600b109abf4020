// The distortion figures as a test bench reads them: bounds on figures, the JSON object and
// the CSV line.

#include "display/meter/DistortionText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace quavera::meter {
namespace {

// Accepted texts split at the '=' into a known figure name and a finite number; a refused one
// yields no bound and leaves its reason in why. The unit is part of the name: thdn-db is a figure,
// plain thdn is not.
TEST(FigureBound, ReadsNameAndValue)
{
    const struct {
        std::string text;
        std::string name;   // "" for a refusal
        double value;
    } cases[] = {
        {"thdn-db=-80", "thdn-db", -80},  {"snr-db=90.5", "snr-db", 90.5}, {"enob-bits=16", "enob-bits", 16},
        {"thd-percent=0.01", "thd-percent", 0.01},
        {"thdn=-80", "", 0},      // no such figure
        {"thdn-db", "", 0},       // no value
        {"thdn-db=", "", 0},      {"thdn-db=abc", "", 0}, {"thd-db=-80x", "", 0}, {"thd-db=inf", "", 0},
        {"=-80", "", 0},          {"fundamental-hz=1000", "", 0},
    };
    for (const auto& c : cases) {
        std::string why;
        const auto bound = readFigureBound(c.text, why);
        if (c.name.empty()) {
            EXPECT_FALSE(bound) << c.text;
            // rfind from position 0 can match only at the very start, so this is a starts-with
            // check: the reason must open with the option it concerns. The next check keeps it to
            // one line.
            EXPECT_EQ(why.rfind("--limit ", 0), 0u) << c.text << ": " << why;
            EXPECT_EQ(why.find('\n'), std::string::npos) << why;
            continue;
        }
        // An assertion rather than an expectation, since the lines below dereference the bound.
        ASSERT_TRUE(bound) << c.text << ": " << why;
        EXPECT_EQ(bound->name, c.name);
        EXPECT_DOUBLE_EQ(bound->value, c.value);
    }
}

// One set of figures shared by the tests below. Each figure pairs a value with a set of limit
// flags. Several values carry more decimals than are printed, so that rounding shows: 61.234 must
// come out as 61.23.
DistortionFigures sampleFigures()
{
    DistortionFigures f;
    f.found = true;
    f.bandLowHz = 20;
    f.bandHighHz = 20000;
    f.weighting = Weighting::A;
    f.fundamentalHz = 1000.0004;
    f.fundamentalDbfs = {-1.004, 0};
    // -60 dB is 10^(-60/20) = 0.001, so the texts must give 0.1000 % beside it.
    f.thdDb = {-60.0, kLimitInputFloor};
    // Two flags joined by |, so that the outputs must list both, the floor before the clipping. In
    // percent this is 10^(-58/20), or 0.1259.
    f.thdnDb = {-58.0, kLimitInputFloor | kLimitClipping};
    f.sinadDb = {58.0, 0};
    f.snrDb = {70.0, 0};
    f.sfdrDb = {61.234, 0};
    // 56.24 / 6.02 is 9.342 bits: a minimum of 9 holds and one of 9.5 is broken.
    f.enobBits = {(58.0 - 1.76) / 6.02, 0};
    // Order, frequency, dBFS, dBc, and whether it lies under the noise. The dBFS level is the
    // fundamental's plus the dBc one: -1.004 - 60 = -61.004, and -1.004 - 130.496 = -131.5.
    f.harmonics = {{2, 2000.0008, -61.004, -60.0, false}, {3, 3000.0012, -131.5, -130.496, true}};
    return f;
}

// A maximum on the distortion figures, a minimum on the others; a figure at its bound keeps it.
TEST(FigureBound, BrokenBounds)
{
    const DistortionFigures f = sampleFigures();
    const struct {
        std::string text;
        bool broken;
    } cases[] = {
        {"thd-db=-50", false},  {"thd-db=-70", true},       {"thd-db=-60", false},
        {"thd-percent=0.1", false}, {"thd-percent=0.05", true},
        {"thdn-percent=0.1", true},  // -58 dB is 0.126 %
        {"thdn-percent=0.2", false}, {"thdn-db=-58", false},    {"thdn-db=-80", true},
        {"sinad-db=50", false},  {"sinad-db=60", true},     {"snr-db=60", false},  {"snr-db=80", true},
        {"sfdr-db=61", false},   {"sfdr-db=62", true},      {"enob-bits=9", false}, {"enob-bits=9.5", true},
    };
    for (const auto& c : cases) {
        std::string why;
        // Dereferenced without a check, so each text in the table must be one that readFigureBound
        // accepts.
        const std::vector<FigureBound> bounds{*readFigureBound(c.text, why)};
        EXPECT_EQ(brokenBounds(f, bounds).size(), c.broken ? 1u : 0u) << c.text;
    }
    std::string why;
    // Against the sample, snr-db=80 is broken (70 is too low), thd-db=-50 is kept and thd-db=-70
    // is broken.
    const std::vector<FigureBound> several{*readFigureBound("snr-db=80", why), *readFigureBound("thd-db=-50", why),
                                           *readFigureBound("thd-db=-70", why)};
    // The names come back in the order of the bounds, not sorted, and a kept bound leaves no
    // entry.
    EXPECT_EQ(brokenBounds(f, several), (std::vector<std::string>{"snr-db", "thd-db"}));
    // No tone: every bound is broken, a test bench must not pass on silence.
    EXPECT_EQ(brokenBounds(DistortionFigures{}, several), (std::vector<std::string>{"snr-db", "thd-db", "thd-db"}));
}

TEST(DistortionText, JsonObject)
{
    // The quote in the source name checks the escaping. The 0 after the format is the channel
    // counted from zero; the JSON prints it as 1.
    const MeasuredInput input{"fm\"ic", 96000, 2, "32-bit float", 0, 2.5, 8192, 113};
    const std::vector<std::string> broken{"thdn-db"};
    // The whole text is compared, so the order of the keys and the number of decimals are fixed:
    // three for Hz and seconds, four for percent, two for dB. The broken names are printed as
    // handed in; nothing here works them out from bounds.
    EXPECT_EQ(distortionJson(sampleFigures(), input, broken),
              "{\"source\":\"fm\\\"ic\",\"rate_hz\":96000,\"channels\":2,\"channel\":1,\"format\":\"32-bit float\","
              "\"seconds\":2.500,\"transform\":8192,\"transforms\":113,\"window\":\"Blackman-Harris 7-term\","
              "\"band_hz\":[20,20000],\"weighting\":\"A\",\"found\":true,"
              "\"fundamental\":{\"hz\":1000.000,\"dbfs\":-1.00,\"limits\":[]},"
              "\"thd\":{\"percent\":0.1000,\"db\":-60.00,\"limits\":[\"input-floor\"]},"
              "\"thdn\":{\"percent\":0.1259,\"db\":-58.00,\"limits\":[\"input-floor\",\"clipping\"]},"
              "\"sinad\":{\"db\":58.00,\"limits\":[]},\"snr\":{\"db\":70.00,\"limits\":[]},"
              "\"sfdr\":{\"db\":61.23,\"limits\":[]},\"enob\":{\"bits\":9.34,\"limits\":[]},"
              "\"harmonics\":[{\"order\":2,\"hz\":2000.001,\"dbfs\":-61.00,\"dbc\":-60.00,\"under_noise\":false},"
              "{\"order\":3,\"hz\":3000.001,\"dbfs\":-131.50,\"dbc\":-130.50,\"under_noise\":true}],"
              "\"broken\":[\"thdn-db\"]}\n");
    // No tone: the figures are null, the harmonics none.
    DistortionFigures none;
    // Only the band is set; the rest stays at its defaults. Missing figures must be null, since 0
    // dB would read as a measured level.
    none.bandLowHz = 20;
    none.bandHighHz = 4000;
    const std::string empty = distortionJson(none, {"x", 8000, 1, "8-bit", 0, 1, 8192, 0}, {});
    EXPECT_NE(empty.find("\"band_hz\":[20,4000],\"weighting\":\"Z\",\"found\":false,"
                         "\"fundamental\":{\"hz\":null,\"dbfs\":null,\"limits\":[]},"
                         "\"thd\":{\"percent\":null,\"db\":null,\"limits\":[]}"),
              std::string::npos)
        << empty;
    EXPECT_NE(empty.find("\"harmonics\":[],\"broken\":[]}\n"), std::string::npos) << empty;
}

TEST(DistortionText, CsvLine)
{
    const std::vector<std::string> broken{"thdn-db", "snr-db"};
    // The third harmonic is in the sample but under the noise, so its column is left empty, like
    // those of orders 4 to 10 that are absent. Each limit is written as figure:limit, with spaces
    // between, so a figure with two limits appears twice.
    EXPECT_EQ(distortionCsvLine(sampleFigures(), broken),
              "1000.000,-1.00,0.1000,-60.00,0.1259,-58.00,58.00,70.00,61.23,9.34,-60.00,,,,,,,,,"
              "thd:input-floor thdn:input-floor thdn:clipping,thdn-db snr-db\n");
    // Ten figures, nine harmonics, the limits and the broken names make 21 columns, hence 20
    // commas even with nothing to report.
    EXPECT_EQ(distortionCsvLine(DistortionFigures{}, {}), ",,,,,,,,,,,,,,,,,,,,\n");
    // As many columns as the header names.
    const auto commas = [](std::string_view text) { return std::count(text.begin(), text.end(), ','); };
    // Counting commas is enough because lists inside a field are joined by spaces.
    EXPECT_EQ(commas(distortionCsvColumns()), commas(distortionCsvLine(sampleFigures(), broken)));
}

TEST(DistortionText, CsvComments)
{
    // Both lines start with # and end in CR LF, unlike distortionCsvLine, which ends in a bare LF.
    // No broken names are passed in, so the last column stays empty.
    EXPECT_EQ(distortionCsvComments(sampleFigures()),
              "# distortion (20-20000 Hz, A-weighted, Blackman-Harris 7-term): columns fundamental_hz,fundamental_dbfs,"
              "thd_percent,thd_db,thdn_percent,thdn_db,sinad_db,snr_db,sfdr_db,enob_bits,h2_dbc,h3_dbc,h4_dbc,h5_dbc,"
              "h6_dbc,h7_dbc,h8_dbc,h9_dbc,h10_dbc,limits,broken\r\n"
              "# distortion: 1000.000,-1.00,0.1000,-60.00,0.1259,-58.00,58.00,70.00,61.23,9.34,-60.00,,,,,,,,,"
              "thd:input-floor thdn:input-floor thdn:clipping,\r\n");
}

TEST(DistortionText, Readouts)
{
    // Readouts round on their own terms: the fundamental has two decimals here against three in
    // the CSV, and a harmonic's frequency has one.
    const DistortionReadouts r = distortionReadouts(sampleFigures());
    EXPECT_EQ(r.fundamentalHz, "1000.00 Hz");
    EXPECT_EQ(r.fundamentalLevel, "-1.00 dBFS");
    EXPECT_EQ(r.thd, "0.1000 %  -60.00 dB  (instrument floor)");
    EXPECT_EQ(r.thdn, "0.1259 %  -58.00 dB  (instrument floor, clipping)");
    EXPECT_EQ(r.sinad, "58.00 dB");
    EXPECT_EQ(r.snr, "70.00 dB");
    EXPECT_EQ(r.sfdr, "61.23 dB");
    EXPECT_EQ(r.enob, "9.34 bits");
    EXPECT_EQ(r.method, "20-20000 Hz, A-weighted, Blackman-Harris 7-term");
    // Stops the test before the list is indexed if the count is wrong.
    ASSERT_EQ(r.harmonics.size(), 2u);
    EXPECT_EQ(r.harmonics[0].order, "2");
    EXPECT_EQ(r.harmonics[0].frequency, "2000.0");
    EXPECT_EQ(r.harmonics[0].dbfs, "-61.00");
    EXPECT_EQ(r.harmonics[0].dbc, "-60.00");
    // A harmonic under the noise is given as an upper bound, marked by "<", in both dBFS and dBc.
    EXPECT_EQ(r.harmonics[1].dbfs, "< -131.50");
    EXPECT_EQ(r.harmonics[1].dbc, "< -130.50");

    // The 8-bit input's floor is the input's, not the instrument's; a band cut says where.
    DistortionFigures eightBit = sampleFigures();
    // The limit flags on THD are unchanged from the sample; the format alone turns "instrument
    // floor" into "8-bit input".
    eightBit.format = InputFormat::Unsigned8;
    eightBit.bandHighHz = 4000;
    eightBit.weighting = Weighting::Z;
    // Replaces the flags and keeps the 70 dB. The frequency in "band cut at 4000 Hz" comes from
    // bandHighHz, not from the flag.
    eightBit.snrDb.limits = kLimitInputFloor | kLimitBandPastNyquist | kLimitFewPeriods;
    const DistortionReadouts e = distortionReadouts(eightBit);
    EXPECT_EQ(e.thd, "0.1000 %  -60.00 dB  (8-bit input)");
    EXPECT_EQ(e.snr, "70.00 dB  (8-bit input, band cut at 4000 Hz, few periods)");
    // Z weighting is not named in the method; A weighting is.
    EXPECT_EQ(e.method, "20-4000 Hz, Blackman-Harris 7-term");

    const DistortionReadouts none = distortionReadouts(DistortionFigures{});
    for (const std::string& text : {none.fundamentalHz, none.thd, none.thdn, none.sinad, none.snr, none.sfdr, none.enob})
        EXPECT_EQ(text, "-");
    EXPECT_TRUE(none.harmonics.empty());
}

} // namespace
} // namespace quavera::meter
