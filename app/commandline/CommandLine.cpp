#include "app/commandline/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quavera {

namespace {

// Switches without a value that only shape the window, one a row ({"name", "what it does"});
// main reads them with CommandLine::has(name).
struct WindowSwitch {
    const char* name;
    const char* description;
};
const std::vector<WindowSwitch>& windowSwitches()
{
    static const std::vector<WindowSwitch> switches = {
        {"meter", "Open the measuring window beside the main window."},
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

constexpr int kSmallestSize = 512;
constexpr int kLargestSize = 8192;
constexpr int kLargestNativeSize = 65536;
constexpr int kMostChannels = 8;

// The options of the program, in the order --help lists them.
struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Print this help and exit.")};
    QCommandLineOption version{QStringLiteral("version"),
                               QStringLiteral("Print the version and the licence and exit.")};
    QCommandLineOption source{
        QStringLiteral("source"),
        QStringLiteral("Record the source NAME (as --list-sources names it) instead of the "
                       "sound server's default, in the window or with --peaks."),
        QStringLiteral("NAME")};
    QCommandLineOption listSources{
        QStringLiteral("list-sources"),
        QStringLiteral("Print the sound server's sources, one a line: the name, a tab and the "
                       "description; the default is marked \"(default)\". No window opens.")};
    QCommandLineOption peaks{
        QStringLiteral("peaks"),
        QStringLiteral("Record without a window and print one line per block of 512 samples: "
                       "seconds since the first block, the strongest peak's frequency in Hz "
                       "(between bins, Hann window) and its level in dBFS, separated by "
                       "commas; both empty for a silent block and until --size samples are in. "
                       "Ends after --seconds, or on "
                       "SIGINT or SIGTERM.")};
    QCommandLineOption rate{
        QStringLiteral("rate"),
        QStringLiteral("With --peaks: the sampling rate, one of 2000, 4000, 8000, 11025, 22050 "
                       "or 44100 (default 22050)."),
        QStringLiteral("HZ")};
    QCommandLineOption seconds{
        QStringLiteral("seconds"),
        QStringLiteral("With --peaks: end after S seconds of sound."),
        QStringLiteral("S")};
    QCommandLineOption size{
        QStringLiteral("size"),
        QStringLiteral("With --peaks: the transform size, a power of two from 512 to 8192 "
                       "(default 512); above 512 each line transforms the latest N samples."),
        QStringLiteral("N")};
    QCommandLineOption native{
        QStringLiteral("native"),
        QStringLiteral("With --peaks: record the source itself in 32-bit float at its own rate "
                       "(8000 to 192000 Hz), not at --rate in 8 bits; blocks of 512 frames, "
                       "levels down to the float floor, --size up to 65536.")};
    QCommandLineOption channel{
        QStringLiteral("channel"),
        QStringLiteral("With --peaks --native: the channel to read, from 1 (default 1) to the "
                       "source's count (at most 8)."),
        QStringLiteral("N")};
    std::vector<QCommandLineOption> window;
    std::vector<QCommandLineOption> qt;

    explicit Options(QCommandLineParser& parser)
    {
        // Qt's options are single-dash words (-platform xcb), so ours are read the same way.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        for (const WindowSwitch& option : windowSwitches())
            window.emplace_back(QString::fromUtf8(option.name), QString::fromUtf8(option.description));
        for (const QString& name : kQtValueOptions)
            qt.emplace_back(name, QString(), QStringLiteral("value"));
        for (const QString& name : kQtSwitches)
            qt.emplace_back(name, QString());
        for (QCommandLineOption& option : qt)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        for (const QCommandLineOption* option :
             {&help, &version, &source, &listSources, &peaks, &rate, &seconds, &size, &native, &channel})
            parser.addOption(*option);
        for (const QCommandLineOption& option : window)
            parser.addOption(option);
        for (const QCommandLineOption& option : qt)
            parser.addOption(option);
        parser.setApplicationDescription(QStringLiteral(
            "Quavera: an audio spectrum analyser for the recording input.\n"
            "Without options it opens its window and records the sound server's default "
            "input.\nThe window also takes Qt's options, such as -platform NAME, -display "
            "DISPLAY and -style STYLE."));
    }
};

CommandLine refuse(QString why)
{
    CommandLine refused;
    refused.action = CommandLine::Action::Refuse;
    refused.refusal = std::move(why);
    return refused;
}

QString quoted(const QString& value)
{
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

} // namespace

CommandLine ReadCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    const Options options(parser);
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("unexpected argument ") +
                      quoted(parser.positionalArguments().constFirst()));

