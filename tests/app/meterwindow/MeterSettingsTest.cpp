// What the measuring window keeps between runs, in a file of the test's own: every control,
// its place and size, whether it was open and the input chosen, written as they change and
// read back by the next run; a damaged or foreign file read field by field.
#include "tests/app/meterwindow/MeterFixture.h"
#include "app/meterwindow/MeterSettings.h"
#include "app/meterwindow/MeterWindow.h"
#include "app/meterwindow/PlotZoom.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>

#include <map>

namespace quavera::test {

namespace {

// One run of the program: the main window, the measuring window and its settings from file.
struct Run : WindowFixture {
    FakeSourceDirectory directory;
    std::unique_ptr<MeterWindow> meter;
    std::unique_ptr<MeterSettings> settings;

    explicit Run(const QString& file, const std::string& chosenBefore = {},
                 std::vector<AudioSource> listed = {{"mic", "Built-in Microphone"}, {"usb", "USB Headset"}})
    {
        directory.chosen = chosenBefore;
        directory.list = std::move(listed);
        meter = std::make_unique<MeterWindow>(*form->WaveIn, *form, [] { return std::uint64_t(0); }, driver,
                                              directory);
        settings = std::make_unique<MeterSettings>(file, *meter, directory);
    }
    ~Run()
    {
        settings.reset();
        meter.reset();
    }
    // The plot menu's choice, told to the listeners as the driver tells them.
    void chooseInMenu(const std::string& name)
    {
        directory.chooseSource(name);
        directory.changed();
    }
};

template <typename Control>
Control* control(const MeterWindow& meter, const char* name)
{
    auto* found = meter.findChild<Control*>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// The View menu's choice of plots: the checked action's name.
QString viewShown(const MeterWindow& meter)
{
    const QAction* checked = control<QActionGroup>(meter, "viewGroup")->checkedAction();
    return checked ? checked->objectName() : QStringLiteral("none");
}

// The controls as one line, to compare with what a test expects.
QString controls(const MeterWindow& meter)
{
    const QString look = QStringLiteral(", colours %1, from %2, span %3, view %4")
                             .arg(control<QComboBox>(meter, "colourMapBox")->currentText())
                             .arg(control<QSpinBox>(meter, "colourFloorBox")->value())
                             .arg(control<QComboBox>(meter, "colourSpanBox")->currentText(), viewShown(meter));
    return QStringLiteral("source %1, run %2, size %3, window %4, range %5, axis %6, averaging %7, %8 s, "
                          "%9 blocks, hold %10")
        .arg(control<QComboBox>(meter, "sourceBox")->currentText(),
             control<QCheckBox>(meter, "runBox")->isChecked() ? QStringLiteral("on") : QStringLiteral("off"),
             meter.sizeBox->currentText(), meter.windowBox->currentText(), meter.rangeBox->currentText(),
             meter.axisBox->currentText(), meter.averagingBox->currentText())
        .arg(meter.timeConstantBox->value())
        .arg(meter.blocksBox->value())
        .arg(meter.holdBox->isChecked() ? QStringLiteral("on") : QStringLiteral("off")) + look;
}

// The window's size as its form makes it.
const QSize kMade(780, 540);

// The spectrogram's colours and the plots shown, as the window makes them.
const QString kFirstLook = QStringLiteral(", colours Viridis, from -96, span 96 dB, view showSpectrumAction");
const QString kDefaults = QStringLiteral("source As the main window, run on, size 4096, window Hann, range 96 dB, "
                                         "axis Logarithmic, averaging Off, 1 s, 16 blocks, hold off") + kFirstLook;

// What the user does to choose a source: the box's choice, then its activation.
void chooseSource(const MeterWindow& meter, const char* name)
{
    auto* box = control<QComboBox>(meter, "sourceBox");
    box->setCurrentIndex(box->findData(QString::fromLatin1(name)));
    emit box->activated(box->currentIndex());
}

} // namespace

class MeterSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void everySettingComesBackAtTheNextRun();
    void aDamagedOrForeignFileIsReadFieldByField_data();
    void aDamagedOrForeignFileIsReadFieldByField();
    void aSizeKeptFromALargerScreenIsMadeToFitThisOne_data();
    void aSizeKeptFromALargerScreenIsMadeToFitThisOne();
    void aNarrowWindowComesBackAsNarrow();
    void anInputNamedOnTheCommandLineIsNotKept();
    void aSourceKeptIsChosenOnceTheServerListsIt();
    void theZoomComesBackAndADamagedOneFallsBackAlone();
};

void MeterSettingsTest::everySettingComesBackAtTheNextRun()
{
    QTemporaryDir folder;
    // The folder is made as the file is first written.
    const QString file = folder.filePath(QStringLiteral("quavera/meter.conf"));
    QSize left;
    {
        Run first(file);
        QCOMPARE(controls(*first.meter), kDefaults);
        QVERIFY(!first.settings->wasOpen());
        first.meter->open();
        QVERIFY(QTest::qWaitForWindowExposed(first.meter.get()));
        first.meter->sizeBox->setCurrentIndex(4);
        // Written as it changes, not when the program ends.
        QCOMPARE(QSettings(file, QSettings::IniFormat).value("size").toString(), QStringLiteral("4"));
        first.meter->windowBox->setCurrentIndex(3);
        first.meter->rangeBox->setCurrentIndex(0);
        first.meter->axisBox->setCurrentIndex(0);
        first.meter->averagingBox->setCurrentIndex(2);
        first.meter->timeConstantBox->setValue(2.5);
        first.meter->blocksBox->setValue(40);
        first.meter->holdBox->setChecked(true);
        control<QCheckBox>(*first.meter, "runBox")->setChecked(false);
        control<QDockWidget>(*first.meter, "distortionDock")->toggleViewAction()->trigger();
        control<QComboBox>(*first.meter, "distortionWeighting")->setCurrentIndex(1);
        control<QDockWidget>(*first.meter, "peakListDock")->toggleViewAction()->trigger();
        control<QSpinBox>(*first.meter, "peakCountBox")->setValue(25);
        control<QComboBox>(*first.meter, "colourMapBox")->setCurrentIndex(1);
        control<QSpinBox>(*first.meter, "colourFloorBox")->setValue(-60);
        control<QComboBox>(*first.meter, "colourSpanBox")->setCurrentIndex(5);
        control<QAction>(*first.meter, "showSpectrogramAction")->trigger();
        // The choice of the difference is kept; the reference it needs is not.
        QVERIFY(!control<QAction>(*first.meter, "differenceAction")->isChecked());
        control<QAction>(*first.meter, "differenceAction")->setChecked(true);
        chooseSource(*first.meter, "usb");
        first.chooseInMenu("usb");
        first.meter->resize(790, 560);
        first.meter->move(40, 30);
        QTRY_COMPARE(first.meter->pos(), QPoint(40, 30));
        // With the distortion panel beside the plot, the window is at least as wide as both.
        left = first.meter->size();
        QVERIFY(left.width() >= 790 && left.height() == 560);
        // Freeze is not kept: a window that started frozen would show nothing.
        first.meter->freezeBox->setChecked(true);
    }
    // The program ended with the window open.
    Run second(file);
    QCOMPARE(controls(*second.meter),
             QStringLiteral("source USB Headset, run off, size 8192, window Flat-top, range 48 dB, axis Linear, "
                            "averaging Power, 2.5 s, 40 blocks, hold on, colours Grey, from -60, span 160 dB, "
                            "view showSpectrogramAction"));
    // The view chosen is shown, not only checked in the menu.
    QVERIFY(!second.meter->plot->isVisibleTo(second.meter.get()));
    QVERIFY(control<QWidget>(*second.meter, "spectrogram")->isVisibleTo(second.meter.get()));
    QVERIFY(!second.meter->freezeBox->isChecked());
    QCOMPARE(control<QComboBox>(*second.meter, "distortionWeighting")->currentIndex(), 1);
    QVERIFY(control<QAction>(*second.meter, "differenceAction")->isChecked());
    QVERIFY(second.settings->wasOpen());
    second.settings->restoreInput();
    QCOMPARE(second.directory.chosen, std::string("usb"));
    second.meter->open();
    QVERIFY(QTest::qWaitForWindowExposed(second.meter.get()));
    QCOMPARE(second.meter->size(), left);
    QCOMPARE(second.meter->pos(), QPoint(40, 30));
    QVERIFY(control<QDockWidget>(*second.meter, "distortionDock")->isVisible());
    QVERIFY(control<QDockWidget>(*second.meter, "peakListDock")->isVisible());
    QCOMPARE(control<QSpinBox>(*second.meter, "peakCountBox")->value(), 25);
    // Closed by its user, and the default input chosen again: so the third run finds them.
    second.chooseInMenu("");
    second.meter->close();
    second.settings.reset();
    const QSettings written(file, QSettings::IniFormat);
    QCOMPARE(written.value("open").toString(), QStringLiteral("false"));
    QCOMPARE(written.value("mainInput").toString(), QString());
}

void MeterSettingsTest::aDamagedOrForeignFileIsReadFieldByField_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QSize>("size");
    QTest::newRow("no file") << QByteArray() << kDefaults << false << kMade;
    // Out of a control's range, or not of its kind: that field alone keeps its default.
    QTest::newRow("an index past the items, a good one beside it")
        << QByteArray("size=8\nwindow=2\nrange=-1\n")
        << QStringLiteral("source As the main window, run on, size 4096, window Blackman-Harris, range 96 dB, axis Logarithmic, averaging Off, 1 s, "
                          "16 blocks, hold off") + kFirstLook
        << false << kMade;
    QTest::newRow("words and fractions where numbers go")
        << QByteArray("size=banana\naxis=0.5\naveraging=1\nblocks=2.5\ntimeConstant=fast\n")
        << QStringLiteral("source As the main window, run on, size 4096, window Hann, range 96 dB, axis Logarithmic, averaging Exponential, 1 s, "
                          "16 blocks, hold off") + kFirstLook
        << false << kMade;
    QTest::newRow("numbers beyond the spin boxes")
        << QByteArray("timeConstant=1e9\nblocks=-3\npeakHold=yes\nopen=1\n")
        << kDefaults << false << kMade;
    QTest::newRow("a value that is not a number at all")
        << QByteArray("timeConstant=nan\nblocks=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\aQPixmap)\nsize=1, 2\n")
        << kDefaults << false << kMade;
    // A place half given, or on no screen: the window opens beside the main window.
    QTest::newRow("a place without its x, a size without its width")
        << QByteArray("y=40\nwidth=wide\nheight=560\nopen=true\nrange=1\n")
        << QStringLiteral("source As the main window, run on, size 4096, window Hann, range 72 dB, axis Logarithmic, averaging Off, 1 s, 16 blocks, "
                          "hold off") + kFirstLook
        << true << kMade;
    QTest::newRow("a place far off every screen")
        << QByteArray("x=-9000\ny=12000\n") << kDefaults << false << kMade;
    QTest::newRow("a size beyond any screen, a place in words")
        << QByteArray("x=left\ny=10\nwidth=99999\nheight=10\n") << kDefaults << false << kMade;
    // Counted by the compiler: the bytes hold NULs, and a length written by hand read past them.
    static constexpr char kPictureBytes[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0[[[]]=\n==\xff\xfe=size\n";
    QTest::newRow("bytes of another kind of file")
        << QByteArray(kPictureBytes, sizeof kPictureBytes - 1)
        << kDefaults << false << kMade;
    QTest::newRow("the spectrogram's colours and the view: three damaged, one good")
        << QByteArray("spectrogramColours=2\nspectrogramFloor=-60\nspectrogramSpan=96 dB\nview=spectrogram\n")
        << QStringLiteral("source As the main window, run on, size 4096, window Hann, range 96 dB, axis Logarithmic, averaging Off, 1 s, "
                          "16 blocks, hold off, colours Viridis, from -60, span 96 dB, view showSpectrumAction")
        << false << kMade;
    QTest::newRow("a floor below its box, a view past the menu's, a good map and span")
        << QByteArray("spectrogramFloor=-201\nview=3\nspectrogramColours=1\nspectrogramSpan=0\n")
        << QStringLiteral("source As the main window, run on, size 4096, window Hann, range 96 dB, axis Logarithmic, averaging Off, 1 s, "
                          "16 blocks, hold off, colours Grey, from -96, span 48 dB, view showSpectrumAction")
        << false << kMade;
    QTest::newRow("another program's groups and keys")
        << QByteArray("[Window]\nsize=4\n[General]\naxis=0\ncolour=red\n")
        << QStringLiteral("source As the main window, run on, size 4096, window Hann, range 96 dB, axis Linear, averaging Off, 1 s, 16 blocks, hold off") + kFirstLook
        << false << kMade;
}

void MeterSettingsTest::aDamagedOrForeignFileIsReadFieldByField()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QFETCH(bool, open);
    QFETCH(QSize, size);
    QTemporaryDir folder;
    // Where the window opens without settings: beside the main window.
    QPoint beside;
    {
        Run run(folder.filePath(QStringLiteral("none.conf")));
        run.meter->open();
        QVERIFY(QTest::qWaitForWindowExposed(run.meter.get()));
        beside = run.meter->pos();
    }
    const QString file = folder.filePath(QStringLiteral("meter.conf"));
    if (!content.isNull()) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    Run run(file);
    QCOMPARE(controls(*run.meter), expected);
    QCOMPARE(run.settings->wasOpen(), open);
    run.settings->restoreInput();
    QCOMPARE(run.directory.chosen, std::string());
    // Without a geometry it can read, the window opens beside the main window.
    run.meter->open();
    QVERIFY(QTest::qWaitForWindowExposed(run.meter.get()));
    QCOMPARE(run.meter->pos(), beside);
    QCOMPARE(run.meter->size(), size);
    // And a change is still written, in a file that reads back.
    run.meter->sizeBox->setCurrentIndex(1);
    QCOMPARE(QSettings(file, QSettings::IniFormat).value("size").toString(), QStringLiteral("1"));
}

// A size kept from a larger screen comes back as large as this one holds (the test's screen
// is 1920 x 1080), its place moved the least: all of it within reach, as the user left it
// as far as the screen allows. Frames are given here with the window system's border
// (`w` and `h`: what it adds across and down).
void MeterSettingsTest::aSizeKeptFromALargerScreenIsMadeToFitThisOne_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QRect>("withoutBorder");
    QTest::newRow("taller: as tall as the screen, its left kept")
        << QByteArray("x=40\ny=30\nwidth=1564\nheight=1534\n") << QRect(40, 0, 1564, 1080);
    QTest::newRow("wider and taller: the whole screen")
        << QByteArray("x=-50\ny=30\nwidth=2400\nheight=1534\n") << QRect(0, 0, 1920, 1080);
    QTest::newRow("wider: as wide as the screen, its top and height kept")
        << QByteArray("x=300\ny=100\nwidth=2000\nheight=600\n") << QRect(0, 100, 1920, 600);
}

