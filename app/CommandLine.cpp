/*
 * Turns the program's arguments into a decision: refuse with a reason, show the help, show the
 * version, or carry on with a list of window switches. One set of option definitions serves both
 * the parsing and the help text, so what is listed and what is accepted stay in step. Nothing is
 * printed and the program is not ended here; the caller gets a value or a text to act on.
 */
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <vector>

namespace quavera {

namespace {

// Switches without a value that only shape the window, one a row ({"name", "what it does"});
// main reads them with CommandLine::has(name).
struct WindowSwitch {
    const char* name;
    // Both strings are read as UTF-8; the name is written without dashes.
    const char* description;
};
// A row added to this table is parsed, listed in the help and reported in windowSwitches without
// further changes here.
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

// The options of the program, in the order --help lists them.
struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Print this help and exit.")};
    QCommandLineOption version{QStringLiteral("version"),
                               QStringLiteral("Print the version and the licence and exit.")};
    // Kept apart from the Qt options because ReadCommandLine reports only these to the caller.
    std::vector<QCommandLineOption> window;
    std::vector<QCommandLineOption> qt;

    explicit Options(QCommandLineParser& parser)
    {
        // Qt's options are single-dash words (-platform xcb), so ours are read the same way.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        for (const WindowSwitch& option : windowSwitches())
            window.emplace_back(QString::fromUtf8(option.name), QString::fromUtf8(option.description));
        // The value name makes the parser take the next argument as the option's value. Without
        // it, the xcb of -platform xcb would count as a positional argument and be refused.
        for (const QString& name : kQtValueOptions)
            qt.emplace_back(name, QString(), QStringLiteral("value"));
        for (const QString& name : kQtSwitches)
            qt.emplace_back(name, QString());
        // The flag has to be set before addOption below, since the parser keeps its own copy of
        // each option.
        for (QCommandLineOption& option : qt)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        for (const QCommandLineOption* option : {&help, &version})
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

// The arguments must begin with the program's name, as QCommandLineParser skips the first entry.
CommandLine ReadCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    const Options options(parser);
    // Errors are checked before any option is looked at, so --help beside an unknown option is
    // refused rather than answered. parse() only reports failure, whereas process() would end the
    // program itself.
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("unexpected argument ") +
                      quoted(parser.positionalArguments().constFirst()));

    CommandLine line;
    // Help comes before version: with both given, only the help is shown, and window switches
    // beside either are not collected.
    if (parser.isSet(options.help)) {
        line.action = CommandLine::Action::ShowHelp;
        return line;
    }
    if (parser.isSet(options.version)) {
        line.action = CommandLine::Action::ShowVersion;
        return line;
    }

    // The list follows the table's order, not the command line's, and holds a name once even if
    // the switch was repeated: --meter --meter gives a single "meter".
    for (const QCommandLineOption& option : options.window) {
        if (parser.isSet(option))
            line.windowSwitches.append(option.names().constFirst());
    }
    return line;
}

QString HelpText()
{
    QCommandLineParser parser;
    // Unused by name, but its constructor fills the parser with the options and the description
    // that helpText() prints.
    const Options options(parser);
    return parser.helpText();
}

QString VersionText()
{
    // The text ends with its own newline, so it can be written out as it stands.
    return QStringLiteral(
        "Quavera 1.2\n"
        "Copyright (C) 2026 The Quavera developers\n"
        "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
        "This is free software: you are free to change and redistribute it.\n"
        "There is NO WARRANTY, to the extent permitted by law.\n");
}

} // namespace quavera
