// The measuring window beside the main window, on the simulated driver and a directory of
// sources the test scripts: what it shows for known tones, what its controls change, its
// status line, its exports, and that the main window shows exactly what it shows without it.
#include "tests/app/meterwindow/MeterFixture.h"
#include "app/commandline/PeakLines.h"
#include "app/meterwindow/SpectrogramView.h"
#include "app/shared/PlotMenu.h"
#include "app/meterwindow/MeterInputControls.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/PaintCounter.h"
#include "tests/support/SimulatedFloatCapture.h"
#include "app/meterwindow/DistortionPanel.h"
#include "tests/support/TestMain.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QTextDocument>
#include <QUrl>
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QSignalSpy>
#include <QDockWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <map>

namespace quavera::test {

namespace {

bool near(double value, double expected, double tolerance) { return std::abs(value - expected) <= tolerance; }

// The level of a trace's power (1.0 = a full-scale sine) in dBFS; far below anything for none.
double dbOf(double power) { return power > 0 ? 10 * std::log10(power) : -1000; }

QLabel* status(MeterFixture& f, const char* name) { return f.meter->findChild<QLabel*>(QLatin1String(name)); }

} // namespace

// Takes the addresses the desktop would open.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class MeterWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { closeLeftOverModals(); }
    void theMainWindowShowsTheSameWithTheMeterOpenAndClosed_data();
    void theMainWindowShowsTheSameWithTheMeterOpenAndClosed();
    void theMeterHearsTheBlocksTheMainWindowDrops();
    void aTonesPeakIsReadBetweenBins_data();
    void aTonesPeakIsReadBetweenBins();
    void theTransformSizeSetsTheResolution();
    void theWindowFunctionSetsTheLeakage();
    void powerAveragingKeepsTheLastBlocksTones();
    void peakHoldKeepsEveryToneUntilReset();
    void freezeKeepsTheView();
    void theViewsRepaintAtTheScreensPaceAndOnlyForNewBlocks();
    void withTheSpectrumHiddenItsPeakIsReadAtTheReadoutsPace();
    void aRecordingsLastSamplesReachTheView();
    void eachRecordingStartsAFreshViewAtItsRate();
    void reopenedItAnalysesAtTheRateRecordedWhileItWasClosed();
    void aScreenReaderReadsTheFiguresOfTheReadouts();
    void rangeAndAxisPlaceTheGrid_data();
    void rangeAndAxisPlaceTheGrid();
    void theCrosshairReadsTheTraceUnderTheMouse();
    void theStatusLineSaysWhatIsRecordedAndWhatWentWrong();
    void theStatusLineSaysWhenAudioStops();
    void aSourcesDescriptionIsPlainTextAndSizesNothing();
    void theStatusLineUsesTheWidthTheWindowHas();
    void lostAudioCountsTheDriversLossAndTheMainWindowsDropsSinceStart();
    void exportsWriteTheViewAndThePlot();
    void closingTheMeterLeavesTheProgramClosingTheMainWindowEndsIt();
    void thePlotMenuOpensTheMeterBesideTheMainWindow();
    void everyAccessKeyReachesOneControl();
    void aboutNamesTheCopyrightTheLicenceAndNoWarranty();
    void theWindowAndPeaksReadTheSameFromTheSameBlocks();
    void theFloatInputShowsEachChannelAtTheSourcesRate();
    void theChannelsShownAreAllTheirMeanOrOne();
    void theFloatRecordingRunsWhileShownAndRunIsOn();
    void aServerThatGoesAwayLeavesNoSpectrumThatLooksLive();
    void runTickedOffLeavesTheViewAsItStood();
    void theDistortionPanelMeasuresTheChannelShownAndMarksItsHarmonics();
};

void MeterWindowTest::theMainWindowShowsTheSameWithTheMeterOpenAndClosed_data()
{
    QTest::addColumn<bool>("frequency");
    QTest::newRow("Time") << false;
    QTest::newRow("Frequency") << true;
}

void MeterWindowTest::theMainWindowShowsTheSameWithTheMeterOpenAndClosed()
{
    QFETCH(bool, frequency);
    WindowFixture plain;
    MeterFixture metered;
    metered.open();
    metered.choose(metered.meter->averagingBox, "Power");
    metered.choose(metered.meter->sizeBox, "8192");
    metered.meter->findChild<QAction*>(QStringLiteral("showBothAction"))->trigger();
    // Zoomed in on the frequency axis and the top moved, with the wheel over each axis.
    MeterPlot& meterPlot = *metered.meter->plot;
    const auto turnWheel = [&meterPlot](QPointF at, int turn) {
        QWheelEvent wheel(at, meterPlot.mapToGlobal(at), QPoint(), QPoint(0, turn), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&meterPlot, &wheel);
    };
    const QRectF grid = meterPlot.grid();
    turnWheel(QPointF(grid.center().x(), grid.bottom() + 8), 3 * 120);
    turnWheel(QPointF(grid.left() - 20, grid.center().y()), -4 * 120);
    QVERIFY(meterPlot.scale().span && meterPlot.scale().topDb == -12);
    auto both = [&](auto step) {
        step(static_cast<WindowFixture&>(plain));
        step(static_cast<WindowFixture&>(metered));
    };
    both([&](WindowFixture& f) {
        if (frequency)
            f.select(f.form->RadioButton2);
        f.select(f.form->RadioButton6);
        f.select(f.form->RadioButton10);
        f.start();
        // A whole transform of the meter's, so that it has a reading.
        const auto size = std::size_t(f.form->WaveIn->BufferSize());
        for (std::size_t fed = 0; fed < 8192; fed += size)
            f.deliver(sine(size, 32));
        f.form->SpinEdit1->SetValue(70);
    });
    QCOMPARE(captionsOf(*metered.form), captionsOf(*plain.form));
    QVERIFY(metered.canvas().Pixels() == plain.canvas().Pixels());
    QTRY_VERIFY(!std::isnan(numberIn(metered.meter->peakFrequencyLabel))); // the meter did see it
    // A reference kept, and the live trace shown as its difference from it, from here on.
    metered.meter->findChild<QAction*>(QStringLiteral("keepReferenceAction"))->trigger();
    metered.meter->findChild<QAction*>(QStringLiteral("differenceAction"))->trigger();
    QVERIFY(metered.meter->plot->scale().difference);
    // Markers set by mouse and keys, and the peak list shown, while the main window records.
    const QPoint onPlot = meterPlot.placeOf(2000, -40).toPoint();
    QMouseEvent move(QEvent::MouseMove, onPlot, meterPlot.mapToGlobal(onPlot), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&meterPlot, &move);
    QTest::mouseClick(&meterPlot, Qt::LeftButton, Qt::NoModifier, onPlot);
    QTest::keyClick(&meterPlot, Qt::Key_M);
    QTest::keyClick(&meterPlot, Qt::Key_Right, Qt::ShiftModifier);
    metered.meter->findChild<QDockWidget*>(QStringLiteral("peakListDock"))->toggleViewAction()->trigger();
    QVERIFY(metered.meter->findChild<QLabel*>(QStringLiteral("markerReadout2"))->isVisibleTo(metered.meter.get()));
    both([&](WindowFixture& f) { f.deliver(sine(std::size_t(f.form->WaveIn->BufferSize()), 40)); });
    QCOMPARE(captionsOf(*metered.form), captionsOf(*plain.form));
    QVERIFY(metered.canvas().Pixels() == plain.canvas().Pixels());
    // The meter closed, then open again, while recording.
    metered.meter->close();
    both([&](WindowFixture& f) { f.deliver(sine(std::size_t(f.form->WaveIn->BufferSize()), 12.5)); });
    QCOMPARE(captionsOf(*metered.form), captionsOf(*plain.form));
    QVERIFY(metered.canvas().Pixels() == plain.canvas().Pixels());
    metered.open();
    metered.meter->findChild<QAction*>(QStringLiteral("resetZoomAction"))->trigger();
    both([&](WindowFixture& f) {
        f.deliver(sine(std::size_t(f.form->WaveIn->BufferSize()), 64));
        f.stop();
    });
    QCOMPARE(captionsOf(*metered.form), captionsOf(*plain.form));
    QVERIFY(metered.canvas().Pixels() == plain.canvas().Pixels());
    QVERIFY(metered.analysis().DataRe == plain.analysis().DataRe);
    QVERIFY(metered.analysis().LastData == plain.analysis().LastData);
}

