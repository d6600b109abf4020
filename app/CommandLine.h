#pragma once
// What the command line asks of the program. No option opens the window; --help and
// --version print and end. A mistyped option or a missing value refuses to start (status 2)
// with one line saying why, followed by the usage.
//
// The window also takes Qt's own options (-platform, -display, -style, ...); they are
// passed on to the application object, which reads them.

#include <QString>
#include <QStringList>

namespace quavera {

struct CommandLine {
    enum class Action { OpenWindow, ShowHelp, ShowVersion, Refuse };

    Action action = Action::OpenWindow;
    QStringList windowSwitches;    // the window's own switches that were given, by name
    QString refusal;               // Refuse: why, in one line without "quavera: "

    bool has(const QString& windowSwitch) const { return windowSwitches.contains(windowSwitch); }
};

// Exit statuses of a start that ends without the window.
inline constexpr int kStatusDone = 0;
inline constexpr int kStatusRefused = 2; // a usage the program does not take

// arguments as main's argv gives them, the program's name first.
CommandLine ReadCommandLine(const QStringList& arguments);

// The usage and every option, as --help prints it. The program's name in the first line is
// the running application's (so an application object must exist).
QString HelpText();

// What --version prints: the version, the copyright, the licence and the warranty.
QString VersionText();

} // namespace quavera
