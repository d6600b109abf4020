/*
 * Loads one catalogue per call and installs it only if it was found, first Qt's and then the
 * program's.
 */
#include "app/shared/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace quavera {

namespace {

void install(QObject& owner, const QLocale& locale, const QString& name, const QString& folder)
{
    auto* translator = new QTranslator(&owner);
    if (translator->load(locale, name, QStringLiteral("_"), folder))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

void InstallTranslators(QObject& owner, const QLocale& locale)
{
    install(owner, locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Qt asks the translator installed last first, so the program's texts win where both
    // catalogues have one.
    install(owner, locale, QStringLiteral("quavera"), QStringLiteral(":/quavera/translations"));
}

} // namespace quavera
