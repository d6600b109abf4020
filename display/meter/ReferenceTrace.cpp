/*
 * Builds a ReferenceTrace from the view (keptReference) or from a file (readReferenceCsv), writes
 * it out, and compares live spectra with it. Powers are held linear and turned to dB for writing,
 * interpolating and subtracting; what referenceCsv writes, readReferenceCsv reads back, rounded to
 * the decimals written. differenceDb asks referenceLevelAt bin by bin, and differencePlacing needs
 * its result together with the same live powers. Nothing is kept between calls.
 */
#include "display/meter/ReferenceTrace.h"

#include "analysis/meter/Readouts.h"
#include "base/text/OneLine.h"
#include "display/meter/DecimalText.h"

#include <charconv>
#include <cmath>

namespace quavera::meter {

namespace {

constexpr std::string_view kEnd = "\r\n";
constexpr std::string_view kProgramLine = "# Quavera Meter";
constexpr std::string_view kFrequencyColumn = "Frequency (Hz)";
constexpr std::string_view kReferenceColumn = "Reference (dBFS)";
// The view's average columns: "Average (dBFS)", or "Front Left average (dBFS)" of a channel.
constexpr std::string_view kAverageColumnEnd = "verage (dBFS)";
// The frequencies are written with three decimals; the bins' spacing is read from the last.
constexpr double kFrequencyToleranceHz = 0.002;
constexpr double kHighestFrequencyHz = 1e6;
// A band at least this wide, so that its bins stay apart when written with three decimals.
constexpr double kNarrowestBandHz = 1;

// The lines naming the settings a trace was measured under, as the view's CSV and the
// reference's own file write them; other comment lines (the distortion figures, the peak
// list, the markers) say what was measured, and stay behind.
constexpr std::string_view kSettingNames[] = {"reference:", "source:", "rate:", "format:", "transform:",
                                              "window:", "averaging:", "view:", "levels:"};

bool namesASetting(std::string_view line)
{
    for (const std::string_view name : kSettingNames)
        if (line.starts_with(name))
            return true;
    return false;
}

// A setting's line as it is kept: on one line, cut at a character's start to its room.
std::string keptSetting(std::string_view line)
{
    std::string kept = OneLine(line);
    if (kept.size() > kLargestReferenceSettingBytes) {
        // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut steps back to that
        // character's first byte. With a three-byte character starting at byte 239, the cut moves
        // from 240 to 239 and the character is dropped whole instead of being broken.
        std::size_t cut = kLargestReferenceSettingBytes;
        while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xc0) == 0x80)
            --cut;
        kept.resize(cut);
    }
    return kept;
}

// The parts are views into text, which must outlive them. Empty parts are kept: "a,,b" gives
// three, and an empty text gives one. There is therefore at least one part, which the reader's
// header.front() relies on.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// A whole field as a finite number in the C locale, as the view writes it.
std::optional<double> numberIn(std::string_view field)
{
    double value = 0;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::fixed);
    // from_chars takes "inf" and "nan" as numbers, hence the isfinite test. The pointer test
    // refuses leftovers: "12 " stops at the space, and "1e3" at the e, as the fixed format takes
    // no exponent.
    if (field.empty() || result.ec != std::errc() || result.ptr != field.data() + field.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The level column: the reference's own, else the first average, else none.
std::optional<std::size_t> levelColumn(const std::vector<std::string_view>& header)
{
    for (std::size_t c = 1; c < header.size(); ++c)
        if (header[c] == kReferenceColumn)
            return c;
    for (std::size_t c = 1; c < header.size(); ++c)
        if (endsWith(header[c], kAverageColumnEnd))
            return c;
    return std::nullopt;
}

ReferenceRead refused(const char* pattern, std::vector<std::string> values = {})
{
    return ReferenceRead{std::nullopt, Phrase{pattern, std::move(values)}};
}

} // namespace

ReferenceTrace keptReference(std::span<const double> powers, double binHz, std::string_view viewCsv,
                             std::string_view what)
{
    ReferenceTrace reference;
    reference.binHz = binHz;
    reference.powers.assign(powers.begin(), powers.end());
    reference.settings.push_back(keptSetting("reference: " + std::string(what)));
    std::vector<std::string_view> lines = split(viewCsv, '\n');
    for (std::size_t i = 1; i < lines.size() && reference.settings.size() < kLargestReferenceSettings; ++i) {
        std::string_view line = lines[i];
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.starts_with("# "))
            break;
        if (namesASetting(line.substr(2)))
            reference.settings.push_back(keptSetting(line.substr(2)));
    }
    return reference;
}