void MeterSettingsTest::aSizeKeptFromALargerScreenIsMadeToFitThisOne()
{
    QFETCH(QByteArray, content);
    QFETCH(QRect, withoutBorder);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("meter.conf"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    Run run(file);
    run.meter->open();
    QVERIFY(QTest::qWaitForWindowExposed(run.meter.get()));
    const QRect room = run.meter->screen()->availableGeometry();
    QCOMPARE(room, QRect(0, 0, 1920, 1080));
    const QSize border = run.meter->frameGeometry().size() - run.meter->size();
    // A side the screen holds keeps its size (the border comes on top); one it does not is the
    // screen's, border included.
    const QRect frame = run.meter->frameGeometry();
    const bool wide = withoutBorder.width() == room.width(), tall = withoutBorder.height() == room.height();
    QCOMPARE(frame, QRect(withoutBorder.topLeft(), withoutBorder.size() + QSize(wide ? 0 : border.width(),
                                                                                     tall ? 0 : border.height())));
    // Without a place the same size opens beside the main window, within the screen.
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("width=1564\nheight=1534\n");
    }
    Run unplaced(file);
    unplaced.meter->open();
    QVERIFY(QTest::qWaitForWindowExposed(unplaced.meter.get()));
    QVERIFY(room.contains(unplaced.meter->frameGeometry()));
    QVERIFY(!unplaced.meter->frameGeometry().intersects(unplaced.form->frameGeometry()));
}

