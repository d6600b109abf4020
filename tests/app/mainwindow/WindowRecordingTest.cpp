// Recording control on the main window: the rate and mode captions, "Start" and "Stop",
// every block plotted or dropped, "&Exit".
#include "tests/app/WindowFixture.h"
#include "tests/support/PaintCounter.h"
#include "tests/support/TestMain.h"

#include <QWindow>

namespace quavera::test {

class WindowRecordingTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void captionsFollowRateAndMode_data();
    void captionsFollowRateAndMode();
    void timeCaptionWritesLowerCaseMs();
    void startHandsTheBlockLengthAndRateToTheComponent_data();
    void startHandsTheBlockLengthAndRateToTheComponent();
    void aSpectrumTakesItsSamplesAtTheRowsStrideThroughTheSelectedWindow_data();
    void aSpectrumTakesItsSamplesAtTheRowsStrideThroughTheSelectedWindow();
    void startLocksAndStopFreesTheOptionButtons();
    void zeroAndMaxFollowTheModeOfEachStart();
    void timeBlocksArePlottedAndRetained();
    void frequencyBlocksArePlottedAsASpectrum();
    void aSpectrumBlockCutShortCountsItsMissingSamplesAsSilence();
    void everyBlockFirstRepaintsWhatIsPending();
    void aBlockArrivingWhileBusyIsDropped();
    void lastDataIsKeptAcrossStop();
    void exitWhileRecordingClosesTheWindowAndTheDevice_data();
    void exitWhileRecordingClosesTheWindowAndTheDevice();
};

void WindowRecordingTest::init()
{
    closeLeftOverModals();
}

namespace {

// The sampling-rate choices as the user meets them: the button and its caption, the rate
// the device records at, the block lengths per display mode, the stride at which a spectrum
// takes its samples, and the full scale under the plot's right end per display mode.
struct RateRow {
    const char* button;
    const char* caption;
    int samples;
    int timeBlockBytes;
    int frequencyBlockBytes;
    int stride;
    const char* spanMs;
    const char* nyquistHz;
};

const RateRow kRates[] = {
    {"RadioButton8", "  2000Hz", 8000, 2048, 2048, 4, "256", "1000"},
    {"RadioButton7", "  4000 Hz", 8000, 2048, 1024, 2, "256", "2000"},
    {"RadioButton3", "  8000 Hz", 8000, 2048, 512, 1, "256", "4000"},
    {"RadioButton5", "11025 Hz", 11025, 2048, 512, 1, "186", "5512"},
    {"RadioButton4", "22050 Hz", 22050, 2048, 512, 1, "93", "11025"},
    {"RadioButton6", "44100 Hz", 44100, 2048, 512, 1, "46", "22050"},
};

// Selects the row's rate so that its handler runs: away from the start-up rate first.
void selectRate(WindowFixture& f, const QString& button)
{
    TForm1& w = *f.form;
    f.select(button == QLatin1String("RadioButton3") ? w.RadioButton6 : w.RadioButton3);
    f.select(w.findChild<QRadioButton*>(button));
}

} // namespace

void WindowRecordingTest::captionsFollowRateAndMode_data()
{
    QTest::addColumn<bool>("frequency");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("fullScale");
    for (const RateRow& row : kRates) {
        QTest::addRow("Time %s", row.caption) << false << row.button << row.caption << "mS" << row.spanMs;
        QTest::addRow("Frequency %s", row.caption) << true << row.button << row.caption << "Hz" << row.nyquistHz;
    }
}

void WindowRecordingTest::captionsFollowRateAndMode()
{
    QFETCH(bool, frequency);
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(QString, unit);
    QFETCH(QString, fullScale);
    WindowFixture f;
    TForm1& w = *f.form;
    if (frequency)
        f.select(w.RadioButton2);
    selectRate(f, button);
    auto* choice = w.findChild<QRadioButton*>(button);
    QVERIFY(choice->isChecked());
    QCOMPARE(choice->text(), caption);
    QCOMPARE(w.Label5->text(), unit);
    QCOMPARE(w.Label7->text(), frequency ? QStringLiteral("Hz") : QStringLiteral("ms"));
    QCOMPARE(w.Label8->text(), fullScale);
    QCOMPARE(f.analysis().RunMode, std::string("none"));
    QVERIFY(!f.plotted());
}

