/*
 * Turns a set of DistortionFigures into JSON, CSV or on-screen readouts, and checks them against
 * bounds given as NAME=VALUE. A bound is first parsed by readFigureBound, which accepts only names
 * in kBoundNames; brokenBounds then compares it with the figure of that name, and the names it
 * returns are what distortionJson and distortionCsvLine take as their broken list. The three
 * writers share one rule: while found is false the figures come out as null, empty or "-", and
 * their marks are left out. Decimals are written through fixedDecimal and shortDecimal, so the
 * locale does not change them.
 */
#include "display/meter/DistortionText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "display/meter/DecimalText.h"
#include "analysis/meter/ToneMeasurement.h"

namespace quavera::meter {

namespace {

// The order carries meaning: isMaximum takes the first four entries as maxima and the rest as
// minima, so a new name must go on the right side of that divide, and the 4 there must follow. A
// new name also needs its own line in valueOf.
constexpr std::string_view kBoundNames[] = {"thd-percent", "thd-db",   "thdn-percent", "thdn-db",
                                            "sinad-db",    "snr-db",   "sfdr-db",      "enob-bits"};

// The first four are distortion: the bound is a maximum.
bool isMaximum(std::string_view name)
{
    // Only the first four entries are searched, so "thd-db" is found and gives true, while
    // "snr-db" runs to the end of that range and gives false, a minimum.
    return std::find(kBoundNames, kBoundNames + 4, name) != kBoundNames + 4;
}

// The percent names convert the stored dB value, so a percent bound and a dB bound test the same
// figure. The last return takes whatever name is left as enob-bits, which relies on the name
// having passed readFigureBound.
double valueOf(const DistortionFigures& f, std::string_view name)
{
    if (name == "thd-percent") return percentOfDb(f.thdDb.value);
    if (name == "thd-db") return f.thdDb.value;
    if (name == "thdn-percent") return percentOfDb(f.thdnDb.value);
    if (name == "thdn-db") return f.thdnDb.value;
    if (name == "sinad-db") return f.sinadDb.value;
    if (name == "snr-db") return f.snrDb.value;
    if (name == "sfdr-db") return f.sfdrDb.value;
    return f.enobBits.value;
}

// About four significant digits, as a percentage from 10 % down to 0.000001 % wants them.
std::string percentText(double db)
{
    const double percent = percentOfDb(db);
    // The decimals follow from the power of ten of the percentage: 0.1049 has a floor(log10) of
    // -1, so 3 + 1 = 4 decimals give "0.1049", and 5.383 has 0, so it gets 3. The clamp stops a
    // large percentage from asking for negative decimals and a tiny one from asking for more than
    // 12.
    const int decimals = std::clamp(3 - static_cast<int>(std::floor(std::log10(percent))), 0, 12);
    return fixedDecimal(percent, decimals);
}

// Empty for NaN and the infinities, which leaves a CSV column blank but in its place.
std::string number(double value, int decimals)
{
    return std::isfinite(value) ? fixedDecimal(value, decimals) : std::string();
}

// JSON has no way to write NaN or infinity, so both become null. distortionJson passes NAN on
// purpose to get null for a figure that was not found.
std::string jsonNumber(double value, int decimals)
{
    return std::isfinite(value) ? fixedDecimal(value, decimals) : std::string("null");
}

// The words with sep between them.
template <typename Words>
std::string joined(const Words& words, std::string_view sep)
{
    std::string out;
    for (const auto& word : words) {
        // The separator goes in only once out holds text, so there is none at the start or end and
        // an empty list gives an empty string.
        if (!out.empty()) out += sep;
        out += word;
    }
    return out;
}

// Returns the text with its quotes around it, ready to be placed in the object. Bytes from 0x80 up
// are copied as they are, so UTF-8 input stays UTF-8.
std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            // The cast in the next test matters where char is signed: a byte of a UTF-8 sequence
            // would be negative there, count as below 0x20 and be escaped as a control character.
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

// No bits set gives "[]", so the limits key holds an array in either case.
std::string jsonLimits(unsigned limits)
{
    std::vector<std::string> names;
    for (const std::string_view name : limitNames(limits)) names.push_back(jsonString(name));
    return std::string("[") + joined(names, ",") + "]";
}

// The pointer refers into the DistortionFigures given to namedFigures, so an entry must not
// outlive that object.
struct NamedFigure {
    std::string_view name;
    const Figure* figure;
};

// Pairs each figure with the word that stands before the colon in the limits column of the CSV;
// the order here is the order of the marks there.
std::vector<NamedFigure> namedFigures(const DistortionFigures& f)
{
    return {{"fundamental", &f.fundamentalDbfs}, {"thd", &f.thdDb},   {"thdn", &f.thdnDb},
            {"sinad", &f.sinadDb},               {"snr", &f.snrDb},   {"sfdr", &f.sfdrDb},
            {"enob", &f.enobBits}};
}

} // namespace

std::span<const std::string_view> boundNames()
{
    return kBoundNames;
}

// Splits at the first "=": "thdn-db=-80" gives the name thdn-db and the value -80. On failure why
// is filled and nothing is returned; on success why is left untouched.
std::optional<FigureBound> readFigureBound(std::string_view text, std::string& why)
{
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    // Without an "=" the name is the whole text, so a bare "thd-db" would match the list; the test
    // for npos is what refuses it.
    if (equals == std::string_view::npos || std::find(std::begin(kBoundNames), std::end(kBoundNames), name) ==
                                                std::end(kBoundNames)) {
        why = "--limit takes NAME=VALUE with NAME one of " + joined(kBoundNames, ", ") + ", not '" +
              std::string(text) + "'";
        return std::nullopt;
    }
    const std::string_view digits = text.substr(equals + 1);
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The number must use up the whole text, so "-80dB" is refused. from_chars also reads "inf"
    // and "nan", which is why the finite check is needed, and it takes no leading plus sign or
    // space.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
        why = "--limit " + std::string(name) + " takes a number, not '" + std::string(digits) + "'";
        return std::nullopt;
    }
    return FigureBound{std::string(name), value};
}

