/*
 * Turns the program's arguments into a CommandLine that says what to do, or why the start is
 * refused. Options declares the options and registers them with a QCommandLineParser;
 * ReadCommandLine and HelpText each build their own, so reading and help share one list.
 * ReadCommandLine first looks for malformed options, then parses, then checks which options go
 * together, and last converts the values; the first failure ends it with a Refuse result. A
 * refusal carries its untranslated text and the offending value, which refusal() joins and
 * translates when asked.
 */
#include "app/commandline/CommandLine.h"

#include "analysis/Rates.h"
#include "analysis/meter/MeterRules.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quavera {

namespace {

// The texts of the command line, translated in this context.
constexpr char kContext[] = "CommandLine";

// Looks a text up among the installed translators and gives it back unchanged when they have none.
// The QT_TRANSLATE_NOOP marks elsewhere must name the same context as kContext, or the lookup
// misses their translations.
QString translated(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

// Switches without a value that only shape the window, one a row ({"name", "what it does"});
// main reads them with CommandLine::has(name).
struct WindowSwitch {
    // Without dashes; has() is asked for exactly this word.
    const char* name;
    // The source text; Options translates it when it is built.
    const char* description;
};
// A new row here is enough for the parser, the help and the checks in ReadCommandLine() to take
// the switch, as they all walk this table.
const std::vector<WindowSwitch>& windowSwitches()
{
    static const std::vector<WindowSwitch> switches = {
        {"meter", QT_TRANSLATE_NOOP("CommandLine", "Open the measuring window beside the main window.")},
    };
    return switches;
}

// Qt's own options, which the application object takes out of the arguments itself: the
// parser must know them only so as not to refuse them. Those that take a value, then those
// that do not.
const QStringList kQtValueOptions = {
    QStringLiteral("platform"),  QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"), QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"), QStringLiteral("session"),
    QStringLiteral("display"),   QStringLiteral("geometry"),
    QStringLiteral("style"),     QStringLiteral("stylesheet"),
};
const QStringList kQtSwitches = {
    QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
    QStringLiteral("dograb"),  QStringLiteral("sync"),
};

// The measuring window's transform sizes: the 8-bit stream's --peaks takes them up to
// 8192, --native every one. (The help and the refusals name the numbers in words of their
// own, for their translations.)
constexpr int kLargestSize = 8192;
// The table's last entry, so the table has to stay in ascending order for this to be its largest.
constexpr int kLargestNativeSize = std::end(meter::kMeterTransformSizes)[-1];
constexpr int kMostChannels = meter::kLargestChannels;

// The options of the program, in the order --help lists them, described in the language of
// the installed translators.
struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            translated(QT_TRANSLATE_NOOP("CommandLine", "Print this help and exit."))};
    QCommandLineOption version{
        QStringLiteral("version"),
        translated(QT_TRANSLATE_NOOP("CommandLine", "Print the version and the licence and exit."))};
    QCommandLineOption source{
        QStringLiteral("source"),
        translated(QT_TRANSLATE_NOOP("CommandLine",
                                     "Record the source NAME (as --list-sources names it) instead "
                                     "of the sound server's default, in the window or with --peaks.")),
        translated(QT_TRANSLATE_NOOP("CommandLine", "NAME"))};
    QCommandLineOption listSources{
        QStringLiteral("list-sources"),
        translated(QT_TRANSLATE_NOOP("CommandLine",
                                     "Print the sound server's sources, one a line: the name, a "
                                     "tab and the description; the default is marked "
                                     "\"(default)\". No window opens."))};
    QCommandLineOption peaks{
        QStringLiteral("peaks"),
        translated(QT_TRANSLATE_NOOP("CommandLine",
                                     "Record without a window and print one line per block of "
                                     "512 samples: seconds since the first block, the strongest "
                                     "peak's frequency in Hz (between bins, Hann window) and its "
                                     "level in dBFS, separated by commas; both empty for a silent "
                                     "block and until --size samples are in. Ends after "
                                     "--seconds, or on SIGINT or SIGTERM."))};
    QCommandLineOption rate{
        QStringLiteral("rate"),
        translated(QT_TRANSLATE_NOOP("CommandLine",
                                     "With --peaks: the sampling rate, one of 2000, 4000, 8000, "
                                     "11025, 22050 or 44100 (default 22050).")),
        translated(QT_TRANSLATE_NOOP("CommandLine", "HZ"))};
    QCommandLineOption seconds{
        QStringLiteral("seconds"),
        translated(QT_TRANSLATE_NOOP("CommandLine", "With --peaks: end after S seconds of sound.")),
        translated(QT_TRANSLATE_NOOP("CommandLine", "S"))};
    QCommandLineOption size{
        QStringLiteral("size"),
        translated(QT_TRANSLATE_NOOP("CommandLine",
                                     "With --peaks: the transform size, a power of two from 512 "
                                     "to 8192 (default 512); above 512 each line transforms the "
                                     "latest N samples.")),
        translated(QT_TRANSLATE_NOOP("CommandLine", "N"))};
    QCommandLineOption native{
        QStringLiteral("native"),
        translated(QT_TRANSLATE_NOOP("CommandLine",
                                     "With --peaks: record the source itself in 32-bit float at its "
                                     "own rate (8000 to 192000 Hz), not at --rate in 8 bits; blocks "
                                     "of 512 frames, levels down to the float floor, --size up to "
                                     "65536."))};
    QCommandLineOption channel{
        QStringLiteral("channel"),
        translated(QT_TRANSLATE_NOOP("CommandLine",
                                     "With --peaks --native or --measure: the channel to read, "
                                     "from 1 (default 1) to the source's count (at most 8).")),
        translated(QT_TRANSLATE_NOOP("CommandLine", "N"))};
    // The options that belong to --measure; ReadMeasureOptions() reads their values.
    MeasureOptions measure;
    // Filled by the constructor before all() is first called. all() hands out pointers into this
    // vector and the next, so neither may grow afterwards.
    std::vector<QCommandLineOption> window;
    std::vector<QCommandLineOption> qt;

    // Fills the two vectors, then registers everything with the parser, which keeps its own
    // copies. The texts take the language of the translators installed at this moment, so
    // translators have to be in place before.
    explicit Options(QCommandLineParser& parser)
    {
        // Qt's options are single-dash words (-platform xcb), so ours are read the same way.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        for (const WindowSwitch& option : windowSwitches())
            window.emplace_back(QString::fromUtf8(option.name), translated(option.description));
        // The value name is what makes an option take a value, both for the parser and for
        // refusedOption(); left out, "-platform xcb" would leave xcb as a stray argument.
        for (const QString& name : kQtValueOptions)
            qt.emplace_back(name, QString(), QStringLiteral("value"));
        for (const QString& name : kQtSwitches)
            qt.emplace_back(name, QString());
        // Has to come before addOption() below: the parser copies the option, and a flag set later
        // would not reach it.
        for (QCommandLineOption& option : qt)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        for (const QCommandLineOption* option : all())
            parser.addOption(*option);
        parser.setApplicationDescription(translated(QT_TRANSLATE_NOOP(
            "CommandLine",
            "Quavera: an audio spectrum analyser for the recording input.\n"
            "Without options it opens its window and records the sound server's default input.\n"
            "The window also takes Qt's options, such as -platform NAME, -display DISPLAY and "
            "-style STYLE.")));
    }

    // The order here is the order of the help. The pointers lead into this object and are good
    // only while it lives and stays where it is.
    std::vector<const QCommandLineOption*> all() const
    {
        std::vector<const QCommandLineOption*> options = {&help,  &version, &source, &listSources, &peaks,
                                                          &rate,  &seconds, &size,   &native,      &channel};
        for (const QCommandLineOption* option : measure.all())
            options.push_back(option);
        for (const QCommandLineOption& option : window)
            options.push_back(&option);
        for (const QCommandLineOption& option : qt)
            options.push_back(&option);
        return options;
    }

    // Finds an option by any of its names, written without dashes and in full: both "h" and "help"
    // give the help option. Null when there is none.
    const QCommandLineOption* named(const QString& name) const
    {
        for (const QCommandLineOption* option : all()) {
            if (option->names().contains(name))
                return option;
        }
        return nullptr;
    }
};

