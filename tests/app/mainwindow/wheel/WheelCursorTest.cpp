// The mouse wheel on the real main window: Qt wheel events through the mouse software's
// stand-in, the roll message, tmswheel and the spin edit, to the cursor.

#include "app/mainwindow/Unit1.h"
#include "platform/standin/mousewheel/MouseWheelSupport.h"
#include "tests/support/SimulatedWaveInDriver.h"
#include "tests/support/TestMain.h"

#include <QTest>
#include <QWheelEvent>

#include <optional>

namespace quavera::test {

class WheelCursorTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void eachNotchMovesTheCursorOneColumnAndStopsAtTheEnds();
    void theScrollLinesComeFromTheDesktop();

private:
    // A wheel turn of `angle` (120 a notch) over `widget`, delivered as Qt delivers one.
    static void turn(QWidget* widget, int angle)
    {
        const QPointF global = widget->mapToGlobal(QPointF(2, 2));
        QWheelEvent wheel(QPointF(2, 2), global, QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
    }

    std::optional<MouseWheelSupport> support;
    std::optional<SimulatedWaveInDriver> driver;
    std::optional<TForm1> form;
};

void WheelCursorTest::init()
{
    // As at the program's start: the mouse software first, then the window.
    support.emplace();
    driver.emplace();
    form.emplace(*driver);
    support->Watch(&*form, form->Handle());
    form->show();
}

void WheelCursorTest::cleanup()
{
    form.reset();
    driver.reset();
    support.reset();
}

void WheelCursorTest::eachNotchMovesTheCursorOneColumnAndStopsAtTheEnds()
{
    // A Frequency run at "22050 Hz": the readout is in hertz, 11025 at column 256.
    form->RadioButton2->click();
    form->BTOpen->click();
    QCoreApplication::sendPostedEvents();
    driver->feedSine(1000, 0.5, 512);
    QCoreApplication::sendPostedEvents();
    form->BTClose->click();
    QCOMPARE(form->analysis.CursorPos, 0);

    const struct {
        QWidget* over;
        int angle;
        int column;
        const char* readout;
    } turns[] = {
        {form->wave, 120, 1, "43"},
        {form->SpinEdit1->Editor(), 120, 2, "86"}, // the spin edit does not step as well
        {form->Edit1, 240, 4, "172"},
        {form->wave, 119, 4, "172"},
        {form->wave, -120, 3, "129"},
        {form->BTOpen, -360, 0, "0"},
        {form->wave, -120, 0, "0"}, // at 0 a turn towards the user does nothing
    };
    for (const auto& t : turns) {
        turn(t.over, t.angle);
        QCOMPARE(form->analysis.CursorPos, t.column);
        QCOMPARE(form->SpinEdit1->Value(), t.column);
        QCOMPARE(form->Edit1->text(), QString::fromLatin1(t.readout));
    }

    form->SpinEdit1->SetValue(255);
    turn(form->wave, 120);
    QCOMPARE(form->analysis.CursorPos, 256);
    QCOMPARE(form->Edit1->text(), QStringLiteral("11025"));
    form->Edit1->clear();
    turn(form->wave, 120);
    QCOMPARE(form->analysis.CursorPos, 256);
    QCOMPARE(form->SpinEdit1->Value(), 256);
    QCOMPARE(form->Edit1->text(), QString()); // at 256 a further notch changes nothing
}

void WheelCursorTest::theScrollLinesComeFromTheDesktop()
{
    const int before = QApplication::wheelScrollLines();
    QApplication::setWheelScrollLines(before + 2);
    std::int32_t lines = -1;
    form->tmswheel1->OnWheelEvent = [&](std::int32_t, std::int32_t, std::int32_t,
                                        std::int32_t ScrollLines) { lines = ScrollLines; };
    turn(form->wave, 120);
    QCOMPARE(lines, before); // asked once, when the window was built

    cleanup();
    init();
    form->tmswheel1->OnWheelEvent = [&](std::int32_t, std::int32_t, std::int32_t,
                                        std::int32_t ScrollLines) { lines = ScrollLines; };
    turn(form->wave, 120);
    QCOMPARE(lines, before + 2);
    QApplication::setWheelScrollLines(before);
}

} // namespace quavera::test

QUAVERA_TEST_MAIN(new quavera::test::WheelCursorTest)

#include "WheelCursorTest.moc"