// Beside the main window on a small screen its controls are laid out narrow, and the
// distortion panel beside them leaves it 800 px wide, too narrow for them laid out wide: it
// comes back at that size, laid out narrow again, not widened to the wide layout's least.
void MeterSettingsTest::aNarrowWindowComesBackAsNarrow()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("meter.conf"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("distortionShown=true\nx=40\ny=30\nwidth=800\nheight=560\n");
    }
    Run run(file);
    run.meter->open();
    QVERIFY(QTest::qWaitForWindowExposed(run.meter.get()));
    QVERIFY(control<QDockWidget>(*run.meter, "distortionDock")->isVisible());
    QCOMPARE(run.meter->size(), QSize(800, 560));
    QCOMPARE(run.meter->pos(), QPoint(40, 30));
}

void MeterSettingsTest::anInputNamedOnTheCommandLineIsNotKept()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("meter.conf"));
    {
        QSettings before(file, QSettings::IniFormat);
        before.setValue("mainInput", "usb");
    }
    {
        // --source chose "mic" before the settings were read; the run records it, and a
        // change of the sources' list meanwhile writes nothing.
        Run run(file, "mic");
        run.chooseInMenu("mic");
    }
    QCOMPARE(QSettings(file, QSettings::IniFormat).value("mainInput").toString(), QStringLiteral("usb"));
}