    CommandLine line;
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
    if (listing && peaks)
        return refuse(QStringLiteral("--list-sources and --peaks do not go together"));
    if (listing && parser.isSet(options.source))
        return refuse(QStringLiteral("--source does not go with --list-sources"));
    for (const QCommandLineOption* option : {&options.rate, &options.seconds, &options.size, &options.native}) {
        if (!peaks && parser.isSet(*option))
            return refuse(QStringLiteral("--") + option->names().constFirst() +
                          QStringLiteral(" goes with --peaks only"));
    }
    line.native = parser.isSet(options.native);
    if (parser.isSet(options.channel) && !line.native)
        return refuse(QStringLiteral("--channel goes with --peaks --native only"));
    if (line.native && parser.isSet(options.rate))
        return refuse(QStringLiteral("--rate does not go with --native, which records at the source's own rate"));
    for (const QCommandLineOption& option : options.window) {
        if (!parser.isSet(option))
            continue;
        if (listing || peaks)
            return refuse(QStringLiteral("--") + option.names().constFirst() +
                          QStringLiteral(" opens the window, which --list-sources and "
                                         "--peaks do not"));
        line.windowSwitches.append(option.names().constFirst());
    }

    line.action = listing ? CommandLine::Action::ListSources
                : peaks   ? CommandLine::Action::PrintPeaks
                          : CommandLine::Action::OpenWindow;
    if (parser.isSet(options.source)) {
        line.source = parser.value(options.source);
        if (line.source.isEmpty())
            return refuse(QStringLiteral("--source needs the name of a source"));
    }
    if (parser.isSet(options.rate)) {
        bool number = false;
        const int rate = parser.value(options.rate).toInt(&number);
        if (!number || std::ranges::find(kPeakRates, rate) == std::end(kPeakRates))
            return refuse(QStringLiteral("--rate takes 2000, 4000, 8000, 11025, 22050 or "
                                         "44100, not ") + quoted(parser.value(options.rate)));
        line.rate = rate;
    }
    if (parser.isSet(options.seconds)) {
        bool number = false;
        const double seconds = parser.value(options.seconds).toDouble(&number);
        if (!number || !std::isfinite(seconds) || seconds <= 0)
            return refuse(QStringLiteral("--seconds takes a number of seconds above 0, not ") +
                          quoted(parser.value(options.seconds)));
        line.seconds = seconds;
    }
    if (parser.isSet(options.size)) {
        bool number = false;
        const int size = parser.value(options.size).toInt(&number);
        const int largest = line.native ? kLargestNativeSize : kLargestSize;
        if (!number || size < kSmallestSize || size > largest || (size & (size - 1)) != 0)
            return refuse(QStringLiteral("--size takes a power of two from 512 to ") + QString::number(largest) +
                          (line.native ? QStringLiteral(" with --native") : QString()) + QStringLiteral(", not ") +
                          quoted(parser.value(options.size)));
        line.size = size;
    }
    if (parser.isSet(options.channel)) {
        bool number = false;
        const int channel = parser.value(options.channel).toInt(&number);
        if (!number || channel < 1 || channel > kMostChannels)
            return refuse(QStringLiteral("--channel takes a channel from 1 to 8, not ") +
                          quoted(parser.value(options.channel)));
        line.channel = channel;
    }
    return line;
}

QString HelpText()
{
    QCommandLineParser parser;
    const Options options(parser);
    return parser.helpText();
}

} // namespace quavera