std::vector<std::string> brokenBounds(const DistortionFigures& figures, std::span<const FigureBound> bounds)
{
    std::vector<std::string> broken;
    for (const FigureBound& bound : bounds) {
        // With no tone found the value is NaN, and a comparison with NaN is false, so within is
        // false for a maximum and a minimum alike. Writing the test as value > bound to find a
        // broken one would lose this.
        const double value = figures.found ? valueOf(figures, bound.name) : std::nan("");
        // A figure equal to its bound passes.
        const bool within = isMaximum(bound.name) ? value <= bound.value : value >= bound.value;
        if (!within) broken.push_back(bound.name);
    }
    return broken;
}

// The order of the tests fixes the order of the marks in both JSON and CSV. The views point at
// string literals, so they stay valid after the call.
std::vector<std::string_view> limitNames(unsigned limits)
{
    std::vector<std::string_view> names;
    if (limits & kLimitInputFloor) names.push_back("input-floor");
    if (limits & kLimitClipping) names.push_back("clipping");
    if (limits & kLimitBandPastNyquist) names.push_back("band-past-nyquist");
    if (limits & kLimitFewPeriods) names.push_back("few-periods");
    if (limits & kLimitLostAudio) names.push_back("lost-audio");
    return names;
}

std::string distortionJson(const DistortionFigures& f, const MeasuredInput& input, std::span<const std::string> broken)
{
    const bool found = f.found;
    // Wraps fields that are already written as JSON in an object under key and adds its limits,
    // which are forced to 0 while no tone is found so that stale bits do not show.
    const auto figure = [&](std::string_view key, std::string fields, unsigned limits) {
        return std::string("\"") + std::string(key) + "\":{" + fields + ",\"limits\":" + jsonLimits(found ? limits : 0) + "}";
    };
    const auto db = [&](const Figure& x) { return std::string("\"db\":") + jsonNumber(found ? x.value : NAN, 2); };
    const auto percent = [&](const Figure& x) {
        return std::string("\"percent\":") + (found ? percentText(x.value) : std::string("null"));
    };
    // The channel is counted from 0 inside the program and from 1 in the text, hence the + 1. Text
    // that comes from outside, such as the source name, goes through jsonString so that a quote or
    // backslash in it cannot end the string early.
    std::string out = "{\"source\":" + jsonString(input.source) + ",\"rate_hz\":" + shortDecimal(input.rateHz, 3) +
                      ",\"channels\":" + std::to_string(input.channels) + ",\"channel\":" +
                      std::to_string(input.channel + 1) + ",\"format\":" + jsonString(input.format) +
                      ",\"seconds\":" + fixedDecimal(input.seconds, 3) + ",\"transform\":" +
                      std::to_string(input.transformSize) + ",\"transforms\":" + std::to_string(input.transforms) +
                      ",\"window\":" + jsonString(windowName(kDistortionWindow)) + ",\"band_hz\":[" +
                      shortDecimal(f.bandLowHz, 3) + "," + shortDecimal(f.bandHighHz, 3) +
                      "],\"weighting\":" + jsonString(weightingName(f.weighting)) +
                      ",\"found\":" + (found ? "true" : "false") + ",";
    out += figure("fundamental",
                  "\"hz\":" + jsonNumber(found ? f.fundamentalHz : NAN, 3) + ",\"dbfs\":" +
                      jsonNumber(found ? f.fundamentalDbfs.value : NAN, 2),
                  f.fundamentalDbfs.limits) + ",";
    out += figure("thd", percent(f.thdDb) + "," + db(f.thdDb), f.thdDb.limits) + ",";
    out += figure("thdn", percent(f.thdnDb) + "," + db(f.thdnDb), f.thdnDb.limits) + ",";
    out += figure("sinad", db(f.sinadDb), f.sinadDb.limits) + ",";
    out += figure("snr", db(f.snrDb), f.snrDb.limits) + ",";
    out += figure("sfdr", db(f.sfdrDb), f.sfdrDb.limits) + ",";
    out += figure("enob", "\"bits\":" + jsonNumber(found ? f.enobBits.value : NAN, 2), f.enobBits.limits) + ",";
    std::vector<std::string> harmonics;
    for (const Harmonic& h : f.harmonics) {
        harmonics.push_back("{\"order\":" + std::to_string(h.order) + ",\"hz\":" +
               fixedDecimal(h.frequencyHz, 3) + ",\"dbfs\":" + fixedDecimal(h.levelDbfs, 2) + ",\"dbc\":" +
               fixedDecimal(h.levelDbc, 2) + ",\"under_noise\":" + (h.underNoise ? "true" : "false") + "}");
    }
    out += "\"harmonics\":[" + joined(harmonics, ",");
    std::vector<std::string> brokenNames;
    for (const std::string& name : broken) brokenNames.push_back(jsonString(name));
    return out + "],\"broken\":[" + joined(brokenNames, ",") + "]}\n";
}