void MeterWindowTest::theMeterHearsTheBlocksTheMainWindowDrops()
{
    MeterFixture f;
    f.open();
    f.choose(f.meter->sizeBox, "512");
    f.startFrequency(f.form->RadioButton3); // 8000 Hz, blocks of 512
    f.feedTone(1000, -6);
    QTRY_VERIFY(near(numberIn(f.meter->peakFrequencyLabel), 1000, 0.5));
    const std::vector<TColor> plotted = f.canvas().Pixels();
    f.analysis().Busy = 1;
    f.feedTone(1500, -6, 2);
    f.analysis().Busy = 0;
    QVERIFY(f.canvas().Pixels() == plotted); // dropped by the main window
    QTRY_VERIFY2(near(numberIn(f.meter->peakFrequencyLabel), 1500, 0.5),
                 qPrintable(f.meter->peakFrequencyLabel->text()));
    // Two blocks of 512 at 8000 Hz the main window did not plot.
    QTRY_COMPARE(status(f, "lostStatus")->text(), QStringLiteral("Lost 128 ms of audio since Start"));
}

void MeterWindowTest::aTonesPeakIsReadBetweenBins_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("window");
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("dbfs");
    QTest::addColumn<double>("hzTolerance");
    QTest::addColumn<double>("dbTolerance");
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("cents"); // within a cent: the frequency read may differ by a fraction
    // 8000 / 512: bins 15.625 Hz apart; 1003 Hz lies between bins 64 and 65. The flat-top
    // window is for levels: its frequency is read to a fifth of a bin.
    QTest::newRow("8000 Hz, 512, Hann, -6 dBFS") << "RadioButton3" << "512" << "Hann" << 1003.0 << -6.0 << 0.5 << 0.5 << "B5" << 26;
    QTest::newRow("8000 Hz, 512, Hann, -30 dBFS") << "RadioButton3" << "512" << "Hann" << 1003.0 << -30.0 << 0.5 << 0.5 << "B5" << 26;
    QTest::newRow("8000 Hz, 512, flat-top, -6 dBFS") << "RadioButton3" << "512" << "Flat-top" << 1003.0 << -6.0 << 3.2 << 0.1 << "B5" << 26;
    QTest::newRow("44100 Hz, 8192, Hann, -6 dBFS") << "RadioButton6" << "8192" << "Hann" << 440.0 << -6.0 << 0.2 << 0.5 << "A4" << 0;
    QTest::newRow("44100 Hz, 512, Blackman-Harris") << "RadioButton6" << "512" << "Blackman-Harris" << 2500.0 << -6.0 << 2.0 << 0.5 << "D#7" << 8;
}

void MeterWindowTest::aTonesPeakIsReadBetweenBins()
{
    QFETCH(QString, rate);
    QFETCH(QString, size);
    QFETCH(QString, window);
    QFETCH(double, hz);
    QFETCH(double, dbfs);
    QFETCH(double, hzTolerance);
    QFETCH(double, dbTolerance);
    QFETCH(QString, note);
    QFETCH(int, cents);
    MeterFixture f;
    f.open();
    f.choose(f.meter->sizeBox, size);
    f.choose(f.meter->windowBox, window);
    f.startFrequency(f.form->findChild<QRadioButton*>(rate));
    f.feedTone(hz, dbfs, 8192 / 512 + 1);
    QTRY_VERIFY2(near(numberIn(f.meter->peakFrequencyLabel), hz, hzTolerance),
                 qPrintable(f.meter->peakFrequencyLabel->text()));
    QVERIFY2(near(numberIn(f.meter->peakLevelLabel), dbfs, dbTolerance), qPrintable(f.meter->peakLevelLabel->text()));
    QVERIFY(f.meter->peakLevelLabel->text().endsWith(QStringLiteral(" dBFS")));
    const QStringList noteText = f.meter->peakNoteLabel->text().replace(QChar(0x2212), '-').split(' ');
    QCOMPARE(noteText.size(), 3);
    QCOMPARE(noteText[0], note);
    // The cents follow the frequency read: a cent for rounding, and the frequency's tolerance.
    const double centsTolerance = 1 + 1200 * std::log2(1 + hzTolerance / hz);
    QVERIFY2(std::abs(noteText[1].toInt() - cents) <= centsTolerance, qPrintable(noteText[1]));
    QCOMPARE(noteText[2], QStringLiteral("cents"));
}

void MeterWindowTest::theTransformSizeSetsTheResolution()
{
    MeterFixture f;
    f.open();
    f.startFrequency(f.form->RadioButton6);
    for (const auto& [size, bins] : {std::pair{"512", 257}, {"2048", 1025}, {"8192", 4097}}) {
        f.choose(f.meter->sizeBox, size);
        f.feedTone(1000, -6);
        QTRY_COMPARE(int(f.meter->plot->traces().live.size()), bins);
        QCOMPARE(f.meter->plot->traces().binHz, 44100.0 / (bins - 1) / 2);
    }
}

void MeterWindowTest::theWindowFunctionSetsTheLeakage()
{
    // A tone midway between bins leaks into bins far away: about -60 dB 16 bins off under
    // Hamming's slowly falling sidelobes; Blackman-Harris's lie below the 8-bit input's own
    // floor there (about -80 dB in a bin of 512).
    MeterFixture f;
    f.open();
    f.choose(f.meter->sizeBox, "512");
    f.startFrequency(f.form->RadioButton3);
    const double binHz = 8000.0 / 512;
    std::map<QString, double> farLevel;
    for (const char* window : {"Hamming", "Blackman-Harris"}) {
        f.choose(f.meter->windowBox, window);
        f.feedTone(64.5 * binHz, 0, 2);
        QTRY_VERIFY(!f.meter->plot->traces().live.empty() && dbOf(f.meter->plot->traces().live[64]) > -6);
        farLevel[window] = dbOf(f.meter->plot->traces().live[64 + 16]);
    }
    QVERIFY2(farLevel["Hamming"] > -75 && farLevel["Hamming"] < -45, qPrintable(QString::number(farLevel["Hamming"])));
    QVERIFY2(farLevel["Blackman-Harris"] < farLevel["Hamming"] - 12,
             qPrintable(QStringLiteral("%1 %2").arg(farLevel["Hamming"]).arg(farLevel["Blackman-Harris"])));
}

void MeterWindowTest::powerAveragingKeepsTheLastBlocksTones()
{
    // Two blocks' average of a 1000 Hz block and a 1500 Hz block holds both at half their
    // power, -3 dB below each tone; the live trace holds the last one only.
    MeterFixture f;
    f.open();
    f.choose(f.meter->sizeBox, "512");
    f.choose(f.meter->averagingBox, "Power");
    f.meter->blocksBox->setValue(2);
    QVERIFY(f.meter->blocksBox->isEnabled() && !f.meter->timeConstantBox->isEnabled());
    f.startFrequency(f.form->RadioButton3);
    f.feedTone(1000, -6);
    f.feedTone(1500, -6);
    const MeterPlot::Traces& t = f.meter->plot->traces();
    const auto bin = [&](double hz) { return std::size_t(std::lround(hz / t.binHz)); };
    QTRY_VERIFY(!t.average.empty() && dbOf(t.average[bin(1500)]) > -20);
    QVERIFY2(near(dbOf(t.average[bin(1000)]), -9, 1), qPrintable(QString::number(dbOf(t.average[bin(1000)]))));
    QVERIFY2(near(dbOf(t.average[bin(1500)]), -9, 1), qPrintable(QString::number(dbOf(t.average[bin(1500)]))));
    QVERIFY(near(dbOf(t.live[bin(1500)]), -6, 1));
    QVERIFY(dbOf(t.live[bin(1000)]) < -40);
    // Averaging off: no average trace.
    f.choose(f.meter->averagingBox, "Off");
    f.feedTone(1500, -6);
    QTRY_VERIFY(f.meter->plot->traces().average.empty());
    QVERIFY(!f.meter->blocksBox->isEnabled() && !f.meter->timeConstantBox->isEnabled());
}

void MeterWindowTest::peakHoldKeepsEveryToneUntilReset()
{
    MeterFixture f;
    f.open();
    f.choose(f.meter->sizeBox, "512");
    f.meter->holdBox->setChecked(true);
    f.startFrequency(f.form->RadioButton3);
    f.feedTone(1000, -6);
    f.feedTone(1500, -20);
    f.feedTone(1500, -20);
    const auto held = [&](double hz) {
        const MeterPlot::Traces& t = f.meter->plot->traces();
        return t.hold.empty() ? -1000.0 : dbOf(t.hold[std::size_t(std::lround(hz / t.binHz))]);
    };
    QTRY_VERIFY(held(1500) > -30);
    QVERIFY2(near(held(1000), -6, 1), qPrintable(QString::number(held(1000))));
    QVERIFY(near(held(1500), -20, 1));
    QTest::mouseClick(f.meter->resetHoldButton, Qt::LeftButton);
    f.feedTone(1500, -20);
    QTRY_VERIFY(held(1000) < -40 && held(1500) > -30);
    QVERIFY(near(held(1500), -20, 1));
    f.meter->holdBox->setChecked(false);
    QTRY_VERIFY(f.meter->plot->traces().hold.empty());
}

