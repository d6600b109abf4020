// The measuring window's faults a measuring user met: menus whose access keys clash, a
// window shrunk until its controls are cut, an exported picture that failed and said
// nothing, a peak hold collecting while unticked; and a picture that says what it shows.
#include "tests/app/meterwindow/MeterFixture.h"
#include "app/meterwindow/MeterInputControls.h"
#include "app/shared/InputMenu.h"
#include "app/shared/PlotMenu.h"
#include "base/file/ReplaceFile.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace quavera::test {

namespace {

// The access key of a menu item's or a menu's text ("E" of "&Export CSV..."); none without one.
QChar accessKeyOf(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toUpper();
        ++i;
    }
    return {};
}

// "" when every access key among the actions is unique, else the clash.
QString clashIn(const QList<QAction*>& actions)
{
    std::map<QChar, QString> seen;
    for (const QAction* action : actions) {
        const QChar key = accessKeyOf(action->text());
        if (key.isNull())
            continue;
        if (const auto [it, fresh] = seen.emplace(key, action->text()); !fresh)
            return it->second + QStringLiteral(" and ") + action->text();
    }
    return {};
}

} // namespace

class MeterWindowFaultTest : public QObject {
    Q_OBJECT
private slots:
    void everyMenusAccessKeysAreUnique();
    void atItsMinimumSizeEveryControlReadsWhole();
    void aPictureThatCannotBeWrittenRaisesAndKeepsTheEarlierFile();
    void peakHoldCollectsOnlyWhileTicked();
    void theExportedPictureSaysWhatItShows();
    void twoSourcesAlikeAreToldApartByTheirNames();
};

void MeterWindowFaultTest::everyMenusAccessKeysAreUnique()
{
    MeterFixture f;
    f.open();
    // The menu bar's titles, then each menu's items (and its submenus').
    QCOMPARE(clashIn(f.meter->menuBar()->actions()), QString());
    const QList<QMenu*> menus = f.meter->findChildren<QMenu*>();
    QVERIFY(menus.size() >= 2);
    for (const QMenu* menu : menus)
        QVERIFY2(clashIn(menu->actions()).isEmpty(), qPrintable(menu->title() + QStringLiteral(": ") + clashIn(menu->actions())));
    PlotMenu plotMenu(*f.form, {});
    QCOMPARE(clashIn(plotMenu.menu()->actions()), QString());
    // The check itself sees a clash.
    QAction one(QStringLiteral("Export &CSV..."));
    QAction two(QStringLiteral("&Close"));
    QAction three(QStringLiteral("Save && &Quit"));
    QCOMPARE(clashIn({&one, &three, &two}), QStringLiteral("Export &CSV... and &Close"));
}

void MeterWindowFaultTest::atItsMinimumSizeEveryControlReadsWhole()
{
    MeterFixture f;
    f.open();
    f.startFrequency(f.form->RadioButton3);
    f.feedTone(1000, -6, 4);
    // Asked for far less, it stays at a minimum where every control is as wide and as tall
    // as it asks to be, texts whole.
    f.meter->resize(200, 150);
    QTRY_VERIFY(f.meter->width() > 200);
    const QSize smallest = f.meter->size();
    QVERIFY(smallest.width() >= f.meter->minimumWidth() && smallest.height() >= f.meter->minimumHeight());
    QCoreApplication::processEvents();
    QList<QWidget*> controls;
    for (QWidget* widget : f.meter->findChildren<QWidget*>()) {
        if (widget->isVisible() && (qobject_cast<QLabel*>(widget) || qobject_cast<QComboBox*>(widget) ||
                                    qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractSpinBox*>(widget)))
            controls.append(widget);
    }
    QVERIFY(controls.size() > 10);
    for (const QWidget* control : controls) {
        const QString name = control->objectName();
        QVERIFY2(control->width() >= control->sizeHint().width(),
                 qPrintable(name + QStringLiteral(": %1 < %2").arg(control->width()).arg(control->sizeHint().width())));
        QVERIFY2(control->height() >= control->sizeHint().height() ||
                     control->height() >= control->minimumSizeHint().height(),
                 qPrintable(name + QStringLiteral(" height %1").arg(control->height())));
    }
}

void MeterWindowFaultTest::aPictureThatCannotBeWrittenRaisesAndKeepsTheEarlierFile()
{
    MeterFixture f;
    f.open();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString png = dir.filePath(QStringLiteral("view.png"));
    f.meter->exportPng(png);
    QFile earlier(png);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    const QByteArray earlierBytes = earlier.readAll();
    earlier.close();
    QVERIFY(earlierBytes.startsWith("\x89PNG"));

    const auto raises = [&](const std::function<void()>& export_) {
        try {
            export_();
        } catch (const EInOutError&) {
            return true;
        }
        return false;
    };
    // A plot with nothing to picture (no pixels at all) has no picture to write: the earlier
    // file stays as it was, and the error box says so.
    const QSize size = f.meter->plot->size();
    f.meter->plot->setMinimumSize(0, 0);
    f.meter->plot->setFixedSize(0, 0);
    QVERIFY(raises([&] { f.meter->exportPng(png); }));
    f.meter->plot->setMinimumSize(0, 0);
    f.meter->plot->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    f.meter->plot->resize(size);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), earlierBytes);
    earlier.close();

    // A read-only folder and a file without a write bit (refused to root too): both exports
    // raise and leave the earlier file as it was.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0500) == 0);
    QVERIFY(::chmod(QFile::encodeName(png).constData(), 0400) == 0);
    QVERIFY(raises([&] { f.meter->exportPng(png); }));
    QVERIFY(raises([&] { f.meter->exportCsv(png); }));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), earlierBytes);
    earlier.close();
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
}