std::string referenceCsv(const ReferenceTrace& reference)
{
    std::string text(kProgramLine);
    text += kEnd;
    for (const std::string& setting : reference.settings) {
        text += "# ";
        // The settings are open to change by whoever holds the trace, so they are made one line
        // again here; a line break inside one would start a line the reader takes for a header or
        // a bin.
        text += keptSetting(setting);
        text += kEnd;
    }
    text += kFrequencyColumn;
    text += ',';
    text += kReferenceColumn;
    text += kEnd;
    for (std::size_t k = 0; k < reference.powers.size(); ++k) {
        text += fixedDecimal(static_cast<double>(k) * reference.binHz, 3);
        text += ',';
        text += fixedDecimal(levelDb(reference.powers[k]), 2);
        text += kEnd;
    }
    return text;
}

ReferenceRead readReferenceCsv(std::string_view text)
{
    if (text.size() > kLargestReferenceFileBytes)
        return refused(QUAVERA_PHRASE("MeterStatus", "The file is larger than %1 MB."),
                       {std::to_string(kLargestReferenceFileBytes >> 20)});
    // A UTF-8 byte order mark would hide the first line's "#" and have that line refused as a
    // header.
    if (text.starts_with("\xef\xbb\xbf"))
        text.remove_prefix(3);

    std::vector<std::string> settings;
    std::vector<std::string_view> header;
    std::optional<std::size_t> column;
    std::vector<double> frequencies;
    std::vector<double> levels;
    std::size_t lineNumber = 0;
    for (std::string_view line : split(text, '\n')) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string number = std::to_string(lineNumber);
        if (line.starts_with("#")) {
            const std::string_view comment = line.substr(line.starts_with("# ") ? 2 : 1);
            // An empty header means it has not been reached yet. Comments further down, even
            // between bins, are skipped without being kept.
            if (header.empty() && namesASetting(comment) && settings.size() < kLargestReferenceSettings)
                settings.push_back(keptSetting(comment));
            continue;
        }
        if (header.empty()) {
            if (line.empty())
                continue;
            header = split(line, ',');
            if (header.front() != kFrequencyColumn)
                return refused(QUAVERA_PHRASE("MeterStatus",
                                              "Line %1 is neither a comment nor the header naming the columns."),
                               {number});
            if (header.size() > kLargestReferenceColumns)
                return refused(QUAVERA_PHRASE("MeterStatus", "The header names more than %1 columns."),
                               {std::to_string(kLargestReferenceColumns)});
            column = levelColumn(header);
            if (!column)
                return refused(QUAVERA_PHRASE("MeterStatus", "The header names no reference or average column."));
            continue;
        }
        // The bins end at the first empty line; what follows is not theirs.
        if (line.empty())
            break;
        if (frequencies.size() == kLargestReferenceBins)
            return refused(QUAVERA_PHRASE("MeterStatus", "The file holds more than %1 bins."),
                           {std::to_string(kLargestReferenceBins)});
        const std::vector<std::string_view> fields = split(line, ',');
        if (fields.size() != header.size())
            return refused(QUAVERA_PHRASE("MeterStatus", "Line %1 does not hold one number for each column."), {number});
        // Columns that are not used must hold numbers too. The loop also covers fields[0] and
        // fields[*column], so numberIn's results are dereferenced below without another test.
        for (const std::string_view field : fields)
            if (!numberIn(field))
                return refused(QUAVERA_PHRASE("MeterStatus", "Line %1 does not hold one number for each column."),
                               {number});
        const double level = *numberIn(fields[*column]);
        if (level < kSilenceDb || level > kHighestReferenceDb)
            return refused(QUAVERA_PHRASE("MeterStatus", "Line %1 holds a level outside %2 to %3 dBFS."),
                           {number, shortDecimal(kSilenceDb, 0), shortDecimal(kHighestReferenceDb, 0)});
        frequencies.push_back(*numberIn(fields[0]));
        levels.push_back(level);
    }
    if (header.empty())
        return refused(QUAVERA_PHRASE("MeterStatus", "The file has no header naming the columns."));
    if (frequencies.size() < 2)
        return refused(QUAVERA_PHRASE("MeterStatus", "The file holds fewer than two bins."));

    // The bins of one transform: from 0 Hz, evenly spaced.
    const double binHz = frequencies.back() / static_cast<double>(frequencies.size() - 1);
    // Taking the spacing from the last bin keeps rounding small: bins 0.732421875 Hz apart are
    // written from 0.732 on, and 32768 steps of 0.732 would end at 23986.176 Hz instead of 24000.
    // The lower bound also keeps binHz above zero, which referenceLevelAt needs.
    if (!(frequencies.back() >= kNarrowestBandHz) || frequencies.back() > kHighestFrequencyHz)
        return refused(QUAVERA_PHRASE("MeterStatus", "The frequencies are not the bins of one transform."));
    // Three decimals put a frequency off by up to 0.0005 Hz, and the last one's own error adds at
    // most as much, so the tolerance covers both. At k = 0 this also demands a start at 0 Hz.
    for (std::size_t k = 0; k < frequencies.size(); ++k)
        if (std::abs(frequencies[k] - static_cast<double>(k) * binHz) > kFrequencyToleranceHz)
            return refused(QUAVERA_PHRASE("MeterStatus", "The frequencies are not the bins of one transform."));

    ReferenceTrace reference;
    reference.binHz = binHz;
    reference.settings = std::move(settings);
    reference.powers.reserve(levels.size());
    // Undoes levelDb: -20 dB becomes 0.01. The silence level becomes a power of zero, not a tiny
    // one, so a bin without power comes back as it was.
    for (const double level : levels)
        reference.powers.push_back(level <= kSilenceDb ? 0.0 : std::pow(10.0, level / 10));
    return ReferenceRead{std::move(reference), {}};
}