void MeterWindowTest::freezeKeepsTheView()
{
    MeterFixture f;
    f.open();
    f.choose(f.meter->sizeBox, "512");
    f.startFrequency(f.form->RadioButton3);
    f.feedTone(1000, -6);
    QTRY_VERIFY(near(numberIn(f.meter->peakFrequencyLabel), 1000, 0.5));
    QTest::mouseClick(f.meter->freezeBox, Qt::LeftButton);
    QVERIFY(f.meter->freezeBox->isChecked());
    f.mark();
    f.feedTone(2000, -6, 3);
    QVERIFY(f.plotted()); // the main window goes on
    QTest::qWait(300);
    QVERIFY(near(numberIn(f.meter->peakFrequencyLabel), 1000, 0.5));
    QTest::mouseClick(f.meter->freezeBox, Qt::LeftButton);
    f.feedTone(2000, -6);
    QTRY_VERIFY(near(numberIn(f.meter->peakFrequencyLabel), 2000, 0.5));
}

// The spectrum and the spectrogram repaint when blocks bring something new, at most once a
// refresh of the screen (60 a second here), and not at all while nothing comes.
void MeterWindowTest::theViewsRepaintAtTheScreensPaceAndOnlyForNewBlocks()
{
    MeterFixture f;
    f.open();
    f.meter->findChild<QAction*>(QStringLiteral("showBothAction"))->trigger();
    f.choose(f.meter->sizeBox, "512");
    f.startFrequency(f.form->RadioButton3); // 8000 Hz: 512-sample blocks, each a frame or more
    auto* spectrogram = f.meter->findChild<SpectrogramView*>(QStringLiteral("spectrogram"));
    QVERIFY(spectrogram && spectrogram->isVisible() && f.meter->plot->isVisible());
    PaintCounter plotPaints, spectrogramPaints;
    f.meter->plot->installEventFilter(&plotPaints);
    spectrogram->picture().installEventFilter(&spectrogramPaints);
    f.feedTone(1000, -6);
    QTest::qWait(100);
    plotPaints.paints = spectrogramPaints.paints = 0;
    QTest::qWait(700); // the readouts' timer ticks twice
    QCOMPARE(plotPaints.paints, 0);
    QCOMPARE(spectrogramPaints.paints, 0);
    // A block every 2 ms for 600 ms: eight a refresh.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 600) {
        f.feedTone(1000, -6);
        QTest::qWait(2);
    }
    const qint64 elapsed = clock.elapsed();
    QTest::qWait(40);
    const int most = int(elapsed / (1000.0 / 60)) + 2;
    const QString counted = QStringLiteral("spectrum %1, spectrogram %2, at most %3")
                                .arg(plotPaints.paints).arg(spectrogramPaints.paints).arg(most);
    for (const int paints : {plotPaints.paints, spectrogramPaints.paints}) {
        QVERIFY2(paints <= most, qPrintable(counted));
        QVERIFY2(paints >= 10, qPrintable(counted));
    }
    QVERIFY(spectrogram->spectrogram().framesAnalysed() > 0);
}

// With the spectrogram alone, the hidden spectrum's traces and peak are made for the readouts
// when they refresh, not at every frame; shown again, the spectrum is brought up to date at once.
void MeterWindowTest::withTheSpectrumHiddenItsPeakIsReadAtTheReadoutsPace()
{
    MeterFixture f;
    f.open();
    f.choose(f.meter->sizeBox, "512");
    f.startFrequency(f.form->RadioButton3); // 8000 Hz, blocks of 512
    f.meter->findChild<QAction*>(QStringLiteral("showSpectrogramAction"))->trigger();
    QVERIFY(!f.meter->plot->isVisibleTo(f.meter.get()));
    f.feedTone(1000, -6, 2);
    QTRY_VERIFY(near(numberIn(f.meter->peakFrequencyLabel), 1000, 0.5));
    QTest::qWait(50); // a quiet refresh: the next frame would be refreshed at once
    f.feedTone(2000, -6, 2);
    QVERIFY(f.meter->plot->peak() && near(f.meter->plot->peak()->frequencyHz, 1000, 0.5));
    QTRY_VERIFY2(near(numberIn(f.meter->peakFrequencyLabel), 2000, 0.5), qPrintable(f.meter->peakFrequencyLabel->text()));
    QTest::qWait(50);
    f.feedTone(3000, -6, 2);
    f.meter->findChild<QAction*>(QStringLiteral("showBothAction"))->trigger();
    QVERIFY(f.meter->plot->peak() && near(f.meter->plot->peak()->frequencyHz, 3000, 0.5));
}

void MeterWindowTest::aRecordingsLastSamplesReachTheView()
{
    // With 8192 points the window gathers blocks until 2048 samples are new. A whole
    // transform of silence, then three blocks of a tone (1536 samples) that wait for 512
    // more, and "Stop": they are analysed all the same.
    MeterFixture f;
    f.open();
    f.choose(f.meter->sizeBox, "8192");
    f.startFrequency(f.form->RadioButton3);
    f.feedTone(1000, -200, 16);
    f.feedTone(1000, -6, 3);
    QTest::qWait(500); // readouts change three times a second
    QCOMPARE(f.meter->peakFrequencyLabel->text(), QStringLiteral("none"));
    f.stop();
    QTRY_VERIFY2(near(numberIn(f.meter->peakFrequencyLabel), 1000, 2), qPrintable(f.meter->peakFrequencyLabel->text()));
}

void MeterWindowTest::eachRecordingStartsAFreshViewAtItsRate()
{
    MeterFixture f;
    f.open();
    f.choose(f.meter->sizeBox, "512");
    f.meter->holdBox->setChecked(true);
    f.startFrequency(f.form->RadioButton3); // 8000 Hz
    f.feedTone(2000, -6, 2);
    QTRY_VERIFY(near(numberIn(f.meter->peakFrequencyLabel), 2000, 0.5));
    f.stop();
    // Closed while the next recording starts at another rate, then opened again.
    f.meter->close();
    f.startFrequency(f.form->RadioButton6); // 44100 Hz
    f.open();
    f.feedTone(1000, -6, 2);
    QTRY_VERIFY2(near(numberIn(f.meter->peakFrequencyLabel), 1000, 2), qPrintable(f.meter->peakFrequencyLabel->text()));
    QCOMPARE(f.meter->plot->scale().nyquistHz, 22050.0);
    // A new recording at the same rate: the last one's tone is not held.
    f.stop();
    f.start();
    f.feedTone(3000, -20, 2);
    const MeterPlot::Traces& t = f.meter->plot->traces();
    const auto held = [&](double hz) { return t.hold.empty() ? -1000.0 : dbOf(t.hold[std::size_t(std::lround(hz / t.binHz))]); };
    QTRY_VERIFY(held(3000) > -30);
    QVERIFY2(held(1000) < -60, qPrintable(QString::number(held(1000))));
}

void MeterWindowTest::reopenedItAnalysesAtTheRateRecordedWhileItWasClosed()
{
    // Opened at 8000 Hz, closed, "Start" at 44100 Hz, opened again: a 1000 Hz tone reads
    // 1000 Hz (analysed as if at 8000 Hz, it would read 181 Hz in bins of 15.6 Hz).
    MeterFixture f;
    f.open();
    f.choose(f.meter->sizeBox, "512");
    f.startFrequency(f.form->RadioButton3);
    f.feedTone(1000, -6, 2);
    QTRY_VERIFY2(near(numberIn(f.meter->peakFrequencyLabel), 1000, 0.5), qPrintable(f.meter->peakFrequencyLabel->text()));
    f.meter->close();
    f.stop();
    f.startFrequency(f.form->RadioButton6);
    f.open();
    QCOMPARE(f.meter->peakFrequencyLabel->text(), QStringLiteral("none"));
    f.feedTone(1000, -6, 4);
    QTRY_VERIFY2(near(numberIn(f.meter->peakFrequencyLabel), 1000, 2), qPrintable(f.meter->peakFrequencyLabel->text()));
    QCOMPARE(f.meter->plot->traces().binHz, 44100.0 / 512);
    QCOMPARE(status(f, "sourceStatus")->text(), QStringLiteral("Built-in Microphone at 44100 Hz"));
}

