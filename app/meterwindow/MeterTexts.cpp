/*
 * Turns the measuring window's numbers and status phrases into text in the user's language and
 * locale. Every fractional figure goes through decimalText, so the decimal sign and the minus look
 * the same wherever a number appears. The frequency, level and difference functions add a unit
 * and, where needed, a plus sign, and describePlot joins their results into sentences. Nothing is
 * kept between calls except one compiled pattern, so the functions can be called in any order.
 */
#include "app/meterwindow/MeterTexts.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace quavera {

namespace {

// A text marked with QT_TRANSLATE_NOOP("MeterTexts", ...), in the user's language.
QString inWords(const char* text)
{
    // The context has to match the one in the QT_TRANSLATE_NOOP marks, or the lookup finds nothing
    // and the text comes back untranslated.
    return QCoreApplication::translate("MeterTexts", text);
}

} // namespace

QString decimalText(double value, int decimals)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // The locale may write its minus as a plain hyphen, so whatever sign it uses is swapped for
    // U+2212 after formatting.
    return locale.toString(value, 'f', decimals).replace(locale.negativeSign(), QString(QChar(0x2212)));
}

namespace {

// Two decimals below 1 kHz, one from there on, chosen by the figure as it is written: a
// 1 kHz tone read at 999.996 Hz would otherwise show "1000.00 Hz", and "1000.0 Hz" the next
// moment at 1000.004 Hz. A difference below zero counts by its size, as one above.
int frequencyDecimals(double hz)
{
    // Compares whole hundredths: 999.994 Hz gives 99999 and keeps two decimals, while 999.996 Hz
    // gives 100000 and takes one.
    return std::round(std::abs(hz) * 100) < 100000 ? 2 : 1;
}

} // namespace

QString tickLabelText(const std::string& label)
{
    // The label comes with a point and a hyphen whatever the locale, so the characters are
    // exchanged without parsing the number; a suffix such as the k in "1.5k" stays.
    return QString::fromStdString(label)
        .replace(QLatin1Char('.'), QLocale().decimalPoint())
        .replace(QLatin1Char('-'), QChar(0x2212));
}

QString frequencyText(double hz)
{
    return inWords(QT_TRANSLATE_NOOP("MeterTexts", "%1 Hz")).arg(decimalText(hz, frequencyDecimals(hz)));
}

QString frequencyDifferenceText(double hz)
{
    const QString figure = decimalText(hz, frequencyDecimals(hz));
    // Only the plus is added here, and zero gets it too; a minus is already in the figure.
    return inWords(QT_TRANSLATE_NOOP("MeterTexts", "%1 Hz")).arg(hz >= 0 ? QStringLiteral("+") + figure : figure);
}

QString levelText(double db)
{
    if (db <= meter::kSilenceDb)
        return inWords(QT_TRANSLATE_NOOP("MeterTexts", "silence"));
    return inWords(QT_TRANSLATE_NOOP("MeterTexts", "%1 dBFS")).arg(decimalText(db, 1));
}

QString differenceText(double db)
{
    // 0.05 is where one decimal starts to show 0.1. A difference of 0.04 reads "0.0 dB", without a
    // plus that would contradict the zero.
    const QString sign = db >= 0.05 ? QStringLiteral("+") : QString();
    return inWords(QT_TRANSLATE_NOOP("MeterTexts", "%1 dB")).arg(sign + decimalText(db, 1));
}

QString noteText(const meter::Note& note)
{
    // The sign is written apart from the size, so -21 becomes a true minus and "21", and zero
    // reads "+0".
    const QString cents = (note.cents < 0 ? QString(QChar(0x2212)) : QStringLiteral("+")) +
                          QLocale().toString(std::abs(note.cents));
    return inWords(QT_TRANSLATE_NOOP("MeterTexts", "%1 %2 cents")).arg(QString::fromStdString(note.name), cents);
}

QString translated(const meter::Phrase& phrase)
{
    if (phrase.empty())
        return QString();
    QString text = QCoreApplication::translate("MeterStatus", phrase.pattern);
    // All places at once: a value that holds "%2" stays as it is.
    QStringList values;
    for (const std::string& value : phrase.values)
        values.append(QString::fromStdString(value));
    // Each count needs its own call, because chained arg() calls would search values already put
    // in.
    switch (values.size()) {
    case 0: return text;
    case 1: return text.arg(values[0]);
    case 2: return text.arg(values[0], values[1]);
    default: return text.arg(values[0], values[1], values[2]);
    }
}

