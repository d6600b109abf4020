// "Save Spectrum" on the real main window, recording from the simulated driver.

#include "app/mainwindow/Unit1.h"
#include "app/mainwindow/export/SpectrumFile.h"
#include "platform/standin/vcl/Application.h"
#include "tests/support/SimulatedWaveInDriver.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quavera::test {

class SaveSpectrumTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void noSpectrumBeforeAnyRunOrAfterATimeRun();
    void savesTheSpectrumWithTheAxisValueShownNow();
    void savesTheSpectrumPresentWhenTheDialogClosesWhileRecording();
    void cancelWritesNothingAndTheLastNameIsOfferedAgain();
    void aFileErrorReachesTheErrorBox();
    void aPipeThatTakesNothingLeavesTheWindowAnswering();

private:
    void record(double toneHz);
    void startFrequencyRun();
    // Runs "Save Spectrum" and answers the save dialog with `choose` (which accepts or
    // rejects it); returns whether the dialog was shown.
    bool save(const std::function<void(QFileDialog*)>& choose);
    QByteArray read(const QString& name) const;
    // Types the name into the dialog, in the scratch folder, and presses Enter.
    void typeName(QFileDialog* dialog, const QString& name);
    // Saves under `name` and gives the error box's text ("" when none showed); `beforeEnter`
    // runs just before the name is entered.
    QString saveGivingError(const QString& name, const std::function<void()>& beforeEnter = {});

    std::optional<SimulatedWaveInDriver> driver;
    std::optional<TForm1> form;
    std::optional<QTemporaryDir> folder;
};

void SaveSpectrumTest::init()
{
    driver.emplace();
    form.emplace(*driver);
    folder.emplace();
    QVERIFY(folder->isValid());
}

void SaveSpectrumTest::cleanup()
{
    form.reset();
    driver.reset();
    folder.reset();
}

void SaveSpectrumTest::startFrequencyRun()
{
    form->RadioButton2->click();
    form->BTOpen->click();
    QCoreApplication::sendPostedEvents();
    QVERIFY(driver->isStarted());
}

void SaveSpectrumTest::record(double toneHz)
{
    driver->feedSine(toneHz, 0.5, 512);
    QCoreApplication::sendPostedEvents();
}

bool SaveSpectrumTest::save(const std::function<void(QFileDialog*)>& choose)
{
    bool shown = false;
    ModalAnswer answer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog, form->SaveDialog1);
        shown = true;
        choose(dialog);
    });
    form->SaveSpectrum1->trigger();
    return shown;
}

void SaveSpectrumTest::typeName(QFileDialog* dialog, const QString& name)
{
    dialog->setDirectory(folder->path());
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
}

QByteArray SaveSpectrumTest::read(const QString& name) const
{
    QFile file(folder->filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void SaveSpectrumTest::noSpectrumBeforeAnyRunOrAfterATimeRun()
{
    for (const bool afterTimeRun : {false, true}) {
        if (afterTimeRun) {
            // A Frequency run leaves a spectrum behind; the Time run after it has the say.
            startFrequencyRun();
            record(1000);
            form->BTClose->click();
            form->RadioButton1->click();
            form->BTOpen->click();
            QCoreApplication::sendPostedEvents();
            form->BTClose->click();
            QCOMPARE(form->analysis.RunMode, std::string("time"));
        }
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        ModalAnswer answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            for (QAbstractButton* button : box->buttons())
                buttons << button->text().remove(QLatin1Char('&'));
            QTest::keyClick(box, afterTimeRun ? Qt::Key_Escape : Qt::Key_Return);
        });
        form->SaveSpectrum1->trigger();
        QVERIFY(answer.seen());
        QCOMPARE(title, QStringLiteral("Information"));
        QCOMPARE(text, QStringLiteral("No spectrum to save"));
        QCOMPARE(icon, QMessageBox::Information);
        QCOMPARE(buttons, QStringList{QStringLiteral("OK")});
        QVERIFY(!QApplication::activeModalWidget());
    }
}

void SaveSpectrumTest::savesTheSpectrumWithTheAxisValueShownNow()
{
    startFrequencyRun();
    record(2000);
    form->BTClose->click();
    const SpectrumArray recorded = form->analysis.DataRe;
    // The tone's line: bin 2000 * 512 / 22050 = 46.4, in slots 47 and 48.
    const auto peak = std::max_element(recorded.begin() + 1, recorded.begin() + 257);
    QVERIFY(peak - recorded.begin() == 47 || peak - recorded.begin() == 48);

    // Typed without an extension: the dialog adds ".csv".
    QVERIFY(save([&](QFileDialog* dialog) {
        typeName(dialog, QStringLiteral("at22050"));
    }));
    const QByteArray frequencyFile = read(QStringLiteral("at22050.csv"));
    QVERIFY(frequencyFile.startsWith("nyquist,11025\r\nFrequency 1,, "));
    QVERIFY(frequencyFile.endsWith("\r\n"));
    QCOMPARE(frequencyFile.count("\r\n"), 257);
    QCOMPARE(frequencyFile.toStdString(), SpectrumFileText("11025", recorded));

    // "Time" selected after the run: still saved, with the span the axis shows now.
    form->RadioButton1->click();
    QCOMPARE(form->Label8->Caption(), QStringLiteral("93"));
    QVERIFY(save([&](QFileDialog* dialog) {
        typeName(dialog, QStringLiteral("time.csv"));
    }));
    QCOMPARE(read(QStringLiteral("time.csv")).toStdString(), SpectrumFileText("93", recorded));
}