void MeterWindowTest::aScreenReaderReadsTheFiguresOfTheReadouts()
{
    // What a screen reader reads of a label is its accessible name (a label has no text of its
    // own to offer): the figure shown; what the label is stands in its description.
    MeterFixture f;
    f.open();
    f.choose(f.meter->sizeBox, "512");
    f.startFrequency(f.form->RadioButton3);
    f.feedTone(1000, -6, 2);
    QTRY_VERIFY2(near(numberIn(f.meter->peakFrequencyLabel), 1000, 0.5), qPrintable(f.meter->peakFrequencyLabel->text()));
    const auto read = [](QLabel* label) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(label);
        return face ? std::pair{face->text(QAccessible::Name), face->text(QAccessible::Description)}
                    : std::pair{QStringLiteral("(none)"), QString()};
    };
    const struct {
        QLabel* label;
        const char* description;
        QString shows;
    } readouts[] = {
        {f.meter->peakFrequencyLabel, "Peak frequency", QStringLiteral("1000.0 Hz")},
        {f.meter->peakLevelLabel, "Peak level", QStringLiteral("\u22126.0 dBFS")},
        {f.meter->peakNoteLabel, "Peak note", QStringLiteral("B5 +21 cents")},
        {status(f, "sourceStatus"), "Recording", QStringLiteral("Built-in Microphone at 8000 Hz")},
    };
    for (const auto& readout : readouts) {
        QCOMPARE(readout.label->text(), readout.shows);
        QCOMPARE(read(readout.label), std::pair(readout.shows, QString::fromLatin1(readout.description)));
    }
    // The crosshair's readout and an alert of the status line, which come and go.
    MeterPlot& plot = *f.meter->plot;
    const QPoint at = plot.placeOf(1000, -50).toPoint();
    QMouseEvent move(QEvent::MouseMove, at, plot.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&plot, &move);
    QTRY_VERIFY(!f.meter->cursorLabel->text().isEmpty());
    QCOMPARE(read(f.meter->cursorLabel), std::pair(f.meter->cursorLabel->text(), QStringLiteral("Cursor")));
    f.directory.answers = false;
    f.directory.changed();
    QCOMPARE(read(status(f, "alertStatus")), std::pair(QStringLiteral("No audio server: retrying"), QStringLiteral("Audio")));
}

void MeterWindowTest::rangeAndAxisPlaceTheGrid_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("axis");
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("dbfs");
    QTest::addColumn<double>("xFraction"); // of the grid, from its left
    QTest::addColumn<double>("yFraction"); // of the grid, from its top
    // At 22050 Hz the axis ends at 11025 Hz; a logarithmic one starts at 20 Hz.
    QTest::newRow("48 dB, linear") << "48 dB" << "Linear" << 5512.5 << -24.0 << 0.5 << 0.5;
    QTest::newRow("96 dB, linear") << "96 dB" << "Linear" << 2756.25 << -24.0 << 0.25 << 0.25;
    QTest::newRow("72 dB, below the range") << "72 dB" << "Linear" << 0.0 << -90.0 << 0.0 << 1.0;
    QTest::newRow("96 dB, logarithmic, 1 kHz") << "96 dB" << "Logarithmic" << 1000.0 << 0.0
                                               << std::log(50.0) / std::log(551.25) << 0.0;
    QTest::newRow("48 dB, logarithmic, 20 Hz") << "48 dB" << "Logarithmic" << 20.0 << -12.0 << 0.0 << 0.25;
}

void MeterWindowTest::rangeAndAxisPlaceTheGrid()
{
    QFETCH(QString, range);
    QFETCH(QString, axis);
    QFETCH(double, hz);
    QFETCH(double, dbfs);
    QFETCH(double, xFraction);
    QFETCH(double, yFraction);
    MeterFixture f;
    f.open();
    f.choose(f.meter->rangeBox, range);
    f.choose(f.meter->axisBox, axis);
    f.start();
    // The grid's corners: 0 dBFS and the axis's ends.
    MeterPlot& plot = *f.meter->plot;
    const QPointF topLeft = plot.placeOf(axis == "Linear" ? 0 : 20, 0);
    const QPointF bottomRight = plot.placeOf(11025, -1000);
    QVERIFY(topLeft.x() > 0 && bottomRight.x() < plot.width() && bottomRight.y() < plot.height());
    const QPointF at = plot.placeOf(hz, dbfs);
    QVERIFY2(near((at.x() - topLeft.x()) / (bottomRight.x() - topLeft.x()), xFraction, 1e-6), qPrintable(QString::number(at.x())));
    QVERIFY2(near((at.y() - topLeft.y()) / (bottomRight.y() - topLeft.y()), yFraction, 1e-6), qPrintable(QString::number(at.y())));
}

void MeterWindowTest::theCrosshairReadsTheTraceUnderTheMouse()
{
    MeterFixture f;
    f.open();
    f.choose(f.meter->sizeBox, "512");
    f.choose(f.meter->axisBox, "Linear");
    f.startFrequency(f.form->RadioButton3);
    f.feedTone(1000, -6, 2);
    QTRY_VERIFY(!f.meter->plot->traces().live.empty() && dbOf(f.meter->plot->traces().live[64]) > -20);
    MeterPlot& plot = *f.meter->plot;
    const auto moveTo = [&plot](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, plot.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&plot, &move);
    };
    moveTo(plot.placeOf(1000, -50).toPoint());
    QTRY_VERIFY(!f.meter->cursorLabel->text().isEmpty());
    // The mouse's frequency, within a pixel, and the trace's level there (the tone's bin).
    const double pixelHz = 4000 / (plot.placeOf(4000, 0).x() - plot.placeOf(0, 0).x());
    QVERIFY2(near(numberIn(f.meter->cursorLabel), 1000, pixelHz), qPrintable(f.meter->cursorLabel->text()));
    const QString level = f.meter->cursorLabel->text().section(QStringLiteral(", "), 1);
    QVERIFY2(level.endsWith(QStringLiteral(" dBFS")), qPrintable(level));
    QVERIFY(near(level.section(' ', 0, 0).replace(QChar(0x2212), '-').toDouble(), -6, 1.5));
    moveTo(QPoint(2, 2)); // outside the grid
    QTRY_VERIFY(f.meter->cursorLabel->text().isEmpty());
}

void MeterWindowTest::theStatusLineSaysWhatIsRecordedAndWhatWentWrong()
{
    MeterFixture f;
    f.open();
    QTRY_COMPARE(status(f, "sourceStatus")->text(), QStringLiteral("Not recording"));
    f.startFrequency(f.form->RadioButton5);
    QTRY_COMPARE(status(f, "sourceStatus")->text(), QStringLiteral("Built-in Microphone at 11025 Hz"));
    QVERIFY(status(f, "alertStatus")->isHidden());
    QVERIFY(status(f, "clipStatus")->isHidden());
    // The chosen input went away: the server's fallback records.
    f.directory.chosen = "usb";
    f.directory.recording = "usb";
    f.directory.changed();
    QCOMPARE(status(f, "sourceStatus")->text(), QStringLiteral("USB Headset at 11025 Hz"));
    // Still there, but the server moved the recording: with the default, or elsewhere.
    f.directory.recording = "mic";
    f.directory.changed();
    QCOMPARE(status(f, "alertStatus")->text(), QStringLiteral("Moved to the default, Built-in Microphone"));
    f.directory.defaultName = "usb";
    f.directory.changed();
    QCOMPARE(status(f, "alertStatus")->text(), QStringLiteral("Moved to Built-in Microphone"));
    f.directory.defaultName = "mic";
    f.directory.recording = "usb";
    f.directory.changed();
    QVERIFY(status(f, "alertStatus")->isHidden());
    f.directory.list.pop_back();
    f.directory.recording = "mic";
    f.directory.changed();
    QCOMPARE(status(f, "sourceStatus")->text(), QStringLiteral("Built-in Microphone at 11025 Hz"));
    QCOMPARE(status(f, "alertStatus")->text(),
             QStringLiteral("USB Headset went away: recording the server's fallback"));
    // No server.
    f.directory.answers = false;
    f.directory.changed();
    QCOMPARE(status(f, "alertStatus")->text(), QStringLiteral("No audio server: retrying"));
    QVERIFY(status(f, "alertStatus")->isVisible());
    f.directory.answers = true;
    f.directory.changed();
    // Clipping: samples at either end of the 8-bit range, counted since Start.
    std::vector<std::uint8_t> block(512, 128);
    block[3] = 0;
    block[100] = 255;
    block[101] = 255;
    block[102] = 254;
    f.deliver(block);
    QTRY_COMPARE(status(f, "clipStatus")->text(), QStringLiteral("Clipping: 3 samples"));
    f.deliver(block);
    QTRY_COMPARE(status(f, "clipStatus")->text(), QStringLiteral("Clipping: 6 samples"));
    f.stop();
    QTRY_COMPARE(status(f, "sourceStatus")->text(), QStringLiteral("Not recording"));
    f.start();
    QTRY_VERIFY(status(f, "clipStatus")->isHidden());
}