QString linkedText(const QString& plain)
{
    // The last character may not be punctuation, so a full stop or comma that ends the sentence
    // stays outside the link.
    static const QRegularExpression address(QStringLiteral("https?://[^\\s<>]*[^\\s<>.,;:]"));
    QString html;
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator found = address.globalMatch(plain); found.hasNext();) {
        const QRegularExpressionMatch match = found.next();
        // Addresses are found in the plain text and escaped only afterwards; escaping first would
        // put entities such as &amp; into what the pattern reads.
        const QString url = match.captured().toHtmlEscaped();
        // One arg() call fills both places, so percent signs inside the address are left alone.
        html += plain.mid(done, match.capturedStart() - done).toHtmlEscaped() +
                QStringLiteral("<a href=\"%1\">%1</a>").arg(url);
        done = match.capturedEnd();
    }
    html += plain.mid(done).toHtmlEscaped();
    return QStringLiteral("<div style=\"white-space:pre\">") + html + QStringLiteral("</div>");
}

QString describePlot(const PlotFacts& facts)
{
    if (!facts.traced)
        return inWords(QT_TRANSLATE_NOOP("MeterTexts", "No spectrum yet."));
    const QString axis = facts.logarithmic ? inWords(QT_TRANSLATE_NOOP("MeterTexts", "logarithmic frequency axis")) : inWords(QT_TRANSLATE_NOOP("MeterTexts", "linear frequency axis"));
    QString shown;
    switch (facts.averaging.mode) {
    case meter::AveragingMode::Off:
        shown = inWords(QT_TRANSLATE_NOOP("MeterTexts", "last block"));
        break;
    case meter::AveragingMode::Exponential:
        shown = inWords(QT_TRANSLATE_NOOP("MeterTexts", "exponential average over %1 s")).arg(decimalText(facts.averaging.timeConstantSeconds, 1));
        break;
    case meter::AveragingMode::Blocks:
        shown = inWords(QT_TRANSLATE_NOOP("MeterTexts", "power average of %1 blocks")).arg(facts.averaging.blocks);
        break;
    }
    if (facts.hold)
        shown = inWords(QT_TRANSLATE_NOOP("MeterTexts", "%1 and peak hold")).arg(shown);
    // A lowered or raised top level counts as zoomed even with the whole band shown; the missing
    // ends are then read as 0 and the Nyquist frequency.
    const bool zoomed = facts.span || facts.topDb != 0;
    // The difference is tested first, so a zoomed difference takes its wording and has its span
    // added as a sentence below.
    QString text =
        facts.difference
            ? inWords(QT_TRANSLATE_NOOP("MeterTexts",
                                        "Difference of the %4 from the reference, from 0 to %1 Hz, %2, %3 dB across 0 dB."))
                  .arg(decimalText(facts.nyquistHz, 0), axis, decimalText(facts.rangeDb, 0), shown)
        : zoomed
            ? inWords(QT_TRANSLATE_NOOP("MeterTexts", "Spectrum from %1 to %2, %3, %4 dB range below %5, %6."))
                  .arg(frequencyText(facts.span ? facts.span->lowHz : 0),
                       frequencyText(facts.span ? facts.span->highHz : facts.nyquistHz), axis,
                       decimalText(facts.rangeDb, 0), levelText(facts.topDb), shown)
            : inWords(QT_TRANSLATE_NOOP("MeterTexts", "Spectrum from 0 to %1 Hz, %2, %3 dB range, %4."))
                  .arg(decimalText(facts.nyquistHz, 0), axis, decimalText(facts.rangeDb, 0), shown);
    if (facts.difference && facts.span)
        text += QLatin1Char(' ') + inWords(QT_TRANSLATE_NOOP("MeterTexts", "Shown from %1 to %2."))
                                       .arg(frequencyText(facts.span->lowHz), frequencyText(facts.span->highHz));
    // The difference sentence already names the reference, so it is not mentioned twice.
    if (facts.reference && !facts.difference)
        text += QLatin1Char(' ') + inWords(QT_TRANSLATE_NOOP("MeterTexts", "A reference is drawn beside it."));
    if (facts.peak)
        text += QLatin1Char(' ') + inWords(QT_TRANSLATE_NOOP("MeterTexts", "Strongest peak at %1, %2."))
                                       .arg(frequencyText(facts.peak->frequencyHz), levelText(facts.peak->levelDb));
    else
        text += QLatin1Char(' ') + inWords(QT_TRANSLATE_NOOP("MeterTexts", "No peak."));
    for (const PlotFacts::Reading& marker : facts.markers)
        text += QLatin1Char(' ') + inWords(QT_TRANSLATE_NOOP("MeterTexts", "%1 at %2, %3."))
                                       .arg(marker.name, frequencyText(marker.frequencyHz), levelText(marker.levelDb));
    return text;
}

} // namespace quavera