void SaveSpectrumTest::savesTheSpectrumPresentWhenTheDialogClosesWhileRecording()
{
    startFrequencyRun();
    record(1000);
    const SpectrumArray before = form->analysis.DataRe;
    SpectrumArray atClose{};
    QVERIFY(save([&](QFileDialog* dialog) {
        // Recording goes on while the dialog is open.
        record(5000);
        atClose = form->analysis.DataRe;
        typeName(dialog, QStringLiteral("live.csv"));
    }));
    QVERIFY(atClose != before);
    QCOMPARE(read(QStringLiteral("live.csv")).toStdString(), SpectrumFileText("11025", atClose));
    form->BTClose->click();
}

void SaveSpectrumTest::cancelWritesNothingAndTheLastNameIsOfferedAgain()
{
    startFrequencyRun();
    record(1000);
    form->BTClose->click();

    QString offered, filter;
    bool wildcardAccepted = true;
    QVERIFY(save([&](QFileDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        offered = edit->text();
        filter = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText();
        // "*.*" is a pattern, not a name: Enter on it saves nothing.
        dialog->setDirectory(folder->path());
        QTest::keyClick(edit, Qt::Key_Return);
        wildcardAccepted = !dialog->isVisible();
        dialog->reject();
    }));
    QCOMPARE(offered, QStringLiteral("*.*"));
    QCOMPARE(filter, QStringLiteral("csv"));
    QVERIFY(!wildcardAccepted);
    QVERIFY(QDir(folder->path()).isEmpty());

    const QString chosen = folder->filePath(QStringLiteral("kept.csv"));
    QVERIFY(save([&](QFileDialog* dialog) {
        typeName(dialog, QStringLiteral("kept.csv"));
    }));
    QVERIFY(save([&](QFileDialog* dialog) {
        offered = dialog->selectedFiles().value(0);
        dialog->reject();
    }));
    QCOMPARE(offered, chosen);
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.csv"});
}

QString SaveSpectrumTest::saveGivingError(const QString& name, const std::function<void()>& beforeEnter)
{
    std::optional<ModalAnswer> errorBox;
    QString text;
    const bool shown = save([&](QFileDialog* dialog) {
        errorBox.emplace([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        if (beforeEnter)
            beforeEnter();
        typeName(dialog, name);
    });
    return shown && errorBox && errorBox->seen() ? text : QString();
}

void SaveSpectrumTest::aFileErrorReachesTheErrorBox()
{
    startFrequencyRun();
    record(1000);
    form->BTClose->click();

    std::optional<ModalAnswer> errorBox;
    QString title, text;
    QVERIFY(save([&](QFileDialog* dialog) {
        errorBox.emplace([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        typeName(dialog, QStringLiteral("missing/out.csv"));
    }));
    QVERIFY(errorBox && errorBox->seen());
    QCOMPARE(title, QStringLiteral("Quavera"));
    QCOMPARE(text, QStringLiteral("File not found."));
}

// A pipe whose reader holds it open and reads nothing: the save gives up within its bound and
// says why, and the window's loop keeps its turns meanwhile.
void SaveSpectrumTest::aPipeThatTakesNothingLeavesTheWindowAnswering()
{
    startFrequencyRun();
    record(1000);
    form->BTClose->click();

    const QByteArray pipe = QFile::encodeName(folder->filePath(QStringLiteral("pipe.csv")));
    QCOMPARE(::mkfifo(pipe.constData(), 0644), 0);
    std::atomic<int> reader = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(reader >= 0);
    const int filler = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    const QByteArray page(4096, 'f');
    while (::write(filler, page.constData(), page.size()) > 0) {
    }
    ::close(filler);
    const auto leave = [&reader] {
        if (const int fd = reader.exchange(-1); fd >= 0)
            ::close(fd);
    };
    // Should the save wait for the reader after all, the reader leaves after 5 s.
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> held(lock);
        if (!done.wait_for(held, std::chrono::seconds(5), [&] { return finished; }))
            leave();
    });

    QElapsedTimer sinceTurn, sinceEnter;
    qint64 longestWait = 0;
    QTimer turns;
    turns.setInterval(20);
    connect(&turns, &QTimer::timeout, [&] { longestWait = std::max(longestWait, sinceTurn.restart()); });
    turns.start();
    const QString text = saveGivingError(QStringLiteral("pipe.csv"), [&] {
        sinceTurn.start();
        sinceEnter.start();
    });
    // The box is answered as soon as it shows.
    const qint64 boxAfter = sinceEnter.elapsed();
    turns.stop();
    {
        const std::lock_guard<std::mutex> held(lock);
        finished = true;
    }
    done.notify_one();
    watchdog.join();

    QCOMPARE(text, QStringLiteral("I/O error 11."));
    QVERIFY2(longestWait < 500, qPrintable(QString::number(longestWait) + " ms without a turn"));
    // The bound is a fifth of a second; the rest is room for a busy machine.
    QVERIFY2(boxAfter < 1000, qPrintable(QString::number(boxAfter) + " ms to the box"));

    // The reader goes: the window lives on, and a save into the pipe now finds no reader.
    leave();
    QTest::qWait(50);
    QCOMPARE(saveGivingError(QStringLiteral("pipe.csv")), QStringLiteral("I/O error 6."));
}

} // namespace quavera::test

QUAVERA_TEST_MAIN(new quavera::test::SaveSpectrumTest)

#include "SaveSpectrumTest.moc"