void MeterWindowTest::theStatusLineSaysWhenAudioStops()
{
    MeterFixture f;
    f.open();
    f.startFrequency(f.form->RadioButton3);
    f.feedTone(1000, -6);
    QTest::qWait(200);
    QVERIFY(status(f, "alertStatus")->isHidden());
    // Nothing for a second and more.
    QTRY_COMPARE_WITH_TIMEOUT(status(f, "alertStatus")->text(), QStringLiteral("No audio for 1 s"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(status(f, "alertStatus")->text(), QStringLiteral("No audio for 2 s"), 3000);
    f.feedTone(1000, -6);
    QTRY_VERIFY(status(f, "alertStatus")->isHidden());
    // Stopped, nothing is missed.
    f.stop();
    QTest::qWait(1300);
    QVERIFY(status(f, "alertStatus")->isHidden());
}

// A source's description is the server's: the status line shows it as plain text (neither
// bold nor large, nor a picture loaded from a file), cut to its room, whole in the tooltip
// and the accessible name; neither its markup nor its length sizes the window, also once
// the source changes back.
void MeterWindowTest::aSourcesDescriptionIsPlainTextAndSizesNothing()
{
    MeterFixture f;
    f.open();
    f.startFrequency(f.form->RadioButton5);
    QLabel* source = status(f, "sourceStatus");
    QTRY_COMPARE(source->text(), QStringLiteral("Built-in Microphone at 11025 Hz"));
    QTest::qWait(50);
    const QSize size = f.meter->size();
    const int minimumWidth = f.meter->minimumSizeHint().width();
    const int lineHeight = source->sizeHint().height();
    std::string longOne;
    while (longOne.size() < 2000)
        longOne += "Very long description ";
    const std::string markup = "<b>Bold</b> <font color=red size=7>RED</font> <img src=\"/usr/share/pixmaps/debian-logo.png\">"
                               "<h1>Big</h1><table><tr><td>cell</td></tr></table>";
    const std::string broken = "First line\nSecond line\n9999.000,0.00";
    for (const std::string& described : {markup, longOne, broken, std::string("Built-in Microphone")}) {
        f.directory.list[0].description = described;
        f.directory.changed();
        const QString whole = QString::fromStdString(described) + QStringLiteral(" at 11025 Hz");
        QCOMPARE(source->text(), QString(whole).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        QTest::qWait(50);
        QCOMPARE(f.meter->size(), size);
        QVERIFY2(f.meter->minimumSizeHint().width() <= minimumWidth,
                 qPrintable(QString::number(f.meter->minimumSizeHint().width())));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(source);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), whole); // as markup, the name would be "Bold RED Big cell"
        QTextDocument tooltip;
        tooltip.setHtml(source->toolTip());
        QCOMPARE(tooltip.toPlainText().simplified(), whole.simplified());
        QCOMPARE(source->sizeHint().height(), lineHeight); // as markup, a heading and a table
    }
}

// A description as long as a monitor's often is ("Monitor of ..." and the card's name) is cut
// only where the window ends, not at the width the line asks for when the window is small.
void MeterWindowTest::theStatusLineUsesTheWidthTheWindowHas()
{
    MeterFixture f;
    f.open();
    f.meter->resize(1100, f.meter->height());
    f.startFrequency(f.form->RadioButton5);
    f.directory.list[0].description = "Monitor of Built-in Audio Analog Stereo, USB Audio Device Front";
    f.directory.changed();
    QLabel* source = status(f, "sourceStatus");
    QTRY_COMPARE(source->text(),
                 QStringLiteral("Monitor of Built-in Audio Analog Stereo, USB Audio Device Front at 11025 Hz"));
    const int whole = source->fontMetrics().horizontalAdvance(source->text());
    QVERIFY2(whole < 1000, qPrintable(QString::number(whole)));
    QTRY_VERIFY2(source->contentsRect().width() >= whole,
                 qPrintable(QStringLiteral("%1 px for %2").arg(source->contentsRect().width()).arg(whole)));
    // An alert beside it keeps its own text whole.
    f.directory.answers = false;
    f.directory.changed();
    QLabel* alert = status(f, "alertStatus");
    QTRY_COMPARE(alert->text(), QStringLiteral("No audio server: retrying"));
    QTRY_VERIFY(alert->contentsRect().width() >= alert->fontMetrics().horizontalAdvance(alert->text()));
}

void MeterWindowTest::lostAudioCountsTheDriversLossAndTheMainWindowsDropsSinceStart()
{
    MeterFixture f;
    f.open();
    f.startFrequency(f.form->RadioButton3); // 8000 Hz, blocks of 512
    f.feedTone(1000, -6);
    QTest::qWait(300);
    QVERIFY(status(f, "lostStatus")->isHidden());
    // Four blocks while the events wait: the three queued buffers take three, the fourth
    // finds none and is lost in the driver (64 ms); then a block the main window drops
    // (64 ms more).
    std::vector<std::uint8_t> block(512, 128);
    for (int i = 0; i < 4; ++i)
        f.driver.feed(block);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(f.driver.lostBytes(), std::uint64_t{512});
    QTRY_COMPARE(status(f, "lostStatus")->text(), QStringLiteral("Lost 64 ms of audio since Start"));
    f.analysis().Busy = 1;
    f.deliver(block);
    f.analysis().Busy = 0;
    QTRY_COMPARE(status(f, "lostStatus")->text(), QStringLiteral("Lost 128 ms of audio since Start"));
    // A new Start counts afresh.
    f.stop();
    f.start();
    QTRY_VERIFY(status(f, "lostStatus")->isHidden());
}

void MeterWindowTest::exportsWriteTheViewAndThePlot()
{
    MeterFixture f;
    f.open();
    f.choose(f.meter->sizeBox, "512");
    f.choose(f.meter->averagingBox, "Power");
    f.meter->holdBox->setChecked(true);
    f.startFrequency(f.form->RadioButton3);
    f.feedTone(1000, -6, 2);
    QTRY_VERIFY(!f.meter->plot->traces().average.empty() && dbOf(f.meter->plot->traces().average[64]) > -20);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    const QString png = dir.filePath(QStringLiteral("view.png"));
    f.meter->exportPng(png);
    QImage image(png, "PNG");
    QVERIFY(!image.isNull());
    // The plot, with its caption under it.
    QCOMPARE(image.width(), f.meter->plot->width() * f.meter->plot->devicePixelRatioF());
    QVERIFY(image.height() > f.meter->plot->height() * f.meter->plot->devicePixelRatioF());

    // The view: lines naming the settings, a header, then every bin's frequency, level,
    // average and hold, each line ended by CR LF.
    const QString csv = dir.filePath(QStringLiteral("view.csv"));
    f.meter->exportCsv(csv);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.endsWith(QStringLiteral("\r\n")));
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList settings = lines.filter(QRegularExpression(QStringLiteral("^#")));
    QVERIFY2(settings.filter(QStringLiteral("8000 Hz")).size() == 1, qPrintable(settings.join('|')));
    QVERIFY2(settings.filter(QStringLiteral("512")).size() >= 1, qPrintable(settings.join('|')));
    QVERIFY2(settings.filter(QStringLiteral("Hann")).size() == 1, qPrintable(settings.join('|')));
    QVERIFY2(settings.filter(QStringLiteral("Built-in Microphone")).size() == 1, qPrintable(settings.join('|')));
    const QStringList rows = lines.filter(QRegularExpression(QStringLiteral("^[0-9]")));
    QCOMPARE(rows.size(), 257); // bins 0 to 256 of 512 points
    const QStringList bin64 = rows[64].split(',');
    QCOMPARE(bin64.size(), 4);
    QCOMPARE(bin64[0].toDouble(), 1000.0); // 64 x 8000 / 512
    QVERIFY2(near(bin64[1].toDouble(), -6, 1) && near(bin64[2].toDouble(), -6, 1) && near(bin64[3].toDouble(), -6, 1),
             qPrintable(rows[64]));
    QVERIFY2(rows[200].split(',')[1].toDouble() < -40, qPrintable(rows[200]));

    // A file that cannot be written raises, for the error box.
    bool raised = false;
    try {
        f.meter->exportPng(dir.filePath(QStringLiteral("no/such/folder/view.png")));
    } catch (const std::exception&) {
        raised = true;
    }
    QVERIFY(raised);
}