void MeterSettingsTest::aSourceKeptIsChosenOnceTheServerListsIt()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("meter.conf"));
    QSettings(file, QSettings::IniFormat).setValue("source", "usb");
    {
        // The server lists its sources a moment after the start.
        Run run(file, {}, {});
        QCOMPARE(control<QComboBox>(*run.meter, "sourceBox")->currentText(), QStringLiteral("As the main window"));
        run.directory.list = {{"mic", "Built-in Microphone"}, {"usb", "USB Headset"}};
        run.directory.changed();
        QTRY_COMPARE(control<QComboBox>(*run.meter, "sourceBox")->currentText(), QStringLiteral("USB Headset"));
    }
    {
        // Chosen otherwise before it is listed: the user's choice holds, and is kept.
        Run run(file, {}, {{"mic", "Built-in Microphone"}});
        chooseSource(*run.meter, "mic");
        run.directory.list = {{"mic", "Built-in Microphone"}, {"usb", "USB Headset"}};
        run.directory.changed();
        QTest::qWait(50);
        QCOMPARE(control<QComboBox>(*run.meter, "sourceBox")->currentText(), QStringLiteral("Built-in Microphone"));
    }
    QCOMPARE(QSettings(file, QSettings::IniFormat).value("source").toString(), QStringLiteral("mic"));
}