// These 21 names must match what distortionCsvLine writes, in order: ten figures, the harmonics 2
// to 10, then limits and broken. The loop there runs to kHighestHarmonic, so a change to that
// constant needs a change here.
std::string_view distortionCsvColumns()
{
    return "fundamental_hz,fundamental_dbfs,thd_percent,thd_db,thdn_percent,thdn_db,sinad_db,snr_db,sfdr_db,"
           "enob_bits,h2_dbc,h3_dbc,h4_dbc,h5_dbc,h6_dbc,h7_dbc,h8_dbc,h9_dbc,h10_dbc,limits,broken";
}

std::string distortionCsvComments(const DistortionFigures& figures)
{
    std::string line = distortionCsvLine(figures, {});
    // Takes off the line feed that distortionCsvLine ends with, so that the CR LF added below is
    // the only line end. No bounds are passed, so the broken column is empty.
    line.pop_back();
    return "# distortion (" + distortionReadouts(figures).method + "): columns " + std::string(distortionCsvColumns()) +
           "\r\n# distortion: " + line + "\r\n";
}

// Every column keeps its comma when its value is missing, so the columns line up whether or not a
// tone was found.
std::string distortionCsvLine(const DistortionFigures& f, std::span<const std::string> broken)
{
    const bool found = f.found;
    const auto value = [&](double x, int decimals) { return found ? number(x, decimals) : std::string(); };
    std::string out = value(f.fundamentalHz, 3) + "," + value(f.fundamentalDbfs.value, 2) + "," +
                      (found ? percentText(f.thdDb.value) : "") + "," + value(f.thdDb.value, 2) + "," +
                      (found ? percentText(f.thdnDb.value) : "") + "," + value(f.thdnDb.value, 2) + "," +
                      value(f.sinadDb.value, 2) + "," + value(f.snrDb.value, 2) + "," + value(f.sfdrDb.value, 2) +
                      "," + value(f.enobBits.value, 2);
    for (int order = 2; order <= kHighestHarmonic; ++order) {
        // Harmonics are looked up by their order, not their position, so one missing from the list
        // leaves its own column empty and does not shift the later ones.
        const auto h = std::find_if(f.harmonics.begin(), f.harmonics.end(),
                                    [&](const Harmonic& x) { return x.order == order; });
        out += ',';
        // A harmonic under the noise is also left empty, since its level is only a ceiling; the
        // JSON keeps the value and flags it with under_noise.
        if (h != f.harmonics.end() && !h->underNoise) out += fixedDecimal(h->levelDbc, 2);
    }
    // The marks as figure:mark words, and the broken bounds, each a space-separated list.
    std::vector<std::string> marks;
    // A clipped THD figure gives the word thd:clipping. Spaces separate the words because a comma
    // would start a new column.
    for (const NamedFigure& named : namedFigures(f))
        for (const std::string_view mark : limitNames(found ? named.figure->limits : 0))
            marks.push_back(std::string(named.name) + ":" + std::string(mark));
    return out + "," + joined(marks, " ") + "," + joined(broken, " ") + "\n";
}

