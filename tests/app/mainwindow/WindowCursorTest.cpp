// The measurement cursor on the main window, at "22050 Hz": the spin edit, typed positions
// and the readout.
#include "tests/app/WindowFixture.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestMain.h"

#include <QMessageBox>
#include <QToolButton>
#include <QWindow>

namespace quavera::test {

// Each row and each test builds its own WindowFixture, so no cursor, text or plot carries over
// from one to the next.
class WindowCursorTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cursorMoves_data();
    void cursorMoves();
    void aTypedPositionBeyond32BitsShowsTheErrorBox();
};

// Qt Test calls this before every data row, so a box left open by a failed row cannot take the
// input of the next.
void WindowCursorTest::init()
{
    closeLeftOverModals();
}

namespace {

// The plot expected from the action alone; None means that nothing was drawn since f.mark(), even
// if a run had plotted before it.
enum class Plot { None, Waveform, Spectrum };

// What happened before the action: a run in a display mode (or none), and the display
// selected afterwards.
enum class Before { NoRun, TimeRun, FreqRun, TimeRunThenFrequency, FreqRunThenTime };

} // namespace

void WindowCursorTest::cursorMoves_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("readout");
    QTest::addColumn<QString>("spinText");
    QTest::addColumn<int>("plot");
    // The enums travel through int columns, and cursorMoves casts them back.
    auto row = [](const char* name, Before b, const char* action, int cursor, const char* readout,
                  const char* spin, Plot plot) {
        QTest::newRow(name) << int(b) << action << cursor << readout << spin << int(plot);
    };
    // Actions: "spin N" sets the spin edit's value; "up" clicks its up arrow; "type S" types
    // S into Edit1; "spintype S" types S into the spin edit; "leave" moves the focus from
    // the spin edit to Edit1 by code; "tab" presses Tab in the spin edit. Several are
    // separated by ";".
    row("spectrum 128", Before::FreqRun, "spin 128", 128, "5512", "128", Plot::Spectrum);
    // In the spectrum the readout is cursor x 11025 / 256, rounded: 1 gives 43.07, shown as 43.
    row("spectrum 1", Before::FreqRun, "spin 1", 1, "43", "1", Plot::Spectrum);
    row("spectrum 256", Before::FreqRun, "spin 256", 256, "11025", "256", Plot::Spectrum);
    // In the waveform the readout is cursor x 93 / 256, rounded: 192 gives 69.75 and reads 70,
    // while the exact half at 128, 46.5, reads 46.
    row("waveform 128", Before::TimeRun, "spin 128", 128, "46", "128", Plot::Waveform);
    row("waveform 192", Before::TimeRun, "spin 192", 192, "70", "192", Plot::Waveform);
    row("waveform 256", Before::TimeRun, "spin 256", 256, "93", "256", Plot::Waveform);
    row("waveform 2", Before::TimeRun, "spin 2", 2, "1", "2", Plot::Waveform);
    // Reading back is not the inverse of writing: 128 shows 46, but 46 x 256 / 93 = 126.6 puts the
    // cursor at 127. The spin edit keeps its 128, as typing in Edit1 does not write to it.
    row("typed 46 gives 127", Before::TimeRun, "spin 128;type 46", 127, "46", "128", Plot::Waveform);
    row("tab reads the readout back", Before::TimeRun, "spin 128;tab", 127, "46", "128", Plot::Waveform);
    // One space ends the verb, so the other two reach Edit1 as part of the text.
    row("leading spaces are read", Before::TimeRun, "spin 10;type   46", 127, "  46", "10", Plot::Waveform);
    row("a trailing space reads 0", Before::TimeRun, "spin 10;type 46 ", 0, "46 ", "10", Plot::Waveform);
    row("letters read 0", Before::TimeRun, "spin 10;type abc", 0, "abc", "10", Plot::Waveform);
    row("empty reads 0", Before::TimeRun, "spin 10;type 4;clear", 0, "", "10", Plot::Waveform);
    row("hexadecimal", Before::TimeRun, "type $2E", 127, "$2E", "0", Plot::Waveform);
    row("before Start the arrows move nothing", Before::NoRun, "up;up", 0, "", "2", Plot::None);
    // Typing is converted at 93 ms across the plot even without a run, so 93 lands on 256.
    row("before Start typing sets the cursor only", Before::NoRun, "type 93", 256, "93", "0", Plot::None);
    row("Time after a Frequency run: spin does nothing", Before::FreqRunThenTime, "spin 5", 0, "", "5", Plot::None);
    row("Time after a Frequency run: typing draws the empty waveform", Before::FreqRunThenTime, "type 46", 127,
        "46", "0", Plot::Waveform);
    // The readout follows the display selected now, not the mode of the run: 128 reads 5512 Hz,
    // not 46 ms.
    row("Frequency after a Time run draws the flat spectrum", Before::TimeRunThenFrequency, "spin 128", 128,
        "5512", "128", Plot::Spectrum);
    // While the spin edit keeps the focus, a value above 256 is taken as typed: 300 x 93 / 256 =
    // 108.98.
    row("300 typed, then the focus leaves", Before::TimeRun, "spintype 300", 300, "109", "300", Plot::Waveform);
    // Losing the focus brings 300 down to 256, and the cursor and the readout follow.
    row("300 typed, focus left", Before::TimeRun, "spintype 300;leave", 256, "93", "256", Plot::Waveform);
    // Negative places keep their sign both ways: -5 x 93 / 256 = -1.82, -46 x 256 / 93 = -126.6.
    row("a negative value typed into the spin edit", Before::TimeRun, "spintype -5", -5, "-2", "-5", Plot::Waveform);
    row("a negative time typed", Before::TimeRun, "type -46", -127, "-46", "0", Plot::Waveform);
    row("a negative frequency typed", Before::FreqRun, "type -43", -1, "-43", "0", Plot::Spectrum);
}