void WindowRecordingTest::timeCaptionWritesLowerCaseMs()
{
    WindowFixture f;
    QCOMPARE(f.form->Label7->text(), QStringLiteral("mS"));
    f.select(f.form->RadioButton1); // already selected: nothing runs
    QCOMPARE(f.form->Label7->text(), QStringLiteral("mS"));
    f.select(f.form->RadioButton2);
    f.select(f.form->RadioButton1);
    QCOMPARE(f.form->Label7->text(), QStringLiteral("ms"));
    QCOMPARE(f.form->Label5->text(), QStringLiteral("mS"));
    // Choosing "11025 Hz" in the Frequency display.
    f.select(f.form->RadioButton2);
    f.select(f.form->RadioButton5);
    QCOMPARE(f.form->Label8->text(), QStringLiteral("5512"));
}

void WindowRecordingTest::startHandsTheBlockLengthAndRateToTheComponent_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("frequency");
    QTest::addColumn<int>("blockBytes");
    QTest::addColumn<int>("samples");
    for (const RateRow& row : kRates) {
        QTest::addRow("Time %s", row.caption) << row.button << false << row.timeBlockBytes << row.samples;
        QTest::addRow("Frequency %s", row.caption) << row.button << true << row.frequencyBlockBytes << row.samples;
    }
}

void WindowRecordingTest::startHandsTheBlockLengthAndRateToTheComponent()
{
    QFETCH(QString, button);
    QFETCH(bool, frequency);
    QFETCH(int, blockBytes);
    QFETCH(int, samples);
    WindowFixture f;
    selectRate(f, button);
    if (frequency)
        f.select(f.form->RadioButton2);
    f.start();
    QCOMPARE(f.form->WaveIn->BufferSize(), blockBytes);
    QVERIFY(f.driver.isOpen());
    QCOMPARE(int(f.driver.openedFormat().nSamplesPerSec), samples);
    QCOMPARE(int(f.driver.openedFormat().wBitsPerSample), 8);
    QCOMPARE(int(f.driver.openedFormat().nChannels), 1);
    QCOMPARE(int(f.driver.queuedBuffers()), 3);
    QCOMPARE(f.analysis().RunMode, std::string(frequency ? "freq" : "time"));
    // One block of that length arrives as one block and is plotted.
    f.deliver(sine(std::size_t(blockBytes), 64));
    QVERIFY(f.plotted());
    QVERIFY(frequency ? isSpectrumPlot(f.canvas()) : isWaveformPlot(f.canvas()));
}

void WindowRecordingTest::aSpectrumTakesItsSamplesAtTheRowsStrideThroughTheSelectedWindow_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("blockBytes");
    QTest::addColumn<int>("stride");
    QTest::addColumn<bool>("hamming");
    QTest::addColumn<double>("slot1");
    QTest::addColumn<double>("slot2");
    // Every byte the spectrum takes is 0, a constant -1: without a window it all lies in
    // slot 1 (sqrt(512)); the Hamming window spreads it into slots 2 and 512 as well.
    for (const RateRow& row : kRates) {
        QTest::addRow("None %s", row.caption) << row.button << row.frequencyBlockBytes << row.stride << false
                                              << 22.627417 << 0.0;
        QTest::addRow("Hamming %s", row.caption) << row.button << row.frequencyBlockBytes << row.stride << true
                                                 << 12.218805 << 5.204306;
    }
}

