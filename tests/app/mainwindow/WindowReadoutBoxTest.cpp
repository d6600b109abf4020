// The error box that the readout raises lets go when it is closed from the keyboard. The
// key that closes it goes down in the box and comes up in Edit1, once the focus is back
// there; that release must not raise the box again, while each new key typed into Edit1
// with the text still out of range raises it again. Keys go where the window system sends
// them: to the widget that has the focus at that moment.
#include "tests/app/WindowFixture.h"
#include "tests/support/TestMain.h"

#include <QMessageBox>
#include <QTimer>

#include <tuple>

namespace quavera::test {

class WindowReadoutBoxTest : public QObject {
    Q_OBJECT
private slots:
    void init() { closeLeftOverModals(); }
    void aKeyThatClosesTheBoxDoesNotRaiseItAgain_data();
    void aKeyThatClosesTheBoxDoesNotRaiseItAgain();
    void theTabThatMovedTheFocusInCountsAsPressedThere_data();
    void theTabThatMovedTheFocusInCountsAsPressedThere();
};

namespace {

QWidget* focused()
{
    return QApplication::focusWidget();
}
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyPress(focused(), key, modifiers);
}
void release(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyRelease(focused(), key, modifiers);
}

// The box gone, the window system makes the main window active again (the offscreen
// platform leaves that to the test); Qt gives the focus back to Edit1.
void backTo(TForm1& w)
{
    QTRY_VERIFY(!QApplication::activeModalWidget());
    if (!QApplication::activeWindow())
        w.activateWindow();
    QTRY_VERIFY(w.Edit1->hasFocus());
}

// Counts the error boxes that come up and closes each by pressing `key` in it (its release
// is left to the test, as a person's finger comes up later).
class BoxCloser {
public:
    explicit BoxCloser(Qt::Key key)
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, key] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                current_ = nullptr; // the next box may well be made at the same address
                return;
            }
            if (box == current_)
                return;
            // The window system gives the focus to the box as it comes up.
            if (QApplication::activeWindow() != box) {
                box->activateWindow();
                return;
            }
            current_ = box;
            ++boxes_;
            texts_ << box->text();
            QTest::keyPress(focused(), key);
        });
        timer_.start();
    }
    int boxes() const { return boxes_; }
    QStringList texts() const { return texts_; }

private:
    QTimer timer_;
    QMessageBox* current_ = nullptr;
    int boxes_ = 0;
    QStringList texts_;
};

} // namespace

void WindowReadoutBoxTest::aKeyThatClosesTheBoxDoesNotRaiseItAgain_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void WindowReadoutBoxTest::aKeyThatClosesTheBoxDoesNotRaiseItAgain()
{
    QFETCH(int, key);
    const auto closing = Qt::Key(key);
    WindowFixture f;
    TForm1& w = *f.form;
    f.run(sine(2048, 64)); // a Time run at "22050 Hz": 93 ms across the plot
    w.Edit1->setFocus();
    QTRY_VERIFY(w.Edit1->hasFocus());
    w.Edit1->setText(QStringLiteral("90000000")); // fits: 247 million columns
    w.Edit1->end(false);
    const BoxCloser closer(closing);

    // "0" makes 900000000, beyond 32 bits once scaled: its release raises the box.
    press(Qt::Key_0);
    release(Qt::Key_0);
    QTRY_COMPARE(closer.boxes(), 1);
    backTo(w);
    QCOMPARE(w.Edit1->text(), QStringLiteral("900000000"));

    // The closing key comes up in Edit1: no second box.
    release(closing);
    QTest::qWait(50);
    QCOMPARE(closer.boxes(), 1);
    QVERIFY(!QApplication::activeModalWidget());

    // Each new key, the text still out of range, raises the box again, and it lets go again:
    // Home (the text unchanged), then "1" in front (1900000000, still a 32-bit number).
    for (const auto& [key, boxes, text] : {std::tuple{Qt::Key_Home, 2, "900000000"},
                                           std::tuple{Qt::Key_1, 3, "1900000000"}}) {
        press(key);
        release(key);
        QTRY_COMPARE(closer.boxes(), boxes);
        backTo(w);
        release(closing);
        QTest::qWait(50);
        QCOMPARE(closer.boxes(), boxes);
        QCOMPARE(w.Edit1->text(), QString::fromLatin1(text));
    }
    QCOMPARE(closer.texts(), QStringList(3, QStringLiteral("Invalid floating point operation.")));

    // Back in range, the typed position moves the cursor as before.
    w.Edit1->setText(QStringLiteral("4"));
    press(Qt::Key_6);
    release(Qt::Key_6);
    QCOMPARE(f.analysis().CursorPos, 127); // 46 x 256 / 93
    QCOMPARE(closer.boxes(), 3);
}

// A Tab whose press moved the focus into Edit1 is released there and reads the readout back
// (46 at 93 ms puts the cursor at 127), also backwards with Shift, whichever key comes up
// first.
void WindowReadoutBoxTest::theTabThatMovedTheFocusInCountsAsPressedThere_data()
{
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<bool>("shiftUpFirst");
    QTest::newRow("Tab from the spin edit") << false << false;
    QTest::newRow("Shift+Tab from Time, Tab up first") << true << false;
    QTest::newRow("Shift+Tab from Time, Shift up first") << true << true;
}

void WindowReadoutBoxTest::theTabThatMovedTheFocusInCountsAsPressedThere()
{
    QFETCH(bool, backwards);
    QFETCH(bool, shiftUpFirst);
    WindowFixture f;
    TForm1& w = *f.form;
    f.run(sine(2048, 64));
    w.SpinEdit1->SetValue(128);
    QCOMPARE(w.Edit1->text(), QStringLiteral("46"));
    QCOMPARE(f.analysis().CursorPos, 128);
    QWidget* from = backwards ? static_cast<QWidget*>(w.RadioButton1) : w.SpinEdit1->Editor();
    from->setFocus();
    QTRY_VERIFY(from->hasFocus());
    if (!backwards) {
        press(Qt::Key_Tab);
        QVERIFY(w.Edit1->hasFocus());
        release(Qt::Key_Tab);
    } else {
        press(Qt::Key_Shift, Qt::ShiftModifier);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(w.Edit1->hasFocus());
        if (shiftUpFirst) {
            release(Qt::Key_Shift);
            release(Qt::Key_Tab);
        } else {
            release(Qt::Key_Backtab, Qt::ShiftModifier);
            release(Qt::Key_Shift);
        }
    }
    QCOMPARE(f.analysis().CursorPos, 127);
}

} // namespace quavera::test

QUAVERA_TEST_MAIN(new quavera::test::WindowReadoutBoxTest)

#include "WindowReadoutBoxTest.moc"
