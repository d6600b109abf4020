/*
 * Describes --measure and the options that go with it to Qt's parser, then turns what was typed
 * into a MeasureRequest. ReadMeasureOptions needs a parser that knows these same options and has
 * already parsed the arguments. It stops at the first option it cannot accept and hands back an
 * untranslated text with the offending value, so the caller can word the refusal later. An option
 * that was not given leaves its field of the request as it was.
 */
#include "app/commandline/MeasureOptions.h"

#include <QCoreApplication>

#include <cmath>

namespace quavera {

namespace {

// Puts a refused value in quotes, so that an empty or blank one still shows in the message.
QString quoted(const QString& value)
{
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// A frequency in Hz: a finite number, at least `lowest`.
std::optional<double> frequency(const QString& text, double lowest)
{
    bool number = false;
    const double hz = text.toDouble(&number);
    if (!number || !std::isfinite(hz) || hz < lowest) return std::nullopt;
    return hz;
}

// The options' words, in the language of the installed translators.
QString translated(const char* text)
{
    // The context must be the one given to QT_TRANSLATE_NOOP below, or the lookup finds nothing
    // and returns the English text.
    return QCoreApplication::translate("CommandLine", text);
}

} // namespace

// Each description is translated while the object is built, so translators installed later do not
// change it. An option with a value name (HZ, LO-HI) expects a value; measure has none and is a
// plain switch.
MeasureOptions::MeasureOptions()
    : measure(QStringLiteral("measure"),
              translated(QT_TRANSLATE_NOOP("CommandLine", "Record without a window for --seconds of sound (default 1) from the "
                             "source's own 32-bit float stream (--source, else the default), at "
                             "its own rate, and print the "
                             "distortion and noise figures of its strongest tone once: THD and "
                             "THD+N in % and dB, SINAD, SNR and SFDR in dB, ENOB, the fundamental "
                             "and the harmonics 2 to 10, each figure with what limits it "
                             "(input-floor, clipping, band-past-nyquist, few-periods, lost-audio). Exits with "
                             "status 3 when a figure is outside a --limit."))),
      fundamental(QStringLiteral("fundamental"),
                  translated(QT_TRANSLATE_NOOP("CommandLine", "With --measure: measure the tone nearest HZ instead of the strongest.")),
                  QStringLiteral("HZ")),
      band(QStringLiteral("band"),
           translated(QT_TRANSLATE_NOOP("CommandLine", "With --measure: the band of THD+N, SNR and the harmonics, in Hz "
                          "(default 20-20000; cut at half the source's rate).")),
           QStringLiteral("LO-HI")),
      weighting(QStringLiteral("weighting"),
                translated(QT_TRANSLATE_NOOP("CommandLine", "With --measure: A weighs the noise and distortion of THD+N, SINAD, "
                               "SNR and ENOB by the IEC 61672 A curve; Z (the default) does not.")),
                QStringLiteral("A|Z")),
      format(QStringLiteral("format"),
             translated(QT_TRANSLATE_NOOP("CommandLine", "With --measure: print one JSON object (json, the default) or one CSV "
                            "line (csv) with the columns fundamental_hz, fundamental_dbfs, "
                            "thd_percent, thd_db, thdn_percent, thdn_db, sinad_db, snr_db, "
                            "sfdr_db, enob_bits, h2_dbc .. h10_dbc, limits, broken.")),
             QStringLiteral("json|csv")),
      limit(QStringLiteral("limit"),
            translated(QT_TRANSLATE_NOOP("CommandLine", "With --measure: a bound on a figure, given once for each: a maximum "
                           "for thd-percent, thd-db, thdn-percent and thdn-db, a minimum for "
                           "sinad-db, snr-db, sfdr-db and enob-bits (thdn-db=-80, snr-db=90). "
                           "A figure outside it, or no tone at all, ends with status 3.")),
            QStringLiteral("NAME=VALUE"))
{
}

// The pointers lead into this object: they hold only while it lives, and a copy of it has its own.
std::vector<const QCommandLineOption*> MeasureOptions::all() const
{
    return {&measure, &fundamental, &band, &weighting, &format, &limit};
}

// On a refusal the request may be partly filled, since the options are read one after the other
// and those before the bad one are already stored. It should then not be used.
std::optional<MeasureRefusal> ReadMeasureOptions(const QCommandLineParser& parser, const MeasureOptions& options,
                                                 MeasureRequest& request)
{
    if (!parser.isSet(options.measure)) {
        // The first option found in the order of all() is the one named. measure itself is in that
        // list but cannot match here, as it is known to be unset.
        for (const QCommandLineOption* option : options.all())
            if (parser.isSet(*option))
                return MeasureRefusal{QT_TRANSLATE_NOOP("CommandLine", "%1 goes with --measure only"),
                                      QStringLiteral("--") + option->names().constFirst()};
        // A command line without any of these options leaves the request untouched.
        return std::nullopt;
    }
    meter::DistortionSettings& settings = request.settings;
    if (parser.isSet(options.fundamental)) {
        const QString text = parser.value(options.fundamental);
        // The lower bound of frequency() is inclusive, so "0" passes it and is turned down by the
        // test that follows.
        const auto hz = frequency(text, 0);
        if (!hz || *hz <= 0)
            return MeasureRefusal{
                QT_TRANSLATE_NOOP("CommandLine", "--fundamental takes a frequency in Hz above 0, not %1"), quoted(text)};
        settings.fundamentalHz = *hz;
    }
    if (parser.isSet(options.band)) {
        const QString text = parser.value(options.band);
        // Exactly two parts are wanted: "20-20000" gives 20 and 20000. A minus sign or a negative
        // exponent adds a part, so "-5-100" and "1e-3-50" are refused, and "20-" fails on its
        // empty second half.
        const QStringList ends = text.split(QLatin1Char('-'));
        const auto low = ends.size() == 2 ? frequency(ends[0], 0) : std::nullopt;
        const auto high = ends.size() == 2 ? frequency(ends[1], 0) : std::nullopt;
        // A band may start at 0 but must have some width: "100-100" is refused. The upper end is
        // not held against a sampling rate here, as none is known yet.
        if (!low || !high || *high <= *low)
            return MeasureRefusal{QT_TRANSLATE_NOOP("CommandLine", "--band takes LO-HI in Hz, LO below HI, not %1"),
                                  quoted(text)};
        settings.bandLowHz = *low;
        settings.bandHighHz = *high;
    }
    if (parser.isSet(options.weighting)) {
        // value() gives the last occurrence when an option is repeated, so the later one wins here
        // and for the other single-valued options.
        const QString text = parser.value(options.weighting);
        if (text.compare(QLatin1String("A"), Qt::CaseInsensitive) == 0)
            settings.weighting = meter::Weighting::A;
        else if (text.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0)
            settings.weighting = meter::Weighting::Z;
        else
            return MeasureRefusal{QT_TRANSLATE_NOOP("CommandLine", "--weighting takes A or Z, not %1"), quoted(text)};
    }
    // Unlike the weighting, the format is matched with its case: "JSON" is refused while "a" is a
    // valid weighting.
    if (parser.isSet(options.format)) {
        const QString text = parser.value(options.format);
        if (text == QLatin1String("json"))
            request.format = MeasureRequest::Format::Json;
        else if (text == QLatin1String("csv"))
            request.format = MeasureRequest::Format::Csv;
        else
            return MeasureRefusal{QT_TRANSLATE_NOOP("CommandLine", "--format takes json or csv, not %1"), quoted(text)};
    }
    // values() gives every occurrence in the order typed, so each --limit adds a bound instead of
    // replacing the one before.
    for (const QString& text : parser.values(options.limit)) {
        std::string why;
        const auto bound = meter::readFigureBound(text.toStdString(), why);
        // The reader's own reason becomes the whole message: the text is just "%1", so there is
        // nothing in it to translate and the value is not quoted.
        if (!bound) return MeasureRefusal{"%1", QString::fromStdString(why)};
        request.bounds.push_back(*bound);
    }
    return std::nullopt;
}

} // namespace quavera