void MeterWindowTest::closingTheMeterLeavesTheProgramClosingTheMainWindowEndsIt()
{
    // The application's loop runs as the program's does; it ends by itself (status 0) only
    // when no window is left that keeps the program, else the deadline ends it with 7. The
    // deadline goes with the loop: left running, it would end whatever loop runs when it
    // fires (a later test's dialog), and every loop started after that at once.
    const auto loopEndsByItself = [](const std::function<void()>& close, std::chrono::milliseconds deadline) {
        QTimer::singleShot(0, close);
        QTimer ending;
        ending.setSingleShot(true);
        QObject::connect(&ending, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        ending.start(deadline);
        return QCoreApplication::exec() == 0;
    };
    MeterFixture f;
    f.open();
    QVERIFY(!loopEndsByItself([&f] { f.meter->closeAction->trigger(); }, std::chrono::milliseconds(500)));
    QVERIFY(!f.meter->isVisible());
    QVERIFY(f.form->isVisible());
    // The meter again, then the main window closes with it open: the loop ends long before
    // the deadline, however busy the machine.
    f.open();
    f.start();
    QVERIFY(loopEndsByItself([&f] { f.form->windowHandle()->close(); }, std::chrono::seconds(30)));
}

void MeterWindowTest::thePlotMenuOpensTheMeterBesideTheMainWindow()
{
    MeterFixture f;
    PlotMenu menu(*f.form, PlotArea(*f.form));
    QObject::connect(menu.measuringWindowAction(), &QAction::triggered, f.meter.get(), [&f] { f.meter->open(); });
    QVERIFY(!f.meter->isVisible());
    menu.measuringWindowAction()->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(f.meter.get()));
    QCOMPARE(f.meter->windowTitle(), QStringLiteral("Quavera Meter"));
    QVERIFY(!f.meter->frameGeometry().intersects(f.form->frameGeometry()) ||
            f.meter->screen()->availableGeometry().width() < f.form->frameGeometry().width() + f.meter->frameGeometry().width());
}

void MeterWindowTest::everyAccessKeyReachesOneControl()
{
    // Alt and a letter: the menus of the menu bar, the buttons, and the labels that name a
    // control; one letter reaching two of them only moves between them.
    MeterFixture f;
    std::map<QChar, QStringList> owners;
    const auto keyOf = [](QString text) {
        const int at = text.replace(QStringLiteral("&&"), QString()).indexOf('&');
        return at >= 0 && at + 1 < text.size() ? std::optional(text[at + 1].toLower()) : std::nullopt;
    };
    for (QAction* menu : f.meter->menus->actions())
        if (const auto key = keyOf(menu->text()))
            owners[*key] << menu->text();
    for (QAbstractButton* button : f.meter->findChildren<QAbstractButton*>())
        if (const auto key = keyOf(button->text()))
            owners[*key] << button->text();
    for (QLabel* label : f.meter->findChildren<QLabel*>())
        if (label->buddy())
            if (const auto key = keyOf(label->text()))
                owners[*key] << label->text();
    int reached = 0;
    for (const auto& [key, texts] : owners)
        reached += int(texts.size());
    QCOMPARE(reached, 21); // four menus, five buttons, twelve labels (the spectrogram's and the peak list's among them)
    for (const auto& [key, texts] : owners)
        QVERIFY2(texts.size() == 1, qPrintable(QStringLiteral("Alt+%1: %2").arg(key).arg(texts.join(", "))));
}

void MeterWindowTest::aboutNamesTheCopyrightTheLicenceAndNoWarranty()
{
    MeterFixture f;
    f.open();
    QString shown, title, label;
    QList<QUrl> opened;
    LinkCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    ModalAnswer answer([&](QWidget* box) {
        title = box->windowTitle();
        QTextDocument document;
        document.setHtml(static_cast<QMessageBox*>(box)->text());
        shown = document.toPlainText();
        // The licence's address a link, opened by the keyboard as by a click.
        auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(text);
        label = text->text();
        text->setFocus(Qt::TabFocusReason);
        QTest::keyClick(text, Qt::Key_Tab);
        QTest::keyClick(text, Qt::Key_Return);
        box->close();
    });
    f.meter->aboutAction->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QVERIFY(answer.seen());
    QCOMPARE(title, QStringLiteral("About Quavera Meter"));
    // The version text, line for line: none broken, the address in its angle brackets.
    QCOMPARE(shown, QStringLiteral("Quavera 1.2\n"
                                   "Copyright (C) 2026 The Quavera developers\n"
                                   "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
                                   "This is free software: you are free to change and redistribute it.\n"
                                   "There is NO WARRANTY, to the extent permitted by law."));
    QVERIFY2(label.contains(QLatin1String("<a href=\"https://gnu.org/licenses/gpl.html\">")), qPrintable(label));
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://gnu.org/licenses/gpl.html"))});
    QVERIFY(f.form->isVisible() && f.meter->isVisible());
}

void MeterWindowTest::theWindowAndPeaksReadTheSameFromTheSameBlocks()
{
    // The window and --peaks at 22050 Hz, 8192 points, Hann, no average, each given the
    // same blocks of 512 samples of a 1000 Hz tone that grows by 1 dB a block: no reading
    // until 16 blocks fill the history, then a new one every fourth block (2048 new
    // samples), 4 dB above the last, the same in both.
    MeterFixture f;
    f.open();
    f.choose(f.meter->sizeBox, "8192");
    f.choose(f.meter->windowBox, "Hann");
    f.choose(f.meter->averagingBox, "Off");
    f.startFrequency(f.form->RadioButton4);
    QCOMPARE(f.form->WaveIn->BufferSize(), 512);
    PeakLines peaks(22050, 8192);

    struct Checkpoint {
        int blocks;    // delivered so far
        bool reading;  // whether both have one
    };
    const Checkpoint checkpoints[] = {{1, false}, {15, false}, {16, true}, {17, true}, {18, true}, {20, true}, {23, true}};
    std::string line;
    std::string lineAtLastAnalysis;
    double levelAtLastAnalysis = 0;
    int delivered = 0;
    for (const Checkpoint& c : checkpoints) {
        while (delivered < c.blocks) {
            f.feedTone(1000, -40 + delivered);
            line = peaks.lineOf(f.lastBlock, 0);
            ++delivered;
        }
        // The view brought up to date now (a toggle of the hold redraws it).
        f.meter->holdBox->toggle();
        f.meter->holdBox->toggle();
        const std::optional<MeterPlot::Point> shown = f.meter->plot->peak();
        const QStringList fields = QString::fromStdString(line).trimmed().split(QLatin1Char(','));
        QCOMPARE(fields.size(), 3);
        QVERIFY2(shown.has_value() == c.reading, qPrintable(QStringLiteral("after %1 blocks").arg(c.blocks)));
        QCOMPARE(fields[1].isEmpty(), !c.reading);
        if (!c.reading)
            continue;
        QCOMPARE(QString::number(shown->frequencyHz, 'f', 2), fields[1]);
        QCOMPARE(QString::number(shown->levelDb, 'f', 2), fields[2]);
        QVERIFY(near(shown->frequencyHz, 1000, 0.5));
        // The blocks that fill the history are at -40 to -25 dBFS.
        QVERIFY2(shown->levelDb > -36 && shown->levelDb < -28 + (c.blocks - 16), qPrintable(fields[2]));
        // Between analyses both keep the last reading: blocks 17 and 18 read as block 16.
        const std::string reading = line.substr(line.find(','));
        if (c.blocks % 4 == 0) {
            if (!lineAtLastAnalysis.empty())
                QVERIFY(near(fields[2].toDouble() - levelAtLastAnalysis, 4, 0.5));
            lineAtLastAnalysis = reading;
            levelAtLastAnalysis = fields[2].toDouble();
        } else {
            QCOMPARE(reading, lineAtLastAnalysis);
        }
    }
}

// The strongest bin of a trace and its level in dBFS.
std::pair<std::size_t, double> loudestOf(const std::vector<double>& powers)
{
    const auto at = std::max_element(powers.begin(), powers.end());
    return {std::size_t(at - powers.begin()), dbOf(*at)};
}