QString quoted(const QString& value)
{
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// Keeps the pointer why, not a copy, so it has to be a string literal or live as long as the
// result. refused takes the place of %1; left null, it marks a text without a placeholder.
CommandLine refuse(const char* why, QString refused = QString())
{
    CommandLine line;
    line.action = CommandLine::Action::Refuse;
    line.refusalText = why;
    line.refused = std::move(refused);
    return line;
}

// What the parser would refuse, found before it does, so that the refusal is worded as the
// program's other ones are: an option it does not know, a value missing at the end, a value
// given to a switch. Options are read as the parser reads them: one or two dashes before a
// word, a value after "=" or as the next argument, nothing after "--".
std::optional<CommandLine> refusedOption(const QStringList& arguments, const Options& options)
{
    // Starts at 1 to pass over the program's name.
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        if (argument == QLatin1String("--"))
            break;
        // Plain words and a lone "-" are no options; ReadCommandLine() refuses them later as
        // unexpected arguments.
        if (!argument.startsWith(QLatin1Char('-')) || argument.size() == 1)
            continue;
        // "--size=1024" is split into written "--size", which the refusal shows as typed, and name
        // "size", which is looked up.
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const QString written = equals < 0 ? argument : argument.left(equals);
        const QString name = written.mid(written.startsWith(QLatin1String("--")) ? 2 : 1);
        const QCommandLineOption* option = options.named(name);
        if (!option)
            return refuse(QT_TRANSLATE_NOOP("CommandLine", "unknown option %1"), quoted(written));
        const bool takesValue = !option->valueName().isEmpty();
        if (!takesValue && equals >= 0)
            return refuse(QT_TRANSLATE_NOOP("CommandLine", "%1 takes no value"), written);
        // Without "=", the increment steps over the value, so "--source -x" takes "-x" as the
        // source's name and not as an option. If that step reaches the end, the value is missing.
        // An empty value after "=" passes here and is left to the checks of the values.
        if (takesValue && equals < 0 && ++index == arguments.size())
            return refuse(QT_TRANSLATE_NOOP("CommandLine", "%1 needs a value"), written);
    }
    return std::nullopt;
}

} // namespace

