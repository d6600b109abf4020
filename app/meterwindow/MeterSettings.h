#pragma once
// What the measuring window keeps between runs: its controls (what it records among them),
// the spectrum's zoom (the span asked for and the top level), its size and place, whether it was open, and the input chosen in the plot's menu. They are read from a file of their own
// when the program starts and written to it as they change. A field the file lacks, or holds
// in a form or range its control does not take (a damaged file, another program's), leaves
// that control as the window made it; the other fields are still read.
//
// An input named by --source is for that run only: it is not written.
//
// The main window keeps nothing: this is the measuring window's, and it names its file
// itself (Qt's default settings file is turned off at start, see StartUp.h).

#include <QObject>
#include <QSettings>
#include <QTimer>

#include <string>

#include "platform/backend/SourceDirectory.h"

namespace quavera {

class MeterWindow;

class MeterSettings : public QObject {
    Q_OBJECT
public:
    // meter.conf in the quavera folder of the user's configuration folder
    // ($XDG_CONFIG_HOME, else ~/.config).
    static QString userFile();

    // Reads fileName into the window's controls and placement at once, then writes every
    // change. The window and the directory must outlive this object.
    MeterSettings(const QString& fileName, MeterWindow& window, SourceDirectory& directory);
    ~MeterSettings() override;

    // Whether the window was open when the program last ended.
    bool wasOpen() const;
    // Chooses the input last chosen in the menu, if one was (not the server's default).
    void restoreInput();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restoreControls();
    void restoreListedControls();
    void restoreZoom();
    void watchZoom();
    void restoreGeometry();
    void watchControls();
    void write(const QString& key, const QVariant& value);
    void writeGeometry();

    QSettings file_;
    MeterWindow& window_;
    SourceDirectory& directory_;
    std::string lastChosen_;
    // The controls whose item kept is not listed yet (a source the server has not named):
    // chosen when it is, unless the user chooses first. Rows of the table of controls.
    QList<int> unlisted_;
    SourceDirectory::ListenerId directoryListener_;
    SourceDirectory::ListenerId listListener_;
    // Moves and resizes come in bursts: the geometry is written once a burst is over.
    QTimer geometryDue_;
};

} // namespace quavera