// A stereo float source at 48000 Hz: each channel its own trace and colour, named in the
// legend, the view up to 24 kHz, the peak and the status line naming what they read, the CSV
// a column set for each channel.
void MeterWindowTest::theFloatInputShowsEachChannelAtTheSourcesRate()
{
    SimulatedFloatCapture capture;
    MeterFixture f(&capture);
    f.open();
    QCOMPARE(capture.startedWith, std::optional<std::string>(""));
    f.choose(f.meter->sizeBox, "4096");
    f.choose(f.meter->rangeBox, "160 dB");
    capture.begin({48000, 2, {"Front Left", "Front Right"}});
    // 1500 Hz and 6000 Hz are bins 128 and 512 of 4096 at 48000 Hz.
    capture.feedTones({1500, 6000}, {-6.0206, -40}, 3 * 4096);
    QTRY_VERIFY(f.meter->plot->traces().otherChannels.size() == 1 && dbOf(f.meter->plot->traces().live[128]) > -7);
    const MeterPlot::Traces& traces = f.meter->plot->traces();
    QCOMPARE(traces.channelNames, (std::vector<std::string>{"Front Left", "Front Right"}));
    QCOMPARE(traces.live.size(), std::size_t(2049));
    QCOMPARE(loudestOf(traces.live).first, std::size_t(128));
    QVERIFY(near(loudestOf(traces.live).second, -6.02, 0.01));
    QCOMPARE(loudestOf(traces.otherChannels[0].main).first, std::size_t(512));
    QVERIFY(near(loudestOf(traces.otherChannels[0].main).second, -40, 0.01));
    QCOMPARE(f.meter->plot->scale().nyquistHz, 24000.0);
    QCOMPARE(f.meter->plot->scale().rangeDb, 160.0);
    QTRY_VERIFY(f.meter->peakLevelLabel->text().endsWith(QStringLiteral(" dBFS (Front Left)")));
    QVERIFY(near(numberIn(f.meter->peakFrequencyLabel), 1500, 0.01));
    QTRY_COMPARE(status(f, "sourceStatus")->text(), QStringLiteral("Line In: 48000 Hz, 2 channels, 32-bit float"));
    QVERIFY(status(f, "clipStatus")->isHidden());
    capture.feed({1.0f, 0.0f, -1.5f, 0.5f});
    QTRY_COMPARE(status(f, "clipStatus")->text(), QStringLiteral("Clipping: 2 samples"));

    // The crosshair reads the trace nearest the mouse, and names its channel.
    f.choose(f.meter->axisBox, "Linear");
    MeterPlot& plot = *f.meter->plot;
    // In the pixel column that holds 6000 Hz, whatever the plot's width: rounded, the point
    // may fall in the next column, which holds only the silence beside the tone.
    const QPointF place = plot.placeOf(6000, -40);
    const QPoint at(int(std::floor(place.x())), int(std::lround(place.y())));
    QMouseEvent move(QEvent::MouseMove, at, plot.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&plot, &move);
    QTRY_VERIFY2(f.meter->cursorLabel->text().endsWith(QStringLiteral(" (Front Right)")), qPrintable(f.meter->cursorLabel->text()));

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("view.csv"));
    f.meter->exportCsv(csv);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QVERIFY(lines.contains(QStringLiteral("# source: Line In")));
    QVERIFY(lines.contains(QStringLiteral("# rate: 48000 Hz")));
    QVERIFY(lines.contains(QStringLiteral("# format: 32-bit float, 2 channels: Front Left, Front Right")));
    const QStringList rows = lines.filter(QRegularExpression(QStringLiteral("^[0-9]")));
    QCOMPARE(rows.size(), 2049);
    const QStringList bin512 = rows[512].split(',');
    QCOMPARE(bin512.size(), 7);
    QVERIFY2(bin512[1].toDouble() < -100 && near(bin512[4].toDouble(), -40, 0.01), qPrintable(rows[512]));
}

void MeterWindowTest::theChannelsShownAreAllTheirMeanOrOne()
{
    SimulatedFloatCapture capture;
    MeterFixture f(&capture);
    f.open();
    f.choose(f.meter->sizeBox, "1024");
    capture.begin({96000, 3, {"Front Left", "Front Right", "LFE"}});
    // Bins 16, 32 and 48 of 1024 at 96000 Hz.
    capture.feedTones({1500, 3000, 4500}, {-6.0206, -12.0412, -200}, 2048);
    QComboBox* channels = f.meter->inputControls().channelBox();
    QCOMPARE(channels->count(), 5);
    QTRY_VERIFY(f.meter->plot->traces().otherChannels.size() == 2 && dbOf(f.meter->plot->traces().live[16]) > -7);

    channels->setCurrentIndex(MeterInputControls::kMeanOfChannels);
    QTRY_VERIFY(f.meter->plot->traces().otherChannels.empty());
    const MeterPlot::Traces& mean = f.meter->plot->traces();
    QCOMPARE(mean.channelNames, (std::vector<std::string>{"Mean of 3 channels"}));
    // The mean of the powers: 0.25 / 3 and 0.0625 / 3.
    QVERIFY(near(dbOf(mean.live[16]), dbOf(0.25 / 3), 0.01));
    QVERIFY(near(dbOf(mean.live[32]), dbOf(0.0625 / 3), 0.01));

    channels->setCurrentIndex(3); // Front Right alone
    QTRY_COMPARE(f.meter->plot->traces().channelNames, (std::vector<std::string>{"Front Right"}));
    QCOMPARE(loudestOf(f.meter->plot->traces().live).first, std::size_t(32));
    QTRY_VERIFY(f.meter->peakLevelLabel->text().endsWith(QStringLiteral(" (Front Right)")));
    // The silent channel alone has no peak.
    channels->setCurrentIndex(4);
    QTRY_COMPARE(f.meter->peakFrequencyLabel->text(), QStringLiteral("none"));
}

// The float recording records only while the window is shown and Run is on, ends at once
// when either goes, follows the source chosen in the window, and gives way to the main
// window's 8-bit blocks when asked; its problems reach the status line.
void MeterWindowTest::theFloatRecordingRunsWhileShownAndRunIsOn()
{
    SimulatedFloatCapture capture;
    MeterFixture f(&capture);
    QVERIFY(!capture.started());
    f.open();
    QVERIFY(capture.started());
    capture.fail("Line In records at 4000 Hz: the measuring window takes 8000 to 192000 Hz");
    QTRY_COMPARE(status(f, "alertStatus")->text(),
                 QStringLiteral("Line In records at 4000 Hz: the measuring window takes 8000 to 192000 Hz"));
    QCOMPARE(status(f, "sourceStatus")->text(), QStringLiteral("Not recording"));

    // A source that changed its rate is recorded afresh at it: the view follows.
    capture.begin({48000, 2, {"Front Left", "Front Right"}});
    QTRY_COMPARE(f.meter->plot->scale().nyquistHz, 24000.0);
    capture.fail("Line In changed to 96000 Hz, 1 channel: recording it afresh");
    QTRY_COMPARE(status(f, "alertStatus")->text(), QStringLiteral("Line In changed to 96000 Hz, 1 channel: recording it afresh"));
    capture.begin({96000, 1, {"Mono"}});
    QTRY_VERIFY(status(f, "alertStatus")->isHidden());
    QCOMPARE(f.meter->plot->scale().nyquistHz, 48000.0);
    QCOMPARE(f.meter->inputControls().channelBox()->count(), 3);
    QVERIFY(!f.meter->inputControls().channelBox()->isEnabled());

    QCheckBox* run = f.meter->inputControls().runBox();
    run->setChecked(false);
    QVERIFY(!capture.started());
    QTRY_COMPARE(status(f, "alertStatus")->text(), QStringLiteral("Run is off: the view stands still"));
    run->setChecked(true);
    QVERIFY(capture.started());
    QCOMPARE(capture.starts, 2);

    QComboBox* source = f.meter->inputControls().sourceBox();
    f.choose(source, "USB Headset");
    QCOMPARE(capture.startedWith, std::optional<std::string>("usb"));
    // The chosen source goes: the main window's records meanwhile. It comes back under its
    // name: recorded again, unasked; another source coming and going changes nothing.
    const std::vector<AudioSource> listed = f.directory.list;
    f.directory.list.erase(std::remove_if(f.directory.list.begin(), f.directory.list.end(),
                                          [](const AudioSource& s) { return s.name == "usb"; }),
                           f.directory.list.end());
    f.directory.changed();
    QTRY_COMPARE(capture.startedWith, std::optional<std::string>(""));
    QCOMPARE(source->currentText(), QStringLiteral("As the main window"));
    const int startsWhileGone = capture.starts;
    f.directory.list.push_back({"other", "Other Input"});
    f.directory.changed();
    QTest::qWait(50);
    QCOMPARE(capture.starts, startsWhileGone);
    f.directory.list = listed;
    f.directory.changed();
    QTRY_COMPARE(capture.startedWith, std::optional<std::string>("usb"));
    QCOMPARE(source->currentText(), QStringLiteral("USB Headset"));
    f.meter->close();
    QVERIFY(!capture.started());
    f.open();
    QCOMPARE(capture.startedWith, std::optional<std::string>("usb"));

    // 8-bit: no float recording; the main window's blocks are shown at its rate.
    f.choose(f.meter->inputControls().inputBox(), "8-bit, as the main window records");
    QVERIFY(!capture.started());
    QVERIFY(!source->isEnabled());
    f.choose(f.meter->sizeBox, "512");
    f.startFrequency(f.form->RadioButton3);
    f.feedTone(1000, -6, 2);
    QTRY_VERIFY(!f.meter->plot->traces().live.empty() && dbOf(f.meter->plot->traces().live[64]) > -7);
    QCOMPARE(f.meter->plot->scale().nyquistHz, 4000.0);
    QVERIFY(f.meter->plot->traces().channelNames.empty());
    QTRY_COMPARE(status(f, "sourceStatus")->text(), QStringLiteral("Built-in Microphone at 8000 Hz"));
}

