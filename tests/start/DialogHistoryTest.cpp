// The save dialog keeps no history between runs: Qt's file dialog would read the folders it
// went to and the last one from the user's settings file when it opens, and write them
// there when it goes. Runs with the program's own start-up, against a settings folder of
// its own that holds such a file from an earlier run.
#include "app/shared/StartUp.h"
#include "platform/standin/savedialog/SaveDialog.h"
#include "tests/support/TestApplication.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

class DialogHistoryTest : public QObject {
    Q_OBJECT
public:
    explicit DialogHistoryTest(const QString& config) : config_(config) {}

private slots:
    void theHistoryOfAnEarlierRunIsNotRead()
    {
        const quavera::TSaveDialog dialog;
        QVERIFY2(!dialog.history().contains(elsewhere()), qPrintable(dialog.history().join(' ')));
        QVERIFY(dialog.directory().absolutePath() != elsewhere());
        // The view the earlier run left (a list), which Qt applies when it reads the file.
        QCOMPARE(dialog.viewMode(), QFileDialog::Detail);
    }
    void nothingIsWrittenWhenTheDialogGoes()
    {
        {
            quavera::TSaveDialog dialog;
            dialog.setDirectory(QDir::tempPath());
        }
        QCOMPARE(settingsFiles(), QStringList{QStringLiteral("QtProject.conf")});
        QFile file(config_ + QStringLiteral("/QtProject.conf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlierSettings());
    }

public:
    static QString elsewhere() { return QStringLiteral("/usr/share"); }
    static QByteArray earlierSettings()
    {
        const QByteArray url = QUrl::fromLocalFile(elsewhere()).toEncoded();
        return "[FileDialog]\nhistory=" + url + "\nlastVisited=" + url + "\nviewMode=List\n";
    }

private:
    QStringList settingsFiles() const
    {
        return QDir(config_).entryList({QStringLiteral("QtProject*")}, QDir::Files);
    }
    QString config_;
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir config;
    if (!config.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QFile settings(config.path() + QStringLiteral("/QtProject.conf"));
    if (!settings.open(QIODevice::WriteOnly) ||
        settings.write(DialogHistoryTest::earlierSettings()) < 0)
        return 1;
    settings.close();

    quavera::PrepareStart();
    quavera::test::TestApplication application(argc, argv);
    quavera::SetUpApplication(application);
    DialogHistoryTest test(config.path());
    return QTest::qExec(&test, argc, argv);
}

#include "DialogHistoryTest.moc"
