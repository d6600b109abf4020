// The catalogues a locale installs: the program's texts and Qt's own in German, the same
// texts in English where no catalogue exists, and the main window's never translated.
#include "app/commandline/CommandLine.h"
#include "app/shared/Translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <QObject>

#include <string>
#include <vector>

namespace quavera::test {
namespace {

struct TextCase {
    const char* context;
    const char* source;
    const char* german;
};

std::string translated(const TextCase& text)
{
    return QCoreApplication::translate(text.context, text.source).toStdString();
}

const std::vector<TextCase> kTexts = {
    // The command line's and the measuring window's.
    {"CommandLine", "Try 'quavera --help' for more information.", "„quavera --help“ gibt weitere Informationen."},
    {"MeterWindow", "&Averaging", "&Mittelung"},
    {"MeterWindow", "Quavera Meter", "Quavera-Messfenster"},
    // tr() of a class looks up its namespace's context; the core's phrases their own.
    {"quavera::MeterWindow", "About Quavera Meter", "Über das Quavera-Messfenster"},
    {"quavera::PlotMenu", "Measuring Window", "Messfenster"},
    {"MeterStatus", "No audio for %1 s", "Seit %1 s kein Ton"},
    // Qt's own, which its dialogs and its parser's usage line show.
    {"QPlatformTheme", "Cancel", "Abbrechen"},
    {"QCommandLineParser", "Usage: %1", "Aufruf: %1"},
    // The main window and its About box read the same in every language.
    {"TForm1", "Start", "Start"},
    {"TForm1", "&Save Spectrum", "&Save Spectrum"},
    {"TForm2", "OK", "OK"},
};

TEST(TranslationsTest, GermanPutsTheProgramAndQtInGermanButNotTheMainWindow)
{
    QObject owner;
    InstallTranslators(owner, QLocale(QLocale::German, QLocale::Germany));
    for (const TextCase& text : kTexts)
        EXPECT_EQ(translated(text), text.german) << text.context << " " << text.source;
    // A refusal made before the catalogues were there still reads in German.
    const CommandLine refused = ReadCommandLine({QStringLiteral("quavera"), QStringLiteral("--bogus")});
    EXPECT_EQ(RefusalLines(refused).toStdString(),
              "quavera: unbekannte Option '--bogus'\n„quavera --help“ gibt weitere Informationen.\n");
}

TEST(TranslationsTest, ALanguageWithoutCatalogueKeepsEnglishAndTheCataloguesLeaveWithTheirOwner)
{
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Japanese, QLocale::Japan)}) {
        QObject owner;
        InstallTranslators(owner, locale);
        EXPECT_EQ(translated(kTexts[0]), kTexts[0].source) << locale.name().toStdString();
        EXPECT_EQ(translated(kTexts[1]), kTexts[1].source) << locale.name().toStdString();
    }
    {
        QObject owner;
        InstallTranslators(owner, QLocale(QLocale::German, QLocale::Austria));
        EXPECT_EQ(translated(kTexts[1]), kTexts[1].german);
    }
    // Qt's own as well as the program's.
    for (const TextCase& text : kTexts)
        EXPECT_EQ(translated(text), text.source) << text.context << " " << text.source;
}

} // namespace
} // namespace quavera::test