void MeterWindowFaultTest::peakHoldCollectsOnlyWhileTicked()
{
    MeterFixture f;
    f.open();
    f.choose(f.meter->sizeBox, QStringLiteral("512"));
    f.startFrequency(f.form->RadioButton3);
    QVERIFY(!f.meter->holdBox->isChecked());
    // A burst at 1000 Hz while unticked, then a quiet 2000 Hz: ticked now, the hold shows
    // what comes from now on, not the burst.
    f.feedTone(1000, -3, 6);
    f.feedTone(2000, -30, 4);
    f.meter->holdBox->setChecked(true);
    f.feedTone(2000, -30, 4);
    const double binHz = 8000.0 / 512;
    const auto heldDb = [&f, binHz](double hz) {
        const auto& hold = f.meter->plot->traces().hold;
        const double power = hold.empty() ? 0 : hold[std::size_t(hz / binHz)];
        return power > 0 ? 10 * std::log10(power) : -1000;
    };
    QTRY_VERIFY2(heldDb(2000) > -33, qPrintable(QString::number(heldDb(2000))));
    QVERIFY2(heldDb(1000) < -60, qPrintable(QString::number(heldDb(1000))));
}

void MeterWindowFaultTest::theExportedPictureSaysWhatItShows()
{
    MeterFixture f;
    f.open();
    f.choose(f.meter->sizeBox, QStringLiteral("512"));
    f.choose(f.meter->windowBox, QStringLiteral("Hamming"));
    f.startFrequency(f.form->RadioButton3);
    f.feedTone(1000, -6, 8);
    QTRY_COMPARE(f.meter->peakFrequencyLabel->text(), QStringLiteral("1000.0 Hz"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString png = dir.filePath(QStringLiteral("view.png"));
    f.meter->exportPng(png);
    const QImage image(png, "PNG");
    QVERIFY(!image.isNull());
    // The plot on top as it is, its caption under it, not blank.
    const QImage plot = f.meter->plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.copy(0, 0, plot.width(), plot.height()).convertToFormat(QImage::Format_RGB32), plot);
    const QImage caption = image.copy(0, plot.height(), image.width(), image.height() - plot.height());
    QVERIFY(caption.height() > 40);
    QCOMPARE(caption.convertToFormat(QImage::Format_Indexed8).colorCount() > 1, true);
    // What it says, also as the picture's description: the settings and the readouts.
    const QString text = image.text(QStringLiteral("Description"));
    for (const QString& part : {QStringLiteral("rate: 8000 Hz"), QStringLiteral("transform: 512 points"),
                                QStringLiteral("window: Hamming"), QStringLiteral("Built-in Microphone"),
                                QStringLiteral("Peak: 1000.0 Hz")})
        QVERIFY2(text.contains(part), qPrintable(part + QStringLiteral(" in: ") + text));
}

void MeterWindowFaultTest::twoSourcesAlikeAreToldApartByTheirNames()
{
    MeterInputControls controls(true);
    controls.setSources({{"usb-1", "USB Audio"}, {"mic", "Microphone"}, {"usb-2", "USB Audio"}, {"bare", ""}});
    QStringList shown;
    for (int i = 0; i < controls.sourceBox()->count(); ++i)
        shown << controls.sourceBox()->itemText(i);
    QCOMPARE(shown, (QStringList{QStringLiteral("As the main window"), QStringLiteral("USB Audio (usb-1)"),
                                 QStringLiteral("Microphone"), QStringLiteral("USB Audio (usb-2)"), QStringLiteral("bare")}));
    // The plot's input menu the same.
    MeterFixture f;
    f.directory.list = {{"usb-1", "USB Audio"}, {"usb-2", "USB Audio"}};
    QMenu menu;
    InputMenu inputMenu(menu, f.directory);
    QMenu* inputs = menu.actions().isEmpty() ? nullptr : menu.actions().last()->menu();
    QVERIFY(inputs);
    QStringList items;
    for (const QAction* action : inputs->actions())
        items << action->text();
    QVERIFY2(items.contains(QStringLiteral("USB Audio (usb-1)")) && items.contains(QStringLiteral("USB Audio (usb-2)")),
             qPrintable(items.join(QLatin1Char('|'))));
}

} // namespace quavera::test

QUAVERA_TEST_MAIN(new quavera::test::MeterWindowFaultTest)
#include "MeterWindowFaultTest.moc"