void WindowRecordingTest::aSpectrumTakesItsSamplesAtTheRowsStrideThroughTheSelectedWindow()
{
    QFETCH(QString, button);
    QFETCH(int, blockBytes);
    QFETCH(int, stride);
    QFETCH(bool, hamming);
    QFETCH(double, slot1);
    QFETCH(double, slot2);
    WindowFixture f;
    TForm1& w = *f.form;
    f.select(w.RadioButton2);
    selectRate(f, button);
    f.select(hamming ? w.RadioButton10 : w.RadioButton9);
    QVERIFY((hamming ? w.RadioButton10 : w.RadioButton9)->isChecked());
    f.start();
    // Byte 0 at every stride-th offset, 255 in between: a stride that reads any other byte
    // sees a different spectrum.
    std::vector<std::uint8_t> block(std::size_t(blockBytes), 255);
    for (std::size_t i = 0; i < block.size(); i += std::size_t(stride))
        block[i] = 0;
    f.deliver(block);
    f.stop();
    const SpectrumArray& spectrum = f.analysis().DataRe;
    QVERIFY(qAbs(spectrum[1] - slot1) < 1e-6);
    QVERIFY(qAbs(spectrum[2] - slot2) < 1e-6);
    QVERIFY(qAbs(spectrum[512] - slot2) < 1e-6);
    for (int k = 3; k < 512; ++k)
        QVERIFY2(spectrum[k] < 1e-6, qPrintable(QStringLiteral("slot %1: %2").arg(k).arg(spectrum[k])));
    // The plot shows slot 2 in column 2: row round(144 - 10 x slot2).
    QCOMPARE(f.canvas().Pixel(2, hamming ? 92 : 144), clBlack);
}

void WindowRecordingTest::startLocksAndStopFreesTheOptionButtons()
{
    WindowFixture f;
    TForm1& w = *f.form;
    f.start();
    QVERIFY(!w.BTOpen->isEnabled());
    QVERIFY(w.BTClose->isEnabled());
    for (QRadioButton* button : optionButtons(w))
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    QVERIFY(w.SpinEdit1->isEnabled() && w.Edit1->isEnabled());
    QVERIFY(w.MainMenu1->isEnabled() && w.Exit1->isEnabled() && w.About1->isEnabled());
    f.stop();
    QVERIFY(!f.driver.isOpen());
    QVERIFY(w.BTOpen->isEnabled());
    QVERIFY(!w.BTClose->isEnabled());
    for (QRadioButton* button : optionButtons(w))
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
    // Recording again works as the first time.
    f.start();
    QVERIFY(f.driver.isOpen());
    f.stop();
}

void WindowRecordingTest::zeroAndMaxFollowTheModeOfEachStart()
{
    WindowFixture f;
    TForm1& w = *f.form;
    f.select(w.RadioButton2);
    f.start();
    QVERIFY(w.Label1->isHidden() && w.Label2->isHidden());
    QVERIFY(w.Label3->isVisible());
    f.stop();
    QVERIFY(w.Label1->isHidden() && w.Label2->isHidden());
    f.select(w.RadioButton1);
    QVERIFY(w.Label1->isHidden()); // the display buttons alone change nothing here
    f.start();
    QVERIFY(w.Label1->isVisible() && w.Label2->isVisible() && w.Label3->isVisible());
    f.stop();
    QVERIFY(w.Label1->isVisible() && w.Label2->isVisible());
}

void WindowRecordingTest::timeBlocksArePlottedAndRetained()
{
    WindowFixture f;
    f.start();
    const auto block = sine(2048, 64);
    f.deliver(block);
    QCOMPARE(f.analysis().LastSize, 2048);
    QVERIFY(std::equal(block.begin(), block.end(), f.analysis().LastData.begin()));
    QVERIFY(isWaveformPlot(f.canvas()));
    // Column 2 shows byte 16, a quarter period in: the top of the sine (y = 80 - 50).
    QCOMPARE(f.canvas().Pixel(2, 30), clBlack);
    QVERIFY(hasCursorAt(f.canvas(), 0));
    QCOMPARE(int(f.analysis().Busy), 0);
    // A block cut short is retained as it came, and plotted.
    f.mark();
    f.driver.feed(sine(100, 64));
    f.driver.returnCurrent();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(f.analysis().LastSize, 100);
    QVERIFY(f.plotted());
}

void WindowRecordingTest::frequencyBlocksArePlottedAsASpectrum()
{
    WindowFixture f;
    f.select(f.form->RadioButton2);
    f.start();
    // 16 periods in 512 samples: bin 16, slot 17, column 17.
    f.deliver(sine(512, 32));
    QVERIFY(isSpectrumPlot(f.canvas()));
    QCOMPARE(std::max_element(f.analysis().DataRe.begin() + 1, f.analysis().DataRe.begin() + 257) - f.analysis().DataRe.begin(), 17);
    int top = 160;
    for (int y = 159; y > 0; --y)
        if (f.canvas().Pixel(17, y) == clBlack && y < 144)
            top = y;
    QVERIFY(top < 100);
    QCOMPARE(f.analysis().LastSize, 0); // a spectrum block is not retained
    QCOMPARE(int(f.analysis().Busy), 0);
}

