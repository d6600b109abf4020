#pragma once
// What the command line asks of the program. No option opens the window; --help and
// --version print and end; --list-sources, --peaks and --measure work without a window (and
// without a display). A mistyped option, a missing or bad value, or options that do not go
// together refuse to start (status 2) with one line saying why and one pointing to --help.
//
// The window also takes Qt's own options (-platform, -display, -style, ...); they are
// passed on to the application object, which reads them.

#include "app/commandline/MeasureOptions.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quavera {

struct CommandLine {
    enum class Action { OpenWindow, ShowHelp, ShowVersion, ListSources, PrintPeaks, MeasureTone, Refuse };

    Action action = Action::OpenWindow;
    QString source;                // --source: the source to record; empty: the server's default
    int rate = 22050;              // --rate: one of the six rates of the main window (kSamplingRates)
    std::optional<double> seconds; // --seconds: how long --peaks records; none: until a signal
    MeasureRequest measure;        // --measure and its options
    int size = 512;                // --size: the transform size of --peaks (kMeterTransformSizes)
    bool native = false;           // --native: --peaks records the source itself, in float
    int channel = 1;               // --channel: the channel --native reads, from 1
    QStringList windowSwitches;    // the window's own switches that were given, by name
    // Refuse: why, as a text marked for translation with %1 for what was refused. The line
    // is read with refusal(), once the application object and its translators are there
    // (the command line is read before either exists).
    const char* refusalText = nullptr;
    QString refused;

    bool has(const QString& windowSwitch) const { return windowSwitches.contains(windowSwitch); }
    // Refuse: why, in one line without "quavera: ", in the language of the installed
    // translators.
    QString refusal() const;
};

// Exit statuses of a start that ends without the window.
inline constexpr int kStatusDone = 0;
inline constexpr int kStatusFailed = 1;  // no sound server, or it answered too late
inline constexpr int kStatusRefused = 2; // a usage the program does not take

// arguments as main's argv gives them, the program's name first.
CommandLine ReadCommandLine(const QStringList& arguments);

// The usage and every option, as --help prints it. The program's name in the first line is
// the running application's (so an application object must exist).
QString HelpText();

// What a refused start prints on stderr: "quavera: " and its refusal, then where to read on.
QString RefusalLines(const CommandLine& line);

} // namespace quavera