// The server goes away while a tone is shown: the trace and the peak go with it (they would
// read as live beside "No audio server"), the status line says so, and the view fills again
// once the server is back; for the main window's 8-bit blocks and for the float stream.
void MeterWindowTest::aServerThatGoesAwayLeavesNoSpectrumThatLooksLive()
{
    for (const bool floatStream : {false, true}) {
        SimulatedFloatCapture capture;
        MeterFixture f(floatStream ? &capture : nullptr);
        f.open();
        f.choose(f.meter->sizeBox, "512");
        const auto showTone = [&] {
            if (floatStream) {
                capture.begin({48000, 1, {"Mono"}});
                capture.feedTones({1500}, {-6.0206}, 4096);
            } else {
                f.feedTone(1000, -6, 2);
            }
        };
        const double toneHz = floatStream ? 1500 : 1000;
        f.startFrequency(f.form->RadioButton3);
        showTone();
        QTRY_VERIFY2(near(numberIn(f.meter->peakFrequencyLabel), toneHz, 0.5), qPrintable(f.meter->peakFrequencyLabel->text()));
        QVERIFY(!f.meter->plot->traces().live.empty());

        f.directory.answers = false;
        f.directory.changed();
        QTRY_COMPARE(status(f, "alertStatus")->text(), QStringLiteral("No audio server: retrying"));
        QVERIFY2(f.meter->plot->traces().live.empty(), floatStream ? "float" : "8-bit");
        QVERIFY(!f.meter->plot->peak());
        QCOMPARE(f.meter->peakFrequencyLabel->text(), QStringLiteral("none"));
        if (floatStream)
            QCOMPARE(status(f, "sourceStatus")->text(), QStringLiteral("Not recording"));

        f.directory.answers = true;
        f.directory.changed();
        showTone();
        QTRY_VERIFY2(near(numberIn(f.meter->peakFrequencyLabel), toneHz, 0.5), qPrintable(f.meter->peakFrequencyLabel->text()));
        QVERIFY(status(f, "alertStatus")->isHidden());
        f.form->BTCloseClick(f.form->BTClose);
    }
}

// Run ticked off stops what the window takes and leaves the view as it stood, of either
// input; ticked on again it starts afresh.
void MeterWindowTest::runTickedOffLeavesTheViewAsItStood()
{
    SimulatedFloatCapture capture;
    MeterFixture f(&capture);
    f.open();
    f.choose(f.meter->sizeBox, "1024");
    QCheckBox* run = f.meter->inputControls().runBox();
    const auto loudestBin = [&] { return loudestOf(f.meter->plot->traces().live).first; };

    // Float: bin 16 of 1024 at 96000 Hz.
    capture.begin({96000, 1, {"Mono"}});
    capture.feedTones({1500}, {-6.0206}, 2048);
    QTRY_VERIFY(!f.meter->plot->traces().live.empty() && dbOf(f.meter->plot->traces().live[16]) > -7);
    run->setChecked(false);
    QVERIFY(!capture.started());
    QTest::qWait(50);
    QVERIFY(!f.meter->plot->traces().live.empty());
    QCOMPARE(loudestBin(), std::size_t(16));
    QVERIFY(near(dbOf(f.meter->plot->traces().live[16]), -6.02, 0.05));
    QCOMPARE(f.meter->plot->scale().nyquistHz, 48000.0);
    run->setChecked(true);
    QVERIFY(capture.started());

    // 8-bit: bin 64 of 512 at 8000 Hz; what comes while Run is off is not taken.
    f.choose(f.meter->inputControls().inputBox(), "8-bit, as the main window records");
    f.choose(f.meter->sizeBox, "512");
    f.startFrequency(f.form->RadioButton3);
    f.feedTone(1000, -6, 2);
    QTRY_VERIFY(!f.meter->plot->traces().live.empty() && dbOf(f.meter->plot->traces().live[64]) > -7);
    run->setChecked(false);
    f.feedTone(2000, -6, 2);
    QTest::qWait(50);
    QVERIFY(!f.meter->plot->traces().live.empty());
    QCOMPARE(loudestBin(), std::size_t(64));
    run->setChecked(true);
    f.feedTone(2000, -6, 2);
    QTRY_COMPARE(loudestBin(), std::size_t(128));
}

// The View menu shows the distortion panel beside the plot: it measures the channel shown
// alone, marks the harmonics on the plot and adds its figures to the CSV while it shows.
void MeterWindowTest::theDistortionPanelMeasuresTheChannelShownAndMarksItsHarmonics()
{
    SimulatedFloatCapture capture;
    MeterFixture f(&capture);
    f.open();
    f.choose(f.meter->sizeBox, "8192");
    auto* dock = f.meter->findChild<QDockWidget*>(QStringLiteral("distortionDock"));
    QVERIFY(dock && !dock->isVisible());
    QMenu* view = nullptr;
    for (QAction* menu : f.meter->menus->actions())
        if (menu->text() == QStringLiteral("&View"))
            view = menu->menu();
    QVERIFY(view && view->actions().contains(dock->toggleViewAction()));
    view->actions().constFirst()->trigger();
    QTRY_VERIFY(dock->isVisible());

    // It names the channel it measures: the first while every channel or their mean shows.
    const auto* measured = f.meter->findChild<QLabel*>(QStringLiteral("distortionChannel"));
    QVERIFY(measured);
    QCOMPARE(measured->text(), QStringLiteral("-"));
    capture.begin({48000, 2, {"Front Left", "Front Right"}});
    QCOMPARE(measured->text(), QStringLiteral("Front Left (the first of 2)"));
    f.meter->inputControls().channelBox()->setCurrentIndex(MeterInputControls::kMeanOfChannels);
    QCOMPARE(measured->text(), QStringLiteral("Front Left (the first of 2)"));
    QVERIFY(!measured->toolTip().isEmpty());
    f.meter->inputControls().channelBox()->setCurrentIndex(3); // Front Right alone
    QCOMPARE(measured->text(), QStringLiteral("Front Right"));
    QVERIFY(measured->toolTip().isEmpty());
    // Left 500 Hz, pure; right 1 kHz at -6 dBFS with its 2nd at -40 dBc and its 3rd at -50 dBc.
    std::vector<float> frames(2 * 3 * 8192);
    for (std::size_t n = 0; n < frames.size() / 2; ++n) {
        const double t = 2 * M_PI * double(n) / 48000;
        frames[2 * n] = float(0.5 * std::sin(500 * t));
        frames[2 * n + 1] = float(0.501187 * (std::sin(1000 * t) + 0.01 * std::sin(2000 * t) + 0.00316228 * std::sin(3000 * t)));
    }
    capture.feed(frames);
    DistortionPanel& panel = f.meter->distortionPanel();
    QTRY_VERIFY(panel.figures().found);
    QVERIFY(near(panel.figures().fundamentalHz, 1000, 0.01));
    // 10 log10(10^-4 + 10^-5) = -39.586 dB
    QVERIFY2(near(panel.figures().thdDb.value, -39.586, 0.1), qPrintable(QString::number(panel.figures().thdDb.value)));
    QTRY_VERIFY(!f.meter->plot->marks().empty());
    const MeterPlot::Mark second = f.meter->plot->marks().front();
    QCOMPARE(second.order, 2);
    QVERIFY(near(second.frequencyHz, 2000, 0.1) && near(second.levelDb, -46, 0.05));

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("view.csv"));
    const auto lines = [&] {
        f.meter->exportCsv(csv);
        QFile file(csv);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    };
    const QStringList figures = lines().filter(QRegularExpression(QStringLiteral("^# distortion: 1000.000,-6.00,")));
    QCOMPARE(figures.size(), 1);
    QVERIFY2(near(figures[0].split(',')[3].toDouble(), -39.586, 0.1), qPrintable(figures[0]));

    dock->toggleViewAction()->trigger();
    QTRY_VERIFY(f.meter->plot->marks().empty());
    QVERIFY(lines().filter(QStringLiteral("# distortion")).isEmpty());
    f.choose(f.meter->inputControls().inputBox(), "8-bit, as the main window records");
    QCOMPARE(measured->text(), QStringLiteral("Mono, 8-bit"));
}

} // namespace quavera::test

QUAVERA_TEST_MAIN(new quavera::test::MeterWindowTest)

#include "MeterWindowTest.moc"