// Translates at the time of the call, so the language may be set after the arguments were read.
// Null when nothing was refused.
QString CommandLine::refusal() const
{
    if (!refusalText)
        return QString();
    const QString text = translated(refusalText);
    // Tests for null and not for empty, so that a value that is empty still replaces its %1.
    return refused.isNull() ? text : text.arg(refused);
}

// The checks run in a fixed order and the first that fails gives the one refusal shown. Options
// not given leave the defaults of CommandLine standing.
CommandLine ReadCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    const Options options(parser);
    // Comes before the parser so that common mistakes get this program's wording rather than Qt's.
    if (std::optional<CommandLine> refused = refusedOption(arguments, options))
        return *refused;
    // Anything else the parser refuses: its own words, which nothing above is known to leave.
    if (!parser.parse(arguments))
        return refuse("%1", parser.errorText());
    // The program takes no plain arguments, nor words after "--". As this comes before the help,
    // "--help extra" is refused.
    if (!parser.positionalArguments().isEmpty())
        return refuse(QT_TRANSLATE_NOOP("CommandLine", "unexpected argument %1"),
                      quoted(parser.positionalArguments().constFirst()));

    CommandLine line;
    // Help wins over the version, and both return before the rules on combinations, so "--help
    // --rate 5" prints the help although --peaks is missing.
    if (parser.isSet(options.help)) {
        line.action = CommandLine::Action::ShowHelp;
        return line;
    }
    if (parser.isSet(options.version)) {
        line.action = CommandLine::Action::ShowVersion;
        return line;
    }

    const bool listing = parser.isSet(options.listSources);
    const bool peaks = parser.isSet(options.peaks);
    const bool measuring = parser.isSet(options.measure.measure);
    if (listing && peaks)
        return refuse(QT_TRANSLATE_NOOP("CommandLine", "--list-sources and --peaks do not go together"));
    if (measuring && (listing || peaks))
        return refuse(QT_TRANSLATE_NOOP("CommandLine", "--measure does not go with --list-sources or --peaks"));
    if (listing && parser.isSet(options.source))
        return refuse(QT_TRANSLATE_NOOP("CommandLine", "--source does not go with --list-sources"));
    // These four need --peaks, except that --seconds also goes with --measure: "--measure
    // --seconds 3" passes, "--measure --size 1024" is refused. Comparing addresses works because
    // the list points at the members themselves.
    for (const QCommandLineOption* option : {&options.rate, &options.seconds, &options.size, &options.native}) {
        if (!peaks && !(measuring && option == &options.seconds) && parser.isSet(*option))
            return refuse(option == &options.seconds
                              ? QT_TRANSLATE_NOOP("CommandLine", "%1 goes with --peaks or --measure only")
                              : QT_TRANSLATE_NOOP("CommandLine", "%1 goes with --peaks only"),
                          QStringLiteral("--") + option->names().constFirst());
    }
    // Called whether or not --measure was given. It fills line.measure, and a refusal of its own
    // is passed on in the same two parts, text and value.
    if (const auto refusal = ReadMeasureOptions(parser, options.measure, line.measure))
        return refuse(refusal->text, refusal->refused);
    // Set before the checks below, which depend on it: for --channel, for --rate and for the upper
    // limit of --size. The loop above has already made sure that --native comes with --peaks.
    line.native = parser.isSet(options.native);
    if (parser.isSet(options.channel) && !line.native && !measuring)
        return refuse(QT_TRANSLATE_NOOP("CommandLine", "--channel goes with --peaks --native or --measure only"));
    if (line.native && parser.isSet(options.rate))
        return refuse(QT_TRANSLATE_NOOP("CommandLine",
                                        "--rate does not go with --native, which records at the source's own rate"));
    // A window switch makes sense only when the window opens, so each of the three actions without
    // one refuses it.
    for (const QCommandLineOption& option : options.window) {
        if (!parser.isSet(option))
            continue;
        if (listing || peaks)
            return refuse(QT_TRANSLATE_NOOP("CommandLine",
                                            "%1 opens the window, which --list-sources and --peaks do not"),
                          QStringLiteral("--") + option.names().constFirst());
        if (measuring)
            return refuse(QT_TRANSLATE_NOOP("CommandLine", "%1 opens the window, which --measure does not"),
                          QStringLiteral("--") + option.names().constFirst());
        // Stored without dashes, as has() expects it: "meter", not "--meter".
        line.windowSwitches.append(option.names().constFirst());
    }

    // At most one of the three is true by now, as their combinations were refused above; the order
    // of the tests sets no priority.
    line.action = listing     ? CommandLine::Action::ListSources
                : peaks       ? CommandLine::Action::PrintPeaks
                : measuring   ? CommandLine::Action::MeasureTone
                              : CommandLine::Action::OpenWindow;
    if (parser.isSet(options.source)) {
        line.source = parser.value(options.source);
        // Catches "--source=" and an empty argument, which count as a value given.
        if (line.source.isEmpty())
            return refuse(QT_TRANSLATE_NOOP("CommandLine", "--source needs the name of a source"));
    }
    if (parser.isSet(options.rate)) {
        bool number = false;
        const int rate = parser.value(options.rate).toInt(&number);
        // toInt() accepts whole numbers only, so "44.1k" fails by its flag and 48000 by not being
        // one of the listed rates.
        if (!number || !samplingRateOf(rate))
            return refuse(QT_TRANSLATE_NOOP("CommandLine",
                                            "--rate takes 2000, 4000, 8000, 11025, 22050 or 44100, not %1"),
                          quoted(parser.value(options.rate)));
        line.rate = rate;
    }
    if (parser.isSet(options.seconds)) {
        bool number = false;
        const double seconds = parser.value(options.seconds).toDouble(&number);
        if (!number || !std::isfinite(seconds) || seconds <= 0)
            return refuse(QT_TRANSLATE_NOOP("CommandLine", "--seconds takes a number of seconds above 0, not %1"),
                          quoted(parser.value(options.seconds)));
        line.seconds = seconds;
    }
    if (parser.isSet(options.size)) {
        bool number = false;
        const int size = parser.value(options.size).toInt(&number);
        // 16384 is within the limit with --native but above it without.
        const int largest = line.native ? kLargestNativeSize : kLargestSize;
        if (!number || !meter::isMeterTransformSize(size) || size > largest)
            return refuse(line.native
                              ? QT_TRANSLATE_NOOP("CommandLine", "--size takes a power of two from 512 to 65536 with --native, not %1")
                              : QT_TRANSLATE_NOOP("CommandLine", "--size takes a power of two from 512 to 8192, not %1"),
                          quoted(parser.value(options.size)));
        line.size = size;
    }
    if (parser.isSet(options.channel)) {
        bool number = false;
        const int channel = parser.value(options.channel).toInt(&number);
        // Channels count from 1. Only the general limit is checked here: how many channels the
        // source has is not known while reading arguments, so channel 3 passes even for a stereo
        // source.
        if (!number || channel < 1 || channel > kMostChannels)
            return refuse(QT_TRANSLATE_NOOP("CommandLine", "--channel takes a channel from 1 to 8, not %1"),
                          quoted(parser.value(options.channel)));
        line.channel = channel;
    }
    return line;
}

QString HelpText()
{
    QCommandLineParser parser;
    // Not read again, yet needed: building it registers the options and the description that
    // helpText() prints.
    const Options options(parser);
    return parser.helpText();
}

// Two lines, each with its newline: the reason, then the hint. Meant for a refused line; for any
// other, refusal() is null and the first line would give no reason.
QString RefusalLines(const CommandLine& line)
{
    return QStringLiteral("quavera: ") + line.refusal() + QLatin1Char('\n') +
           translated(QT_TRANSLATE_NOOP("CommandLine", "Try 'quavera --help' for more information.")) +
           QLatin1Char('\n');
}

} // namespace quavera
