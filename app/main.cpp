// Quavera's start: the command line first; then, unless it asks for something else, the
// application, its title, the main window (FormCreate runs as it is built), the About box
// hidden, then the message loop until the main window closes.

#include "app/commandline/CommandLine.h"
#include "app/commandline/MeasureRun.h"
#include "app/commandline/NativePeakRun.h"
#include "app/commandline/PeakRun.h"
#include "app/commandline/SourceRuns.h"
#include "app/mainwindow/Unit1.h"
#include "app/mainwindow/Unit2.h"
#include "app/meterwindow/MeterSettings.h"
#include "app/meterwindow/MeterWindow.h"
#include "app/shared/InputMenu.h"
#include "app/shared/PlotMenu.h"
#include "app/shared/StartUp.h"
#include "app/shared/Translations.h"
#include "app/shared/VersionText.h"
#include "platform/standin/mousewheel/MouseWheelSupport.h"
#include "platform/backend/FontConfigurationLoad.h"
#include "platform/backend/PulseFloatCapture.h"
#include "platform/backend/PulseWaveInDriver.h"

#include <QAction>
#include <QCoreApplication>
#include <QLocale>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Standard output that takes nothing (full, closed) is a failure, said on stderr.
int printOut(const QString& text, const char* what)
{
    if (std::fputs(text.toLocal8Bit().constData(), stdout) < 0 || std::fflush(stdout) != 0) {
        quavera::Say(std::string("cannot write the ") + what + ": " + std::strerror(errno));
        return quavera::kStatusFailed;
    }
    return quavera::kStatusDone;
}

// What the command line asks instead of the window. No display is needed for any of it.
int runWithoutWindow(const quavera::CommandLine& commandLine, int& argc, char** argv)
{
    using Action = quavera::CommandLine::Action;
    // The usage names the program as it was started.
    QCoreApplication application(argc, argv);
    quavera::InstallTranslators(application, QLocale());
    switch (commandLine.action) {
    case Action::ShowHelp:
        return printOut(quavera::HelpText(), "help");
    case Action::ShowVersion:
        return printOut(quavera::VersionText(), "version");
    case Action::ListSources:
    case Action::PrintPeaks: {
        quavera::ServerLines serverLines;
        quavera::PulseWaveInDriver driver("Quavera", serverLines.sink());
        if (commandLine.action == Action::ListSources)
            return quavera::ListSources(driver);
        if (commandLine.native) {
            quavera::PulseFloatCapture capture(driver);
            return quavera::PrintNativePeaks(commandLine, capture, driver, serverLines);
        }
        return quavera::PrintPeaks(commandLine, driver, driver, serverLines);
    }
    case Action::MeasureTone: {
        quavera::ServerLines serverLines;
        quavera::PulseWaveInDriver driver("Quavera", serverLines.sink());
        quavera::PulseFloatCapture capture(driver);
        return quavera::MeasureTone(commandLine, capture, driver, serverLines);
    }
    case Action::Refuse:
    case Action::OpenWindow:
        break;
    }
    print(stderr, quavera::RefusalLines(commandLine));
    return quavera::kStatusRefused;
}

} // namespace

int main(int argc, char** argv)
{
    quavera::HoldStandardDescriptors();
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    const quavera::CommandLine commandLine = quavera::ReadCommandLine(arguments);
    if (commandLine.action != quavera::CommandLine::Action::OpenWindow)
        return runWithoutWindow(commandLine, argc, argv);

    // The font configuration is read beside everything up to the first window.
    quavera::FontConfigurationLoad fontConfiguration;
    quavera::PrepareStart();
    quavera::TApplication application(argc, argv);
    quavera::SetUpApplication(application);
    quavera::InstallTranslators(application, QLocale());

    // The driver outlives the window, whose capture component closes the device as the
    // window goes.
    quavera::PulseWaveInDriver driver("Quavera");
    if (const auto status = quavera::ChooseSource(commandLine, driver))
        return *status;
    // The mouse software's part is there before the window's wheel component asks it for
    // the scroll lines; then the wheel over the window reaches the form as roll messages.
    quavera::MouseWheelSupport wheelSupport;
    fontConfiguration.Wait();
    quavera::TForm1 form1(driver);
    wheelSupport.Watch(&form1, form1.Handle());
    quavera::Form1 = &form1;
    // The plot's right-click menu opens the measuring window.
    quavera::PlotMenu plotMenu(form1, quavera::PlotArea(form1));
    // Which source the next "Start" records.
    quavera::InputMenu inputMenu(*plotMenu.menu(), driver);
    // The measuring window's own float recording, on the driver's connection.
    quavera::PulseFloatCapture floatCapture(driver);

    // What is not seen at first is built once the main window shows its first picture, and
    // before any input is handled: the measuring window (which taps the main window's
    // recording from its start), its settings with the input last chosen unless --source
    // names one, and the About box.
    std::optional<quavera::MeterWindow> meter;
    std::optional<quavera::MeterSettings> meterSettings;
    std::optional<quavera::TForm2> form2;
    form1.show();
    quavera::AfterFirstPicture(form1, [&] {
        meter.emplace(*form1.WaveIn, form1, [&form1] { return form1.DroppedBytes(); }, driver, driver,
                      &floatCapture);
        QObject::connect(plotMenu.measuringWindowAction(), &QAction::triggered, &*meter,
                         quavera::Guarded([&meter] { meter->open(); }));
        meterSettings.emplace(quavera::MeterSettings::userFile(), *meter, driver);
        if (commandLine.source.isEmpty())
            meterSettings->restoreInput();
        form2.emplace();
        quavera::Form2 = &*form2;
        if (commandLine.has(QStringLiteral("meter")) || meterSettings->wasOpen())
            meter->open();
    });
    const int status = application.exec();
    quavera::Form2 = nullptr;
    quavera::Form1 = nullptr;
    return status;
}
