// The main window as it opens: its state, layout, faces, tab order and the About box.
#include "tests/app/WindowFixture.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestMain.h"

#include <QScreen>
#include <QWindow>

namespace quavera::test {

// Checks the freshly opened main window by comparing what its widgets report with fixed expected
// values, then drives it with real key events and menu triggers. Each test function builds its own
// WindowFixture, so no control state, focus or run carries over from one to the next. Selections
// and runs go through the fixture, and the results are read back from the public widgets of the
// form and from its analysis state. The About test is the exception in flow: its checks run inside
// a callback while the menu action is still blocked in the modal box.
class WindowStartUpTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void startUpState();
    void layoutFollowsTheFormDescription();
    void tabOrderVisitsTheSelectedButtonOfEachGroup();
    void aboutOpensTheAboutBoxModally();
};

// Qt Test calls this before every test function. A modal box left open by a failed one would keep
// keyboard input from the next window.
void WindowStartUpTest::init()
{
    closeLeftOverModals();
}

void WindowStartUpTest::startUpState()
{
    WindowFixture f;
    TForm1& w = *f.form;
    QCOMPARE(w.windowTitle(), QStringLiteral("Quavera"));
    // Measured on the central widget, so the menu bar and the window frame do not count.
    QCOMPARE(w.centralWidget()->size(), QSize(330, 418));
    // Equal minimum and maximum sizes are what make the window impossible to resize.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    const QPoint screenCentre = w.screen()->availableGeometry().center();
    // The frame's centre may be up to 8 pixels off, horizontal and vertical distance added
    // together; the message prints the frame and the screen centre on failure.
    QVERIFY2((w.frameGeometry().center() - screenCentre).manhattanLength() <= 8, qPrintable(QStringLiteral("%1,%2 %3x%4 vs %5,%6").arg(w.frameGeometry().x()).arg(w.frameGeometry().y()).arg(w.frameGeometry().width()).arg(w.frameGeometry().height()).arg(screenCentre.x()).arg(screenCentre.y())));
    QVERIFY(w.BTOpen->hasFocus());
    QVERIFY(w.BTOpen->isEnabled());
    QVERIFY(!w.BTClose->isEnabled());
    QCOMPARE(w.Label5->text(), QStringLiteral("mS"));
    QCOMPARE(w.Label7->text(), QStringLiteral("mS"));
    QCOMPARE(w.Label8->text(), QStringLiteral("93"));
    QCOMPARE(w.Edit1->text(), QString());
    QCOMPARE(w.SpinEdit1->Text(), QStringLiteral("0"));
    QVERIFY(w.RadioButton1->isChecked() && w.RadioButton4->isChecked() && w.RadioButton9->isChecked());
    QVERIFY(w.Image1->isVisible());
    QCOMPARE(w.Label9->text(), QStringLiteral("V1.2"));
    QCOMPARE(f.analysis().RunMode, std::string("none"));
    QCOMPARE(f.analysis().SampleStep, 1);
    // Half of the 22050 checked on WaveIn below, and the figure Label8 shows once RadioButton2 is
    // selected.
    QCOMPARE(f.analysis().NyquistHz, 11025);
    QCOMPARE(f.analysis().SpanMs, 93);
    QCOMPARE(f.analysis().CursorPos, 0);
    QCOMPARE(f.analysis().LastSize, 0);
    QCOMPARE(int(f.analysis().Busy), 0);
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

void WindowStartUpTest::layoutFollowsTheFormDescription()
{
    WindowFixture f;
    struct Place {
        const char* name;
        // Relative to the parent widget, which is why controls in different group boxes can share
        // coordinates such as 24, 16.
        QRect bounds;
    };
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
        // Leaves the test on a missing name, before the null pointer is used, and reports which
        // name it was.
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
    // QRect::right() is left + width - 1, so the plot's last column is 24 + 256 - 1 = 279.
    QCOMPARE(f.form->Label8->geometry().right(), 279);
    // Going from two characters to five must move the label's left edge, not its right one.
    f.select(f.form->RadioButton2);
    QCOMPARE(f.form->Label8->text(), QStringLiteral("11025"));
    QCOMPARE(f.form->Label8->geometry().right(), 279);
    // The right edge alone would also match a label too narrow for its text, so the width is
    // checked against the text's advance.
    QVERIFY(f.form->Label8->width() >= f.form->Label8->fontMetrics().horizontalAdvance(QStringLiteral("11025")));
    // Faces and colours.
    QCOMPARE(f.form->font().family(), QStringLiteral("Liberation Sans"));
    // pixelSize() gives -1 for a font set in points, so this also shows the size is fixed in
    // pixels.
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
    // Qt keeps child widgets in stacking order in children(), the later ones drawn on top.
    QVERIFY(stack.indexOf(f.form->wave) > stack.indexOf(f.form->Image1));
    QVERIFY(stack.indexOf(f.form->wave) > stack.indexOf(f.form->Label9));
}

void WindowStartUpTest::tabOrderVisitsTheSelectedButtonOfEachGroup()
{
    WindowFixture f;
    TForm1& w = *f.form;
    // BTClose is absent because it starts disabled, and each radio group appears only through its
    // checked button. The spin box takes focus in its inner editor. The second BTOpen proves that
    // the order wraps around.
    const QList<QWidget*> expected = {w.BTOpen, w.SpinEdit1->Editor(), w.Edit1, w.RadioButton1,
                                      w.RadioButton4, w.RadioButton9, w.BTOpen};
    // Seeded with the widget that has focus at opening, so the loop starts at 1 and presses Tab
    // six times for seven entries.
    QList<QWidget*> visited = {QApplication::focusWidget()};
    for (int i = 1; i < expected.size(); ++i) {
        // Sent to the window rather than to a widget, so the key reaches whatever has focus at
        // that moment.
        QTest::keyClick(w.windowHandle(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    QCOMPARE(visited, expected);
    // The arrow keys move through a group in its tab order and select as they go.
    w.RadioButton4->setFocus();
    QTest::keyClick(w.windowHandle(), Qt::Key_Down);
    QVERIFY(w.RadioButton6->isChecked() && w.RadioButton6->hasFocus());
    QCOMPARE(w.Label8->text(), QStringLiteral("46"));
    // RadioButton7 sits in the other column and one row higher, so Right follows the tab order
    // here, not the geometry.
    QTest::keyClick(w.windowHandle(), Qt::Key_Right);
    QVERIFY(w.RadioButton7->isChecked());
    QCOMPARE(w.Label8->text(), QStringLiteral("256"));
    // Two steps back retrace the path from RadioButton7 through RadioButton6 to RadioButton4.
    QTest::keyClick(w.windowHandle(), Qt::Key_Up);
    QTest::keyClick(w.windowHandle(), Qt::Key_Up);
    QVERIFY(w.RadioButton4->isChecked());
    QCOMPARE(w.Label8->text(), QStringLiteral("93"));
    // A disabled control is skipped: after "Start" the tab goes from "Stop" to the readout.
    f.start();
    // A disabled widget cannot take focus, so the run has to be started before this call.
    w.BTClose->setFocus();
    QTest::keyClick(w.windowHandle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w.SpinEdit1->Editor());
    f.stop();
}

void WindowStartUpTest::aboutOpensTheAboutBoxModally()
{
    WindowFixture f;
    bool modal = false;
    bool okFocused = false;
    // Installed before the trigger, because trigger() does not return until the box has closed.
    // The flags carry the findings out of the callback.
    ModalAnswer answer([&](QWidget* shown) {
        modal = shown == f.about.get() && f.about->isModal();
        const QPoint centre = f.about->screen()->availableGeometry().center();
        // A failing check in here leaves only the lambda, not the test function; okFocused then
        // stays false and the check after the trigger fails too.
        QVERIFY((f.about->frameGeometry().center() - centre).manhattanLength() <= 8);
        // Focus arrives with window activation, which is asynchronous, so this keeps the event
        // loop turning until the button has it.
        QTRY_VERIFY(f.about->Button1->hasFocus());
        okFocused = true;
        // Return on the focused button closes the box, which lets the blocked trigger() return.
        QTest::keyClick(f.about->Button1, Qt::Key_Return);
    });
    f.form->About1->trigger();
    QVERIFY(answer.seen());
    QVERIFY(modal);
    QVERIFY(okFocused);
    QVERIFY(!f.about->isVisible());
    // Closing the box must leave the main window open.
    QVERIFY(f.form->isVisible());
}

} // namespace quavera::test

QUAVERA_TEST_MAIN(new quavera::test::WindowStartUpTest)

#include "WindowStartUpTest.moc"
