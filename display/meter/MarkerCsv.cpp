/*
 * Writes peaks and marker readings as "#" lines and inserts such lines into a finished CSV. The
 * two list writers end each line with CR LF, so their texts can be joined and handed to
 * withCommentLines as they are.
 */
#include "display/meter/MarkerCsv.h"

#include "display/meter/DecimalText.h"

namespace quavera::meter {

namespace {

constexpr std::string_view kEnd = "\r\n";

std::string noteColumns(const std::optional<Note>& note)
{
    // Without a note the lone comma still separates two empty columns, name and cents.
    return note ? note->name + "," + std::to_string(note->cents) : std::string(",");
}

std::string levelColumn(double db)
{
    // At or below kSilenceDb there is no level to give, so the column stays empty.
    return db > kSilenceDb ? fixedDecimal(db, 2) : std::string();
}

} // namespace

std::string peakCsvComments(std::span<const Peak> peaks)
{
    if (peaks.empty())
        return {};
    std::string text = "# peak columns: rank,frequency_hz,level_dbfs,note,cents" + std::string(kEnd);
    int rank = 0;
    for (const Peak& peak : peaks)
        text += "# peak: " + std::to_string(++rank) + "," + fixedDecimal(peak.frequencyHz, 3) + "," +
                levelColumn(peak.levelDb) + "," + noteColumns(noteOf(peak.frequencyHz)) + std::string(kEnd);
    return text;
}

std::string markerCsvComments(std::span<const MarkerReading> readings)
{
    if (readings.empty())
        return {};
    std::string text =
        "# marker columns: marker,frequency_hz,level_dbfs,note,cents,delta_from,delta_hz,delta_db" + std::string(kEnd);
    for (const MarkerReading& r : readings) {
        text += "# marker: " + std::to_string(r.number) + "," + fixedDecimal(r.frequencyHz, 3) + "," +
                levelColumn(r.levelDb) + "," + noteColumns(r.note) + ",";
        // The first marker has no difference, and two commas then stand for three empty columns. A
        // difference without a level keeps its from and hz and leaves only the last column empty.
        if (r.difference)
            text += std::to_string(r.difference->from) + "," + fixedDecimal(r.difference->hz, 3) + "," +
                    (r.difference->db ? fixedDecimal(*r.difference->db, 2) : std::string());
        else
            text += ",,";
        text += kEnd;
    }
    return text;
}

std::string withCommentLines(std::string_view csv, std::string_view lines)
{
    // Past every line that begins with "#", from the first.
    std::size_t at = 0;
    // A CSV that does not begin with "#" gets the lines at its very start.
    while (at < csv.size() && csv[at] == '#') {
        const std::size_t end = csv.find('\n', at);
        at = end == std::string_view::npos ? csv.size() : end + 1;
    }
    std::string text(csv.substr(0, at));
    text += lines;
    text += csv.substr(at);
    return text;
}

} // namespace quavera::meter