namespace {

// Gives the marks with their leading spaces and brackets, as in "  (clipping, few periods)", or
// nothing at all, so callers can append the result without a test.
std::string marksInWords(const DistortionFigures& f, unsigned limits)
{
    std::vector<std::string> words;
    if (limits & kLimitInputFloor)
        words.emplace_back(f.format == InputFormat::Unsigned8 ? "8-bit input" : "instrument floor");
    if (limits & kLimitClipping) words.emplace_back("clipping");
    if (limits & kLimitBandPastNyquist) words.push_back("band cut at " + shortDecimal(f.bandHighHz, 1) + " Hz");
    if (limits & kLimitFewPeriods) words.emplace_back("few periods");
    if (limits & kLimitLostAudio) words.emplace_back("lost audio");
    return words.empty() ? std::string() : "  (" + joined(words, ", ") + ")";
}

} // namespace

DistortionReadouts distortionReadouts(const DistortionFigures& f)
{
    DistortionReadouts r;
    // Set before the check for a tone, so the method is shown, and is there for
    // distortionCsvComments, even when nothing was found.
    r.method = shortDecimal(f.bandLowHz, 1) + "-" + shortDecimal(f.bandHighHz, 1) + " Hz, " +
               (f.weighting == Weighting::A ? "A-weighted, " : "") + std::string(windowName(kDistortionWindow));
    if (!f.found) {
        r.fundamentalHz = r.fundamentalLevel = r.thd = r.thdn = r.sinad = r.snr = r.sfdr = r.enob = "-";
        return r;
    }
    const auto db = [&](const Figure& x) { return fixedDecimal(x.value, 2) + " dB" + marksInWords(f, x.limits); };
    const auto ratio = [&](const Figure& x) {
        return percentText(x.value) + " %  " + fixedDecimal(x.value, 2) + " dB" + marksInWords(f, x.limits);
    };
    r.fundamentalHz = fixedDecimal(f.fundamentalHz, 2) + " Hz";
    r.fundamentalLevel = fixedDecimal(f.fundamentalDbfs.value, 2) + " dBFS" + marksInWords(f, f.fundamentalDbfs.limits);
    r.thd = ratio(f.thdDb);
    r.thdn = ratio(f.thdnDb);
    r.sinad = db(f.sinadDb);
    r.snr = db(f.snrDb);
    r.sfdr = db(f.sfdrDb);
    r.enob = fixedDecimal(f.enobBits.value, 2) + " bits" + marksInWords(f, f.enobBits.limits);
    for (const Harmonic& h : f.harmonics) {
        // The same prefix goes before both levels, as both are ceilings for a harmonic under the
        // noise.
        const std::string under = h.underNoise ? "< " : "";
        r.harmonics.push_back({std::to_string(h.order), fixedDecimal(h.frequencyHz, 1),
                               under + fixedDecimal(h.levelDbfs, 2), under + fixedDecimal(h.levelDbc, 2)});
    }
    return r;
}

} // namespace quavera::meter