void MeterSettingsTest::theZoomComesBackAndADamagedOneFallsBackAlone()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("meter.conf"));
    {
        Run first(file);
        first.meter->zoom().setWantedSpan(meter::FrequencySpan{1000.5, 2500});
        first.meter->zoom().setTopDb(-30);
        QCOMPARE(QSettings(file, QSettings::IniFormat).value("top").toString(), QStringLiteral("-30"));
    }
    {
        Run second(file);
        QCOMPARE(second.meter->zoom().wantedSpan(), std::optional(meter::FrequencySpan{1000.5, 2500}));
        QCOMPARE(second.meter->zoom().topDb(), -30.0);
        // The whole band again: no span kept.
        second.meter->zoom().reset();
    }
    {
        Run third(file);
        QCOMPARE(third.meter->zoom().wantedSpan(), std::nullopt);
        QCOMPARE(third.meter->zoom().topDb(), 0.0);
    }
    // A field it cannot use leaves that part alone.
    struct Case {
        const char* content;
        std::optional<meter::FrequencySpan> span;
        double topDb;
    };
    const Case cases[] = {
        {"spanLow=100\nspanHigh=200\ntop=6\n", meter::FrequencySpan{100, 200}, 6},
        {"spanLow=100\nspanHigh=wide\ntop=6\n", std::nullopt, 6},
        {"spanLow=300\nspanHigh=200\ntop=-12\n", std::nullopt, -12},
        {"spanLow=-5\nspanHigh=200\n", std::nullopt, 0},
        {"spanLow=100\nspanHigh=inf\ntop=nan\n", std::nullopt, 0},
        {"spanLow=100\nspanHigh=200\ntop=-500\n", meter::FrequencySpan{100, 200}, 0},
        {"spanLow=100\ntop=21\n", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const QString damaged = folder.filePath(QStringLiteral("damaged.conf"));
        QFile out(damaged);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.content);
        out.close();
        Run run(damaged);
        QCOMPARE(run.meter->zoom().wantedSpan(), c.span);
        QCOMPARE(run.meter->zoom().topDb(), c.topDb);
    }
}

} // namespace quavera::test

QUAVERA_TEST_MAIN(new quavera::test::MeterSettingsTest)
#include "MeterSettingsTest.moc"
