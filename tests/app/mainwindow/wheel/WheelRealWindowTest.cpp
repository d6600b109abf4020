// The mouse wheel on a real X display: the main window on a private X server (the test runs
// under tests/support/private-x.sh), and wheel clicks from xdotool (buttons 4 and 5), which
// reach Qt as the desktop's wheel events.

#include "app/mainwindow/Unit1.h"
#include "platform/standin/mousewheel/MouseWheelSupport.h"
#include "tests/support/SimulatedWaveInDriver.h"
#include "tests/support/TestMain.h"

#include <QProcess>
#include <QTest>

namespace quavera::test {

class WheelRealWindowTest : public QObject {
    Q_OBJECT
private slots:
    void wheelClicksMoveTheCursorOneColumnEach();

private:
    // xdotool's wheel: button 4 turns away from the user, 5 towards.
    static void click(QWidget* over, int button, int times)
    {
        const QPoint at = over->mapTo(over->window(), QPoint(10, 10));
        const int status = QProcess::execute(
            QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--window"),
             QString::number(over->window()->winId()), QString::number(at.x()),
             QString::number(at.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
             QString::number(times), QString::number(button)});
        QCOMPARE(status, 0);
    }
};

void WheelRealWindowTest::wheelClicksMoveTheCursorOneColumnEach()
{
    MouseWheelSupport support;
    SimulatedWaveInDriver driver;
    TForm1 form(driver);
    support.Watch(&form, form.Handle());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    form.RadioButton2->click();
    form.BTOpen->click();
    QCoreApplication::sendPostedEvents();
    driver.feedSine(1000, 0.5, 512);
    QCoreApplication::sendPostedEvents();
    form.BTClose->click();

    click(form.wave, 4, 3);
    QTRY_COMPARE(form.analysis.CursorPos, 3);
    QCOMPARE(form.Edit1->text(), QStringLiteral("129"));
    click(form.SpinEdit1->Editor(), 5, 1);
    QTRY_COMPARE(form.analysis.CursorPos, 2);
    click(form.wave, 5, 4);
    QTRY_COMPARE(form.analysis.CursorPos, 0);
    QTest::qWait(100);
    QCOMPARE(form.analysis.CursorPos, 0);
    QCOMPARE(form.SpinEdit1->Value(), 0);
}

} // namespace quavera::test

QUAVERA_TEST_MAIN(new quavera::test::WheelRealWindowTest)

#include "WheelRealWindowTest.moc"