std::optional<double> referenceLevelAt(const ReferenceTrace& reference, double hz)
{
    if (reference.powers.empty() || !(reference.binHz > 0) || !(hz >= 0))
        return std::nullopt;
    const double place = hz / reference.binHz;
    const double last = static_cast<double>(reference.powers.size() - 1);
    // A live bin on one of the reference's is read there, not between it and its neighbour.
    constexpr double kSameBin = 1e-9;
    if (place > last + kSameBin)
        return std::nullopt;
    // The slack grows with place, as the division's rounding error does. A place up to kSameBin
    // past the last bin is also answered here, since it rounds to that bin.
    const double nearest = std::round(place);
    if (std::abs(place - nearest) <= kSameBin * std::max(1.0, place))
        return levelDb(reference.powers[static_cast<std::size_t>(nearest)]);
    // What gets here lies between two bins, so k + 1 exists. With bins 10 Hz apart, 25 Hz gives
    // place 2.5, k = 2 and t = 0.5: halfway in dB between bins 2 and 3.
    const auto k = static_cast<std::size_t>(place);
    const double t = place - static_cast<double>(k);
    const double from = levelDb(reference.powers[k]);
    return from + t * (levelDb(reference.powers[k + 1]) - from);
}

std::vector<double> differenceDb(std::span<const double> livePowers, double binHz, const ReferenceTrace& reference)
{
    std::vector<double> difference;
    difference.reserve(livePowers.size());
    for (std::size_t k = 0; k < livePowers.size(); ++k) {
        const std::optional<double> level = referenceLevelAt(reference, static_cast<double>(k) * binHz);
        // Frequencies rise with k, so once a bin has no level the later ones have none either.
        // Stopping here keeps entry k of the result on live bin k.
        if (!level)
            break;
        difference.push_back(levelDb(livePowers[k]) - *level);
    }
    return difference;
}

std::vector<double> differencePlacing(std::span<const double> livePowers, std::span<const double> differenceDb)
{
    std::vector<double> placing;
    placing.reserve(differenceDb.size());
    // The reference's power is won back from the difference, since live dB less difference is
    // reference dB. A live power of 0.01 (-20 dB) with a difference of 10 dB gives -30 dB, or
    // 0.001, and a sum of 0.011.
    for (std::size_t k = 0; k < differenceDb.size() && k < livePowers.size(); ++k)
        placing.push_back(livePowers[k] + std::pow(10.0, (levelDb(livePowers[k]) - differenceDb[k]) / 10));
    return placing;
}

} // namespace quavera::meter
