#pragma once
// The program's texts and Qt's own (its dialogs, its command-line parser's usage line) in
// the user's language: the catalogues for a locale, installed into the application before
// any text is made. Without a catalogue for the locale the texts stay English. The main
// window's texts are never translated.

class QLocale;
class QObject;

namespace quavera {

// Installs Qt's catalogue from Qt's folder of translations and the program's from its
// resources, those of the locale's languages that exist, into the running application.
// They belong to owner and leave the application with it.
void InstallTranslators(QObject& owner, const QLocale& locale);

} // namespace quavera
