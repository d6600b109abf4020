/*
 * Drives the main window with simulated clicks, keys and sample blocks, then checks its controls,
 * the pixels of its canvas, the driver and the analysis globals. Each test builds its own Fixture,
 * which clears the shared sample arrays and points Form1 and Form2 at fresh windows. A recording
 * goes through "Start", which opens the driver and queues buffers, then a fed block that reaches
 * the window by posted events, then "Stop". Plots are recognised by a few telling pixels, and a
 * canvas painted red beforehand shows whether anything was drawn. The table-driven tests take
 * their rows from the matching _data functions, and init() runs before each row.
 */
#include "WindowTest.h"

#include "ModalAnswer.h"
#include "PaintCounter.h"
#include "analysis/AnalysisState.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "platform/wavein/SimulatedWaveInDriver.h"

#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <cmath>
#include <memory>
#include <vector>

namespace quavera::test {

namespace {

// The main window on a simulated driver, shown and active, with the About box beside it
// as at start-up. The analysis state is as the program finds it when it starts.
struct Fixture {
    // Declared first and so destroyed last: destroying the window closes a device that is still
    // open, which needs a living driver.
    SimulatedWaveInDriver driver;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TForm2> about;

    Fixture()
    {
        // These arrays outlive a window. Without the clearing, a test that expects a flat spectrum
        // could see the tone an earlier test left behind.
        DataRe.fill(0);
        DataIm.fill(0);
        LastData.fill(0);
        form = std::make_unique<TForm1>(driver);
        // Marked before the window is shown, so that plotted() also catches a plot drawn by
        // showing it.
        mark();
        about = std::make_unique<TForm2>();
        // The globals only borrow the windows; the two unique_ptr members own them.
        Form1 = form.get();
        Form2 = about.get();
        form->show();
        form->activateWindow();
        // Key presses and focus checks need an active window, and activation may arrive some time
        // after the request.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    ~Fixture()
    {
        // This body runs before the members are destroyed, so the globals never point at a window
        // that is half gone.
        Form1 = nullptr;
        Form2 = nullptr;
    }

    // The point lies near the left edge, on the button's indicator. The default, the middle of the
    // widget, can fall beyond a short caption, where a radio button does not react.
    void select(QRadioButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, 8)); }
    void start()
    {
        QTest::mouseClick(form->BTOpen, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(); // the open notification queues the buffers
    }
    void stop() { QTest::mouseClick(form->BTClose, Qt::LeftButton); }
    void deliver(const std::vector<std::uint8_t>& block)
    {
        driver.feed(block);
        // The full buffer comes back to the window as a posted event; sending it here lets a test
        // check the result on its next line. A block shorter than the buffer stays with the driver
        // until returnCurrent().
        QCoreApplication::sendPostedEvents();
    }
    // One run at the present settings with one block of `bytes`, then "Stop".
    void run(const std::vector<std::uint8_t>& block)
    {
        start();
        deliver(block);
        // Ending with "Stop" also frees the option buttons, so a test can select another display
        // straight after a run.
        stop();
    }

    const Canvas& canvas() const { return form->wave->GetCanvas(); }
    // Paints the whole canvas red, a colour no plot uses; every plot covers all of it, so
    // plotted() tells whether a plot was drawn since. The pen is left black, as found.
    void mark()
    {
        Canvas& c = form->wave->GetCanvas();
        // The outline takes the pen's colour and the inside the brush's, so both are set to leave
        // no pixel of an older plot.
        c.SetPenColor(clRed);
        c.SetBrushColor(clRed);
        c.Rectangle(0, 0, c.Width(), c.Height());
        c.SetPenColor(clBlack);
    }
    bool plotted() const
    {
        const Canvas& c = canvas();
        // One red pixel left anywhere gives false, so a plot that covers just part of the canvas
        // does not count. ColorOf() turns the stored pixel value into a colour that can be
        // compared.
        return std::none_of(c.Pixels().begin(), c.Pixels().end(),
                            [&c](std::uint32_t p) { return c.Layout().ColorOf(p) == clRed; });
    }
};

// A sine of `period` samples around the zero line, `count` bytes.
std::vector<std::uint8_t> sine(std::size_t count, double period, double amplitude = 100)
{
    std::vector<std::uint8_t> bytes(count);
    // Byte 128 is the zero line. With the default amplitude the values run from 28 to 228; an
    // amplitude above 127 would leave the range of a byte. For period 64, byte 0 is 128, byte 16
    // is 228 and byte 48 is 28.
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(std::lround(128 + amplitude * std::sin(2 * M_PI * double(i) / period)));
    return bytes;
}

// Rows 16 and 144 lie 64 rows above and below the zero line at row 80.
bool isWaveformPlot(const Canvas& c) { return c.Pixel(100, 16) == clBlue && c.Pixel(100, 144) == clBlue; }
// Row 16 of the same column is aqua here and blue in a waveform, so no canvas can pass both
// checks.
bool isSpectrumPlot(const Canvas& c) { return c.Pixel(100, 16) == clAqua && c.Pixel(100, 159) == clBlack; }
// Two rows far apart are tested, so that a trace crossing one of them is not taken for the cursor
// line.
bool hasCursorAt(const Canvas& c, int column) { return c.Pixel(column, 8) == clBlack && c.Pixel(column, 120) == clBlack; }

QList<QRadioButton*> optionButtons(TForm1& f)
{
    return {f.RadioButton1, f.RadioButton2, f.RadioButton3, f.RadioButton4, f.RadioButton5,
            f.RadioButton6, f.RadioButton7, f.RadioButton8, f.RadioButton9, f.RadioButton10};
}

} // namespace

// Qt Test calls this before each test function and each data row. The loop repeats because closing
// one modal box can leave another one active beneath it.
void WindowTest::init()
{
    // Every test starts from a fresh window; a box left open by a failed one is closed.
    while (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
}

void WindowTest::startUpState()
{
    Fixture f;
    TForm1& w = *f.form;
    QCOMPARE(w.windowTitle(), QStringLiteral("Quavera"));
    QCOMPARE(w.centralWidget()->size(), QSize(330, 418));
    // Equal minimum and maximum sizes mean that the window cannot be resized.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    const QPoint screenCentre = w.screen()->availableGeometry().center();
    // The few pixels of tolerance leave room for rounding and for the window frame; the message
    // gives the real geometry when the check fails.
    QVERIFY2((w.frameGeometry().center() - screenCentre).manhattanLength() <= 8, qPrintable(QStringLiteral("%1,%2 %3x%4 vs %5,%6").arg(w.frameGeometry().x()).arg(w.frameGeometry().y()).arg(w.frameGeometry().width()).arg(w.frameGeometry().height()).arg(screenCentre.x()).arg(screenCentre.y())));
    QVERIFY(w.BTOpen->hasFocus());
    QVERIFY(w.BTOpen->isEnabled());
    QVERIFY(!w.BTClose->isEnabled());
    QCOMPARE(w.Label5->text(), QStringLiteral("mS"));
    QCOMPARE(w.Label7->text(), QStringLiteral("mS"));
    QCOMPARE(w.Label8->text(), QStringLiteral("93"));
    // The readout stays empty until the cursor is first moved, although the spin edit already
    // shows 0.
    QCOMPARE(w.Edit1->text(), QString());
    QCOMPARE(w.SpinEdit1->Text(), QStringLiteral("0"));
    QVERIFY(w.RadioButton1->isChecked() && w.RadioButton4->isChecked() && w.RadioButton9->isChecked());
    QVERIFY(w.Image1->isVisible());
    QCOMPARE(w.Label9->text(), QStringLiteral("V1.2"));
    QCOMPARE(RunMode, std::string("none"));
    QCOMPARE(SampleStep, 1);
    // Half of 22050 samples a second is 11025 Hz. The span is that of a Time block: 2048 / 22050 s
    // = 92.9 ms, shown as 93.
    QCOMPARE(NyquistHz, 11025);
    QCOMPARE(SpanMs, 93);
    QCOMPARE(CursorPos, 0);
    QCOMPARE(LastSize, 0);
    QCOMPARE(int(Busy), 0);
    QCOMPARE(w.WaveIn->samples(), 22050);
    QCOMPARE(int(w.WaveIn->MaxBuffers()), 3);
    QCOMPARE(w.File1->title(), QStringLiteral("&File"));
    QCOMPARE(w.SaveSpectrum1->text(), QStringLiteral("&Save Spectrum"));
    QCOMPARE(w.Exit1->text(), QStringLiteral("&Exit"));
    QCOMPARE(w.Help1->title(), QStringLiteral("&Help"));
    QCOMPARE(w.About1->text(), QStringLiteral("&About"));
    QVERIFY(!f.plotted());
    QVERIFY(!f.about->isVisible());
}

void WindowTest::layoutFollowsTheFormDescription()
{
    Fixture f;
    struct Place {
        const char* name;
        QRect bounds;
    };
    // Positions count from each control's parent, so buttons in different group boxes can share a
    // place such as {160, 16}. "wave" and "Image1" have the same bounds on purpose: one covers the
    // other. The names are looked up as object names.
    const Place places[] = {
        {"BTOpen", {63, 383, 61, 25}},       {"BTClose", {212, 383, 61, 25}},
        {"GroupBox1", {8, 0, 313, 209}},     {"GroupBox2", {9, 209, 313, 41}},
        {"GroupBox4", {8, 251, 313, 41}},    {"GroupBox3", {8, 292, 313, 86}},
        {"wave", {24, 16, 256, 160}},        {"Image1", {24, 16, 256, 160}},
        {"SpinEdit1", {176, 180, 18, 22}},   {"Edit1", {127, 180, 49, 21}},
        {"RadioButton1", {24, 16, 57, 17}},  {"RadioButton2", {160, 16, 81, 17}},
        {"RadioButton9", {24, 15, 89, 17}},  {"RadioButton10", {160, 16, 113, 17}},
        {"RadioButton8", {24, 19, 89, 17}},  {"RadioButton7", {24, 40, 97, 17}},
        {"RadioButton3", {24, 61, 97, 17}},  {"RadioButton5", {162, 19, 89, 17}},
        {"RadioButton4", {162, 40, 97, 17}}, {"RadioButton6", {162, 61, 89, 17}},
    };
    for (const Place& place : places) {
        auto* widget = f.form->findChild<QWidget*>(place.name);
        QVERIFY2(widget, place.name);
        QCOMPARE(widget->geometry(), place.bounds);
    }
    // Labels size themselves to their text from a fixed left edge; "93" keeps its right edge
    // under the plot's right end, whatever it reads.
    for (auto [name, at] : {std::pair{"Label3", QPoint(288, 156)}, {"Label1", QPoint(288, 88)},
                            {"Label2", QPoint(288, 24)}, {"Label4", QPoint(24, 184)},
                            {"Label5", QPoint(288, 184)}, {"Label6", QPoint(87, 186)},
                            {"Label7", QPoint(202, 187)}, {"Label9", QPoint(96, 104)}})
        QCOMPARE(f.form->findChild<QWidget*>(name)->pos(), at);
    // QRect::right() is x + width - 1, so the plot's last column is 24 + 256 - 1 = 279.
    QCOMPARE(f.form->Label8->geometry().right(), 279);
    f.select(f.form->RadioButton2);
    QCOMPARE(f.form->Label8->text(), QStringLiteral("11025"));
    QCOMPARE(f.form->Label8->geometry().right(), 279);
    // A label that kept the width of "93" would still have the right edge in place but cut the
    // longer number off.
    QVERIFY(f.form->Label8->width() >= f.form->Label8->fontMetrics().horizontalAdvance(QStringLiteral("11025")));
    // Faces and colours.
    QCOMPARE(f.form->font().family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(f.form->font().pixelSize(), 11);
    QVERIFY(f.form->BTOpen->font().bold());
    QCOMPARE(f.form->BTOpen->font().pixelSize(), 11);
    QCOMPARE(f.form->Label9->font().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(f.form->Label9->font().pixelSize(), 37);
    QVERIFY(f.form->Label9->font().bold());
    QCOMPARE(f.form->Label9->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(f.form->Label9->palette().color(QPalette::Window), QColor(0, 255, 255));
    QCOMPARE(f.form->Label3->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(f.form->Label6->palette().color(QPalette::WindowText),
             f.form->palette().color(QPalette::WindowText));
    // The plot surface lies over the picture and its label.
    const QObjectList& stack = f.form->GroupBox1->children();
    // Siblings are painted in the order of the parent's child list, so a later child lies on top.
    QVERIFY(stack.indexOf(f.form->wave) > stack.indexOf(f.form->Image1));
    QVERIFY(stack.indexOf(f.form->wave) > stack.indexOf(f.form->Label9));
}

void WindowTest::tabOrderVisitsTheSelectedButtonOfEachGroup()
{
    Fixture f;
    TForm1& w = *f.form;
    const QList<QWidget*> expected = {w.BTOpen, w.SpinEdit1->Editor(), w.Edit1, w.RadioButton1,
                                      w.RadioButton4, w.RadioButton9, w.BTOpen};
    // The list starts with the control focused at start-up, so six presses fill the other places.
    // Coming back to BTOpen shows that the order closes its circle without BTClose, which is
    // disabled before a run.
    QList<QWidget*> visited = {QApplication::focusWidget()};
    for (int i = 1; i < expected.size(); ++i) {
        // The key goes to the window and not to a widget, so Qt itself decides who has the focus
        // and where it moves.
        QTest::keyClick(w.windowHandle(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    QCOMPARE(visited, expected);
    // The arrow keys move through a group in its tab order and select as they go.
    w.RadioButton4->setFocus();
    QTest::keyClick(w.windowHandle(), Qt::Key_Down);
    QVERIFY(w.RadioButton6->isChecked() && w.RadioButton6->hasFocus());
    QCOMPARE(w.Label8->text(), QStringLiteral("46"));
    QTest::keyClick(w.windowHandle(), Qt::Key_Right);
    QVERIFY(w.RadioButton7->isChecked());
    // A Time block is 2048 one-byte samples at each rate, so the span shrinks as the rate grows:
    // 256 ms means 2048 / 0.256 = 8000 samples a second, against 93 ms at 22050.
    QCOMPARE(w.Label8->text(), QStringLiteral("256"));
    QTest::keyClick(w.windowHandle(), Qt::Key_Up);
    QTest::keyClick(w.windowHandle(), Qt::Key_Up);
    QVERIFY(w.RadioButton4->isChecked());
    QCOMPARE(w.Label8->text(), QStringLiteral("93"));
    // A disabled control is skipped: after "Start" the tab goes from "Stop" to the readout.
    f.start();
    w.BTClose->setFocus();
    QTest::keyClick(w.windowHandle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.SpinEdit1->Editor());
    f.stop();
}

void WindowTest::captionsFollowRateAndMode_data()
{
    QTest::addColumn<bool>("frequency");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("fullScale");
    // The rows come from the program's own table of rates, so a rate added there is tested in both
    // displays. The table cannot check its own numbers; other tests hold fixed ones such as 93 and
    // 5512.
    for (const RateChoice& choice : kRateChoices) {
        QTest::addRow("Time %s", choice.caption) << false << choice.button << "mS" << QString::number(choice.spanMs);
        QTest::addRow("Frequency %s", choice.caption) << true << choice.button << "Hz" << QString::number(choice.nyquistHz);
    }
}

void WindowTest::captionsFollowRateAndMode()
{
    QFETCH(bool, frequency);
    QFETCH(QString, button);
    QFETCH(QString, unit);
    QFETCH(QString, fullScale);
    Fixture f;
    TForm1& w = *f.form;
    // Away from the start-up rate first, so that selecting the row's button runs its handler.
    f.select(button == QLatin1String("RadioButton3") ? w.RadioButton6 : w.RadioButton3);
    if (frequency)
        f.select(w.RadioButton2);
    auto* choice = w.findChild<QRadioButton*>(button);
    f.select(choice);
    QVERIFY(choice->isChecked());
    QCOMPARE(w.Label5->text(), unit);
    // The start-up text is "mS", but the rate clicks above have rewritten it as "ms" even in rows
    // that never leave the Time display. Label5 keeps its capital S.
    QCOMPARE(w.Label7->text(), frequency ? QStringLiteral("Hz") : QStringLiteral("ms"));
    QCOMPARE(w.Label8->text(), fullScale);
    QCOMPARE(RunMode, std::string("none"));
    QVERIFY(!f.plotted());
}

void WindowTest::timeCaptionWritesLowerCaseMs()
{
    Fixture f;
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
    // 11025 / 2 is 5512.5, and the caption drops the half.
    QCOMPARE(f.form->Label8->text(), QStringLiteral("5512"));
}

void WindowTest::startHandsTheBlockLengthAndRateToTheComponent_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("frequency");
    QTest::addColumn<int>("blockBytes");
    QTest::addColumn<int>("samples");
    for (const RateChoice& choice : kRateChoices) {
        QTest::addRow("Time %s", choice.caption) << choice.button << false << 2048 << choice.samples;
        // A Time block has 2048 bytes at any rate, while a Frequency block grows with the rate's
        // step: 512 bytes at step 1, 1024 at step 2. The driver is opened at the same rate in both
        // displays.
        QTest::addRow("Frequency %s", choice.caption) << choice.button << true << 512 * choice.sampleStep << choice.samples;
    }
}

void WindowTest::startHandsTheBlockLengthAndRateToTheComponent()
{
    QFETCH(QString, button);
    QFETCH(bool, frequency);
    QFETCH(int, blockBytes);
    QFETCH(int, samples);
    Fixture f;
    // Moving away from the start-up rate makes the row's button a real change. In the row for
    // RadioButton3 this click does the work and the next one changes nothing.
    f.select(f.form->RadioButton3);
    f.select(f.form->findChild<QRadioButton*>(button));
    if (frequency)
        f.select(f.form->RadioButton2);
    f.start();
    QCOMPARE(f.form->WaveIn->BufferSize(), blockBytes);
    QVERIFY(f.driver.isOpen());
    QCOMPARE(int(f.driver.openedFormat().nSamplesPerSec), samples);
    QCOMPARE(int(f.driver.openedFormat().wBitsPerSample), 8);
    QCOMPARE(int(f.driver.openedFormat().nChannels), 1);
    QCOMPARE(int(f.driver.queuedBuffers()), 3);
    QCOMPARE(RunMode, std::string(frequency ? "freq" : "time"));
    // One block of that length arrives as one block and is plotted.
    f.deliver(sine(std::size_t(blockBytes), 64));
    QVERIFY(f.plotted());
    QVERIFY(frequency ? isSpectrumPlot(f.canvas()) : isWaveformPlot(f.canvas()));
}

void WindowTest::startLocksAndStopFreesTheOptionButtons()
{
    Fixture f;
    TForm1& w = *f.form;
    f.start();
    QVERIFY(!w.BTOpen->isEnabled());
    QVERIFY(w.BTClose->isEnabled());
    for (QRadioButton* button : optionButtons(w))
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    // The cursor controls and the menu stay usable during a run; only the settings that shape a
    // recording are locked.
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

// The two labels are set by "Start" from the display it starts in. Neither selecting a display nor
// "Stop" touches them, so they go on describing the last run.
void WindowTest::zeroAndMaxFollowTheModeOfEachStart()
{
    Fixture f;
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

void WindowTest::timeBlocksArePlottedAndRetained()
{
    Fixture f;
    f.start();
    // The plot has 256 columns for 2048 bytes, 8 bytes a column, and two sample steps make one
    // row. Byte 16 is 228 and stands in column 2 at y = 80 - (228 - 128) / 2 = 30.
    const auto block = sine(2048, 64);
    f.deliver(block);
    QCOMPARE(LastSize, 2048);
    QVERIFY(std::equal(block.begin(), block.end(), LastData.begin()));
    QVERIFY(isWaveformPlot(f.canvas()));
    // Column 2 shows byte 16, a quarter period in: the top of the sine (y = 80 - 50).
    QCOMPARE(f.canvas().Pixel(2, 30), clBlack);
    QVERIFY(hasCursorAt(f.canvas(), 0));
    QCOMPARE(int(Busy), 0);
    // A block cut short is retained as it came, and plotted.
    f.mark();
    f.driver.feed(sine(100, 64));
    // 100 bytes do not fill the 2048-byte buffer, so the driver has to be told to hand it back.
    // LastSize must then be the length received, not the buffer's.
    f.driver.returnCurrent();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(LastSize, 100);
    QVERIFY(f.plotted());
}

void WindowTest::frequencyBlocksArePlottedAsASpectrum()
{
    Fixture f;
    f.select(f.form->RadioButton2);
    f.start();
    // 16 periods in 512 samples: bin 16, slot 17, column 17.
    f.deliver(sine(512, 32));
    QVERIFY(isSpectrumPlot(f.canvas()));
    // Slots count from 1, so bin k is in slot k + 1. The search covers slots 1 to 256 and leaves
    // out the upper half, which mirrors the lower for real samples and would hold a second peak.
    QCOMPARE(std::max_element(DataRe.begin() + 1, DataRe.begin() + 257) - DataRe.begin(), 17);
    int top = 160;
    // Going from the bottom row upwards, the last black pixel found is the highest. Those from row
    // 144 down are passed over as baseline and frame. With no trace at all, top stays 160 and the
    // check below fails.
    for (int y = 159; y > 0; --y)
        if (f.canvas().Pixel(17, y) == clBlack && y < 144)
            top = y;
    QVERIFY(top < 100);
    QCOMPARE(LastSize, 0); // a spectrum block is not retained
    QCOMPARE(int(Busy), 0);
}

void WindowTest::aSpectrumBlockCutShortCountsItsMissingSamplesAsSilence()
{
    Fixture f;
    f.select(f.form->RadioButton2);
    f.start();
    // Fill every buffer of the ring with a tone, so the next one holds a tone left over.
    for (int i = 0; i < 3; ++i)
        f.deliver(sine(512, 32));
    // This proves the tone was really there, so the near-zero values expected below mean
    // something.
    QVERIFY(DataRe[17] > 1);
    // Stop hands that buffer back with 100 bytes of silence: what lies beyond them in the
    // buffer is no part of the block.
    f.mark();
    // 128 is the zero line, so these samples add nothing to the spectrum. If the old bytes 100 to
    // 511 were counted as well, the tone would show again in slot 17.
    f.driver.feed(std::vector<std::uint8_t>(100, 128));
    f.driver.returnCurrent();
    QCoreApplication::sendPostedEvents();
    QVERIFY(f.plotted());
    // All 512 slots are checked, the mirrored half too; the small bound allows for rounding in the
    // transform.
    for (int k = 1; k <= 512; ++k)
        QVERIFY2(DataRe[k] < 1e-12, qPrintable(QStringLiteral("slot %1").arg(k)));
}

void WindowTest::everyBlockFirstRepaintsWhatIsPending()
{
    Fixture f;
    f.start();
    // Paints left over from "Start" are let through first, so that the counter sees just the one
    // asked for below.
    QTest::qWait(10);
    PaintCounter counter;
    f.form->Label6->installEventFilter(&counter);
    f.form->Label6->update();
    Busy = 1; // even a block that is dropped
    std::vector<std::uint8_t> block(2048, 128);
    // The handler is called directly, with no event loop in between. update() only schedules a
    // paint, so a counted one must have happened inside the handler.
    f.form->WaveInData(f.form->WaveIn, reinterpret_cast<char*>(block.data()), 2048);
    Busy = 0;
    QCOMPARE(counter.paints, 1);
    f.form->Label6->removeEventFilter(&counter);
}

void WindowTest::aBlockArrivingWhileBusyIsDropped()
{
    Fixture f;
    f.start();
    const auto first = sine(2048, 64);
    f.deliver(first);
    // A copy, because the canvas itself would change along with any new plot.
    const std::vector<TColor> plotted = f.canvas().Pixels();
    Busy = 1;
    // Another period and amplitude, so that plotting or retaining this block by mistake would
    // show.
    f.deliver(sine(2048, 16, 120));
    // Freed before the checks: a failing check leaves the test at once, and Busy would stay set
    // for the tests after it.
    Busy = 0;
    QVERIFY(f.canvas().Pixels() == plotted);
    QVERIFY(std::equal(first.begin(), first.end(), LastData.begin()));
    QCOMPARE(int(f.driver.queuedBuffers()), 3); // the buffer went back all the same
}

void WindowTest::lastDataIsKeptAcrossStop()
{
    Fixture f;
    const auto block = sine(2048, 128);
    f.run(block);
    // "Stop" does not put RunMode back to "none"; it keeps the mode of the last run, and cursor
    // moves after the run depend on it.
    QCOMPARE(RunMode, std::string("time"));
    QCOMPARE(LastSize, 2048);
    QVERIFY(std::equal(block.begin(), block.end(), LastData.begin()));
    // A Frequency run afterwards keeps it too.
    f.select(f.form->RadioButton2);
    f.run(sine(512, 32));
    QCOMPARE(RunMode, std::string("freq"));
    QCOMPARE(LastSize, 2048);
    QVERIFY(std::equal(block.begin(), block.end(), LastData.begin()));
}

// --- The measurement cursor, at "22050 Hz" ---

namespace {

// Both enums travel through the test table as int and are cast back in cursorMoves(). None means
// the canvas is still wholly red.
enum class Plot { None, Waveform, Spectrum };

// What happened before the action: a run in a display mode (or none), and the display
// selected afterwards.
enum class Before { NoRun, TimeRun, FreqRun, TimeRunThenFrequency, FreqRunThenTime };

} // namespace

// A spectrum readout is column x 11025 / 256, a waveform readout column x 93 / 256, both rounded.
// Exact halves go to the even number: column 128 gives 5512.5 and 46.5, read as 5512 and 46.
// Column 192 gives 69.75, read as 70. Typing goes the other way, value x 256 / 93.
void WindowTest::cursorMoves_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("readout");
    QTest::addColumn<QString>("spinText");
    QTest::addColumn<int>("plot");
    auto row = [](const char* name, Before b, const char* action, int cursor, const char* readout,
                  const char* spin, Plot plot) {
        QTest::newRow(name) << int(b) << action << cursor << readout << spin << int(plot);
    };
    // Actions: "spin N" sets the spin edit's value; "up" clicks its up arrow; "type S" types
    // S into Edit1; "spintype S" types S into the spin edit; "leave" moves the focus from
    // the spin edit to Edit1 by code; "tab" presses Tab in the spin edit. Several are
    // separated by ";".
    row("spectrum 128", Before::FreqRun, "spin 128", 128, "5512", "128", Plot::Spectrum);
    row("spectrum 1", Before::FreqRun, "spin 1", 1, "43", "1", Plot::Spectrum);
    row("spectrum 256", Before::FreqRun, "spin 256", 256, "11025", "256", Plot::Spectrum);
    row("waveform 128", Before::TimeRun, "spin 128", 128, "46", "128", Plot::Waveform);
    row("waveform 192", Before::TimeRun, "spin 192", 192, "70", "192", Plot::Waveform);
    row("waveform 256", Before::TimeRun, "spin 256", 256, "93", "256", Plot::Waveform);
    row("waveform 2", Before::TimeRun, "spin 2", 2, "1", "2", Plot::Waveform);
    // The two directions do not cancel out: column 128 reads 46, but 46 x 256 / 93 = 126.6, which
    // is column 127. The spin edit keeps its 128.
    row("typed 46 gives 127", Before::TimeRun, "spin 128;type 46", 127, "46", "128", Plot::Waveform);
    // Tab into the readout has its text taken as if typed, so the cursor shifts by one although
    // nobody entered a number.
    row("tab reads the readout back", Before::TimeRun, "spin 128;tab", 127, "46", "128", Plot::Waveform);
    row("leading spaces are read", Before::TimeRun, "spin 10;type   46", 127, "  46", "10", Plot::Waveform);
    row("a trailing space reads 0", Before::TimeRun, "spin 10;type 46 ", 0, "46 ", "10", Plot::Waveform);
    row("letters read 0", Before::TimeRun, "spin 10;type abc", 0, "abc", "10", Plot::Waveform);
    // The 4 alone would put the cursor at column 11; removing it must bring the cursor back to 0.
    row("empty reads 0", Before::TimeRun, "spin 10;type 4;clear", 0, "", "10", Plot::Waveform);
    row("hexadecimal", Before::TimeRun, "type $2E", 127, "$2E", "0", Plot::Waveform);
    row("before Start the arrows move nothing", Before::NoRun, "up;up", 0, "", "2", Plot::None);
    // Typing needs no run: it uses the start-up span, and 93 x 256 / 93 = 256.
    row("before Start typing sets the cursor only", Before::NoRun, "type 93", 256, "93", "0", Plot::None);
    // The spin edit acts only when a suitable run lies behind it, while typing in the next row
    // does draw. In both cases the last run was Frequency and the display is Time.
    row("Time after a Frequency run: spin does nothing", Before::FreqRunThenTime, "spin 5", 0, "", "5", Plot::None);
    row("Time after a Frequency run: typing draws the empty waveform", Before::FreqRunThenTime, "type 46", 127,
        "46", "0", Plot::Waveform);
    row("Frequency after a Time run draws the flat spectrum", Before::TimeRunThenFrequency, "spin 128", 128,
        "5512", "128", Plot::Spectrum);
    // While typing, the spin edit's value is used unlimited: 300 x 93 / 256 = 108.98, read as 109.
    // In the next row, losing the focus brings it down to 256.
    row("300 typed, then the focus leaves", Before::TimeRun, "spintype 300", 300, "109", "300", Plot::Waveform);
    row("300 typed, focus left", Before::TimeRun, "spintype 300;leave", 256, "93", "256", Plot::Waveform);
}

void WindowTest::cursorMoves()
{
    QFETCH(int, before);
    QFETCH(QString, action);
    QFETCH(int, cursor);
    QFETCH(QString, readout);
    QFETCH(QString, spinText);
    QFETCH(int, plot);
    Fixture f;
    TForm1& w = *f.form;
    switch (Before(before)) {
    case Before::NoRun: break;
    case Before::TimeRun: f.run(sine(2048, 64)); break;
    case Before::FreqRun:
        f.select(w.RadioButton2);
        f.run(sine(512, 32));
        break;
    case Before::TimeRunThenFrequency:
        f.run(sine(2048, 64));
        f.select(w.RadioButton2);
        break;
    case Before::FreqRunThenTime:
        f.select(w.RadioButton2);
        f.run(sine(512, 32));
        f.select(w.RadioButton1);
        break;
    }
    // The run has already drawn on the canvas, so it is marked again; plotted() then answers for
    // the action alone.
    f.mark();
    for (const QString& step : action.split(QLatin1Char(';'))) {
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        // Only the first space separates verb and argument. The others belong to the text, which
        // lets a row type leading or trailing spaces.
        const QString argument = step.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("spin")) {
            w.SpinEdit1->SetValue(argument.toInt());
        } else if (verb == QLatin1String("up")) {
            QTest::mouseClick(w.SpinEdit1->UpButton(), Qt::LeftButton);
        } else if (verb == QLatin1String("type")) {
            w.Edit1->setFocus();
            w.Edit1->clear();
            QTest::keyClicks(w.Edit1, argument);
        } else if (verb == QLatin1String("clear")) {
            QTest::keyClick(w.Edit1, Qt::Key_Backspace);
        } else if (verb == QLatin1String("spintype")) {
            w.SpinEdit1->setFocus();
            // Selecting the old value makes the typed digits replace it instead of joining it.
            w.SpinEdit1->Editor()->selectAll();
            QTest::keyClicks(w.SpinEdit1->Editor(), argument);
        } else if (verb == QLatin1String("leave")) {
            w.Edit1->setFocus();
            QTRY_VERIFY(w.Edit1->hasFocus());
        } else if (verb == QLatin1String("tab")) {
            w.SpinEdit1->setFocus();
            QTRY_VERIFY(w.SpinEdit1->Editor()->hasFocus());
            QTest::keyClick(w.windowHandle(), Qt::Key_Tab);
            QVERIFY(w.Edit1->hasFocus());
        } else {
            // A misspelt step fails its row rather than being skipped without notice.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
    QCOMPARE(CursorPos, cursor);
    QCOMPARE(w.Edit1->text(), readout);
    QCOMPARE(w.SpinEdit1->Text(), spinText);
    switch (Plot(plot)) {
    case Plot::None: QVERIFY(!f.plotted()); break;
    case Plot::Waveform:
        QVERIFY(f.plotted());
        QVERIFY(isWaveformPlot(f.canvas()));
        break;
    case Plot::Spectrum:
        QVERIFY(f.plotted());
        QVERIFY(isSpectrumPlot(f.canvas()));
        break;
    }
    // The canvas has columns 0 to 255, so there is no line to look for at positions 256 and 300;
    // the edge columns are left out too.
    if (plot != int(Plot::None) && cursor >= 1 && cursor <= 254)
        QVERIFY2(hasCursorAt(f.canvas(), cursor), "the cursor line stands at its column");
    if (Before(before) == Before::TimeRunThenFrequency) {
        // No spectrum since the start: a flat trace on row 144.
        QCOMPARE(f.canvas().Pixel(60, 144), clBlack);
        QCOMPARE(f.canvas().Pixel(60, 143), clAqua);
    }
    if (Before(before) == Before::FreqRunThenTime && plot == int(Plot::Waveform)) {
        // No waveform retained: the empty plot, its trace along the zero line.
        QCOMPARE(LastSize, 0);
        // An empty waveform is drawn like silence, one pixel thick on row 80, so the rows next to
        // it keep the background colour.
        QCOMPARE(f.canvas().Pixel(60, 80), clBlack);
        QCOMPARE(f.canvas().Pixel(60, 79), clAqua);
        QCOMPARE(f.canvas().Pixel(60, 81), clAqua);
    }
}

void WindowTest::aTypedPositionBeyond32BitsShowsTheErrorBox()
{
    Fixture f;
    f.run(sine(2048, 64));
    TForm1& w = *f.form;
    w.SpinEdit1->SetValue(5);
    QCOMPARE(CursorPos, 5);
    w.Edit1->setFocus();
    // Text set by code does not move the cursor; only keys do. That is why the cursor is still
    // expected at 5 after the failed key.
    w.Edit1->setText(QStringLiteral("80000000")); // 220 million columns: still fits
    f.mark();
    QString text;
    QString title;
    ModalAnswer answer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        // The texts are copied out because the box is gone after the click, and because a failed
        // check in here leaves only the lambda, not the test.
        text = box->text();
        title = box->windowTitle();
        QCOMPARE(box->icon(), QMessageBox::Critical);
        box->button(QMessageBox::Ok)->click();
    });
    w.Edit1->end(false);
    QTest::keyClick(w.Edit1, Qt::Key_0); // 800000000 x 256 / 93 lies beyond 32 bits
    QTRY_VERIFY(answer.seen());
    QCOMPARE(title, QStringLiteral("Quavera"));
    QCOMPARE(text, QStringLiteral("Invalid floating point operation."));
    // The failing key must change neither cursor nor plot: 800000000 x 256 / 93 is about 2202
    // million, above the 32-bit limit of 2147483647.
    QCOMPARE(CursorPos, 5);
    QVERIFY(!f.plotted());
    QCOMPARE(w.Edit1->text(), QStringLiteral("800000000"));
    // The program goes on: the next key is handled as usual.
    QTest::keyClick(w.Edit1, Qt::Key_Backspace);
    // 80000000 x 256 / 93 = 220215053.76, rounded up. A plot is still drawn although the cursor
    // lies far beyond the last column.
    QCOMPARE(CursorPos, 220215054);
    QVERIFY(f.plotted());
}

void WindowTest::aboutOpensTheAboutBoxModally()
{
    Fixture f;
    bool modal = false;
    bool okFocused = false;
    // Set up before the menu action, because trigger() returns only after the modal box is closed;
    // the Return key at the end of the lambda closes it.
    ModalAnswer answer([&](QWidget* shown) {
        modal = shown == f.about.get() && f.about->isModal();
        const QPoint centre = f.about->screen()->availableGeometry().center();
        QVERIFY((f.about->frameGeometry().center() - centre).manhattanLength() <= 8);
        QTRY_VERIFY(f.about->Button1->hasFocus());
        okFocused = true;
        QTest::keyClick(f.about->Button1, Qt::Key_Return);
    });
    f.form->About1->trigger();
    QVERIFY(answer.seen());
    QVERIFY(modal);
    QVERIFY(okFocused);
    QVERIFY(!f.about->isVisible());
    QVERIFY(f.form->isVisible());
}

void WindowTest::exitWhileRecordingClosesTheWindowAndTheDevice_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("Exit in the menu") << true;
    QTest::newRow("close button or system menu") << false;
}

void WindowTest::exitWhileRecordingClosesTheWindowAndTheDevice()
{
    QFETCH(bool, byMenu);
    Fixture f;
    f.start();
    f.deliver(sine(2048, 64));
    QVERIFY(f.driver.isOpen());
    if (byMenu)
        f.form->Exit1->trigger();
    else
        f.form->windowHandle()->close(); // what the window system's close request does
    QVERIFY(!f.form->isVisible());
    // The window goes while the driver lives on, so the driver can still be asked afterwards. It
    // must be closed by then and hold no buffer, since the buffers belonged to the recording that
    // ended with the window.
    f.form.reset();
    QVERIFY(!f.driver.isOpen());
    QCOMPARE(f.driver.queuedBuffers(), std::size_t{0});
}

} // namespace quavera::test