// Brings the window into the row's starting state, performs the action step by step, then checks
// the cursor, both texts and the plot.
void WindowCursorTest::cursorMoves()
{
    QFETCH(int, before);
    QFETCH(QString, action);
    QFETCH(int, cursor);
    QFETCH(QString, readout);
    QFETCH(QString, spinText);
    QFETCH(int, plot);
    WindowFixture f;
    TForm1& w = *f.form;
    switch (Before(before)) {
    case Before::NoRun: break;
    case Before::TimeRun: f.run(sine(2048, 64)); break;
    case Before::FreqRun:
        // The display is chosen before the run, since the mode is taken at Start; the two mixed
        // cases below change it afterwards.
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
    // From here on plotted() answers for the action only; without this the plot of the run itself
    // would count.
    f.mark();
    for (const QString& step : action.split(QLatin1Char(';'))) {
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        // Takes everything after the first space, so leading and trailing spaces in the typed text
        // survive.
        const QString argument = step.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("spin")) {
            w.SpinEdit1->SetValue(argument.toInt());
        } else if (verb == QLatin1String("up")) {
            QTest::mouseClick(w.SpinEdit1->UpButton(), Qt::LeftButton);
        } else if (verb == QLatin1String("type")) {
            w.Edit1->setFocus();
            // Clearing by code sends no key, so the cursor moves only with the keys typed next,
            // once for each: "46" is read as 4 and then as 46.
            w.Edit1->clear();
            QTest::keyClicks(w.Edit1, argument);
        } else if (verb == QLatin1String("clear")) {
            QTest::keyClick(w.Edit1, Qt::Key_Backspace);
        } else if (verb == QLatin1String("spintype")) {
            w.SpinEdit1->setFocus();
            // The selection makes the first key replace the old value instead of adding to it.
            w.SpinEdit1->Editor()->selectAll();
            QTest::keyClicks(w.SpinEdit1->Editor(), argument);
        } else if (verb == QLatin1String("leave")) {
            w.Edit1->setFocus();
            QTRY_VERIFY(w.Edit1->hasFocus());
        } else if (verb == QLatin1String("tab")) {
            w.SpinEdit1->setFocus();
            QTRY_VERIFY(w.SpinEdit1->Editor()->hasFocus());
            // The key goes to the window, not to a fixed widget: the press moves the focus and the
            // release then arrives in Edit1, which reads its text back.
            QTest::keyClick(w.windowHandle(), Qt::Key_Tab);
            QVERIFY(w.Edit1->hasFocus());
        } else {
            // A misspelt verb fails the row, which could otherwise pass without having done
            // anything.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
    QCOMPARE(f.analysis().CursorPos, cursor);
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
    // The line is looked for only in columns 1 to 254. Rows that end at 0, at 256 or beyond, or at
    // a negative place check the position and the kind of plot alone.
    if (plot != int(Plot::None) && cursor >= 1 && cursor <= 254)
        QVERIFY2(hasCursorAt(f.canvas(), cursor), "the cursor line stands at its column");
    // Column 60 is well clear of the cursor line at 128, so its pixels show the trace alone.
    if (Before(before) == Before::TimeRunThenFrequency) {
        // No spectrum since the start: a flat trace on row 144.
        QCOMPARE(f.canvas().Pixel(60, 144), clBlack);
        QCOMPARE(f.canvas().Pixel(60, 143), clAqua);
    }
    // The spin row with this start draws nothing, so only the typing row has pixels to check.
    if (Before(before) == Before::FreqRunThenTime && plot == int(Plot::Waveform)) {
        // No waveform retained: the empty plot, its trace along the zero line.
        QCOMPARE(f.analysis().LastSize, 0);
        QCOMPARE(f.canvas().Pixel(60, 80), clBlack);
        QCOMPARE(f.canvas().Pixel(60, 79), clAqua);
        QCOMPARE(f.canvas().Pixel(60, 81), clAqua);
    }
}

// A position that does not fit must leave the cursor and the plot as they were, and the window
// must still work afterwards.
void WindowCursorTest::aTypedPositionBeyond32BitsShowsTheErrorBox()
{
    WindowFixture f;
    f.run(sine(2048, 64));
    TForm1& w = *f.form;
    // A place other than 0 shows later that the failed key neither moved nor reset the cursor.
    w.SpinEdit1->SetValue(5);
    QCOMPARE(f.analysis().CursorPos, 5);
    w.Edit1->setFocus();
    w.Edit1->setText(QStringLiteral("80000000")); // 220 million columns: still fits
    f.mark();
    // Both strings are declared before the answer, whose lambda writes to them by reference.
    QString text;
    QString title;
    // Set up before the key that raises the box, so that something is there to close it.
    ModalAnswer answer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        text = box->text();
        title = box->windowTitle();
        QCOMPARE(box->icon(), QMessageBox::Critical);
        box->button(QMessageBox::Ok)->click();
    });
    w.Edit1->end(false);
    QTest::keyClick(w.Edit1, Qt::Key_0); // 800000000 x 256 / 93 lies beyond 32 bits
    // Keeps events running until the box has been met, even if it comes up after keyClick has
    // returned.
    QTRY_VERIFY(answer.seen());
    QCOMPARE(title, QStringLiteral("Quavera"));
    QCOMPARE(text, QStringLiteral("Invalid floating point operation."));
    QCOMPARE(f.analysis().CursorPos, 5);
    QVERIFY(!f.plotted());
    QCOMPARE(w.Edit1->text(), QStringLiteral("800000000"));
    // The program goes on: the next key is handled as usual.
    QTest::keyClick(w.Edit1, Qt::Key_Backspace);
    // 80000000 x 256 / 93 = 220215053.76, rounded up; a place this far off the plot still fits and
    // still draws.
    QCOMPARE(f.analysis().CursorPos, 220215054);
    QVERIFY(f.plotted());
}

} // namespace quavera::test

QUAVERA_TEST_MAIN(new quavera::test::WindowCursorTest)

#include "WindowCursorTest.moc"