void WindowRecordingTest::aSpectrumBlockCutShortCountsItsMissingSamplesAsSilence()
{
    WindowFixture f;
    f.select(f.form->RadioButton2);
    f.start();
    // Fill every buffer of the ring with a tone, so the next one holds a tone left over.
    for (int i = 0; i < 3; ++i)
        f.deliver(sine(512, 32));
    QVERIFY(f.analysis().DataRe[17] > 1);
    // Stop hands that buffer back with 100 bytes of silence: what lies beyond them in the
    // buffer is no part of the block.
    f.mark();
    f.driver.feed(std::vector<std::uint8_t>(100, 128));
    f.driver.returnCurrent();
    QCoreApplication::sendPostedEvents();
    QVERIFY(f.plotted());
    for (int k = 1; k <= 512; ++k)
        QVERIFY2(f.analysis().DataRe[k] < 1e-12, qPrintable(QStringLiteral("slot %1").arg(k)));
}

void WindowRecordingTest::everyBlockFirstRepaintsWhatIsPending()
{
    WindowFixture f;
    f.start();
    QTest::qWait(10);
    PaintCounter counter;
    f.form->Label6->installEventFilter(&counter);
    f.form->Label6->update();
    f.analysis().Busy = 1; // even a block that is dropped
    std::vector<std::uint8_t> block(2048, 128);
    f.form->WaveInData(f.form->WaveIn, reinterpret_cast<char*>(block.data()), 2048);
    f.analysis().Busy = 0;
    QCOMPARE(counter.paints, 1);
    f.form->Label6->removeEventFilter(&counter);
}

void WindowRecordingTest::aBlockArrivingWhileBusyIsDropped()
{
    WindowFixture f;
    f.start();
    const auto first = sine(2048, 64);
    f.deliver(first);
    const std::vector<TColor> plotted = f.canvas().Pixels();
    f.analysis().Busy = 1;
    f.deliver(sine(2048, 16, 120));
    f.analysis().Busy = 0;
    QVERIFY(f.canvas().Pixels() == plotted);
    QVERIFY(std::equal(first.begin(), first.end(), f.analysis().LastData.begin()));
    QCOMPARE(int(f.driver.queuedBuffers()), 3); // the buffer went back all the same
}

void WindowRecordingTest::lastDataIsKeptAcrossStop()
{
    WindowFixture f;
    const auto block = sine(2048, 128);
    f.run(block);
    QCOMPARE(f.analysis().RunMode, std::string("time"));
    QCOMPARE(f.analysis().LastSize, 2048);
    QVERIFY(std::equal(block.begin(), block.end(), f.analysis().LastData.begin()));
    // A Frequency run afterwards keeps it too.
    f.select(f.form->RadioButton2);
    f.run(sine(512, 32));
    QCOMPARE(f.analysis().RunMode, std::string("freq"));
    QCOMPARE(f.analysis().LastSize, 2048);
    QVERIFY(std::equal(block.begin(), block.end(), f.analysis().LastData.begin()));
}

void WindowRecordingTest::exitWhileRecordingClosesTheWindowAndTheDevice_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("Exit in the menu") << true;
    QTest::newRow("close button or system menu") << false;
}

void WindowRecordingTest::exitWhileRecordingClosesTheWindowAndTheDevice()
{
    QFETCH(bool, byMenu);
    WindowFixture f;
    f.start();
    f.deliver(sine(2048, 64));
    QVERIFY(f.driver.isOpen());
    if (byMenu)
        f.form->Exit1->trigger();
    else
        f.form->windowHandle()->close(); // what the window system's close request does
    QVERIFY(!f.form->isVisible());
    f.form.reset();
    QVERIFY(!f.driver.isOpen());
    QCOMPARE(f.driver.queuedBuffers(), std::size_t{0});
}

} // namespace quavera::test

QUAVERA_TEST_MAIN(new quavera::test::WindowRecordingTest)

#include "WindowRecordingTest.moc"
