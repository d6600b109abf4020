/*
 * Exercises the spin edit through its text, its arrows, the keyboard and its focus, counting
 * Change signals to see which actions really altered the text. Reading and writing follow
 * different rules: Value takes a typed number as it stands, while SetValue, stepping and leaving
 * the field bring it within the bounds. Tests that need real focus or key presses use Fixture,
 * which shows an active window; the others work on a bare control. The _data functions supply the
 * rows for the tests of the same name.
 */
#include "SpinEditTest.h"

#include "platform/standin/vcl/SpinEdit.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace quavera::test {

namespace {

// A spin edit 0..256 beside a second field that can take the focus from it.
struct Fixture {
    // The window owns both fields as their parent, so the plain pointers need no deletion.
    QWidget window;
    TSpinEdit* spin = new TSpinEdit(&window);
    QLineEdit* other = new QLineEdit(&window);

    Fixture()
    {
        spin->setGeometry(0, 0, 60, 22);
        other->setGeometry(0, 30, 60, 22);
        spin->SetBounds(0, 256);
        window.show();
        window.activateWindow();
        // Focus can only be given in an active window. If activation fails, this returns from the
        // constructor alone, and the test body still runs.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        spin->setFocus();
    }
};

} // namespace

void SpinEditTest::readsTextAsAWholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("digits") << "128" << 128;
    QTest::newRow("above the bounds reads as typed") << "300" << 300;
    QTest::newRow("below the bounds reads as typed") << "-3" << -3;
    QTest::newRow("leading spaces") << "  7" << 7;
    QTest::newRow("trailing space is no number") << "7 " << 0;
    // The dollar sign marks base 16: 1 times 16 plus 15 is 31.
    QTest::newRow("hexadecimal") << "$1F" << 31;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
}

void SpinEditTest::readsTextAsAWholeNumber()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    TSpinEdit spin;
    spin.SetBounds(0, 256);
    spin.Editor()->setText(text);
    QCOMPARE(spin.Value(), value);
}

void SpinEditTest::settingClampsAndReplacesOnlyADifferentText_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("changes");
    QTest::newRow("within") << "0" << 42 << "42" << 1;
    QTest::newRow("above becomes the top") << "0" << 300 << "256" << 1;
    QTest::newRow("below becomes the bottom") << "5" << -5 << "0" << 1;
    // 999 is clamped to 256 first and compared afterwards. The text is already "256", so nothing
    // is replaced and no signal comes.
    QTest::newRow("same text, no change") << "256" << 999 << "256" << 0;
    // The comparison is of texts, not numbers: "+7" and "7" have the same value but differ as
    // text, so the text is replaced and Change fires.
    QTest::newRow("same value written anew") << "+7" << 7 << "7" << 1;
}

void SpinEditTest::settingClampsAndReplacesOnlyADifferentText()
{
    QFETCH(QString, before);
    QFETCH(int, value);
    QFETCH(QString, after);
    QFETCH(int, changes);
    TSpinEdit spin;
    spin.SetBounds(0, 256);
    spin.Editor()->setText(before);
    // The spy is created after the starting text is set, so that this first change isn't counted.
    QSignalSpy spy(&spin, &TSpinEdit::Change);
    spin.SetValue(value);
    QCOMPARE(spin.Text(), after);
    QCOMPARE(spy.count(), changes);
}

void SpinEditTest::everyWayOfChangingTheTextFiresTheChangeEvent()
{
    Fixture f;
    QSignalSpy spy(f.spin, &TSpinEdit::Change);
    // End puts the cursor behind the "0", so the 5 is appended. "05" reads as 5, which is why the
    // next step up gives "6".
    QTest::keyClick(f.spin->Editor(), Qt::Key_End);
    QTest::keyClick(f.spin->Editor(), Qt::Key_5);   // typing: "05"
    QCOMPARE(spy.count(), 1);
    QTest::mouseClick(f.spin->UpButton(), Qt::LeftButton);
    QCOMPARE(f.spin->Text(), QStringLiteral("6"));
    QCOMPARE(spy.count(), 2);
    QTest::keyClick(f.spin->Editor(), Qt::Key_Down);
    QCOMPARE(f.spin->Text(), QStringLiteral("5"));
    QCOMPARE(spy.count(), 3);
    f.spin->SetValue(9);
    QCOMPARE(spy.count(), 4);
}

void SpinEditTest::arrowsAndKeysStepWithinTheBounds()
{
    Fixture f;
    QSignalSpy spy(f.spin, &TSpinEdit::Change);
    QTest::mouseClick(f.spin->DownButton(), Qt::LeftButton);
    QTest::keyClick(f.spin->Editor(), Qt::Key_Down);
    QCOMPARE(f.spin->Text(), QStringLiteral("0"));
    // A step at the bound leaves the text as it was, so it must not fire Change.
    QCOMPARE(spy.count(), 0);
    f.spin->SetValue(256);
    // SetValue(256) has just fired Change; clearing the spy leaves only the key press to be
    // counted.
    spy.clear();
    QTest::keyClick(f.spin->Editor(), Qt::Key_Up);
    QCOMPARE(f.spin->Text(), QStringLiteral("256"));
    QCOMPARE(spy.count(), 0);
    // A typed number beyond the top steps to the top.
    f.spin->Editor()->setText(QStringLiteral("300"));
    // One below 300 is 299, still above the top, so the step ends at 256.
    QTest::mouseClick(f.spin->DownButton(), Qt::LeftButton);
    QCOMPARE(f.spin->Text(), QStringLiteral("256"));
    QVERIFY(f.spin->UpButton()->autoRepeat());
}

void SpinEditTest::leavingReplacesAnOutOfRangeNumberByTheNearerBound_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("changes");
    QTest::newRow("above") << "300" << "256" << 1;
    QTest::newRow("below") << "-4" << "0" << 1;
    QTest::newRow("within stays") << "12" << "12" << 0;
    // A lone minus sign reads as 0 through Value, yet leaving must not write that 0 over it.
    QTest::newRow("no number stays") << "-" << "-" << 0;
}

void SpinEditTest::leavingReplacesAnOutOfRangeNumberByTheNearerBound()
{
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QFETCH(int, changes);
    Fixture f;
    // The editor starts with "0" in it; without clearing, the typed keys would join that text.
    f.spin->Editor()->clear();
    QTest::keyClicks(f.spin->Editor(), typed);
    QCOMPARE(f.spin->Text(), typed);
    QSignalSpy spy(f.spin, &TSpinEdit::Change);
    f.other->setFocus();
    // The focus may move only once events have run, so this waits for it before the text is read.
    QTRY_VERIFY(f.other->hasFocus());
    QCOMPARE(f.spin->Text(), after);
    QCOMPARE(spy.count(), changes);
}

void SpinEditTest::anotherWindowTakingTheFocusLeavesTheTextAsTyped()
{
    Fixture f;
    f.spin->Editor()->setText(QStringLiteral("300"));
    // The event is sent straight to the editor, so the reason for losing focus can be chosen
    // without a second window. With this reason 300 stays; the same event with the Tab reason
    // below turns it into 256.
    QFocusEvent deactivated(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(f.spin->Editor(), &deactivated);
    QCOMPARE(f.spin->Text(), QStringLiteral("300"));
    QFocusEvent tabbedAway(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(f.spin->Editor(), &tabbedAway);
    QCOMPARE(f.spin->Text(), QStringLiteral("256"));
}

void SpinEditTest::typingAcceptsOnlyNumberCharacters()
{
    Fixture f;
    f.spin->Editor()->clear();
    QTest::keyClicks(f.spin->Editor(), QStringLiteral("a1 b+-.x2"));
    // The letters and the space are dropped one by one, while digits, signs and the point pass. No
    // check is made that they form a number, so "1+-.2" is accepted.
    QCOMPARE(f.spin->Text(), QStringLiteral("1+-.2"));
    // Backspace is no number character either, but the filter must let it through or typed text
    // couldn't be corrected.
    QTest::keyClick(f.spin->Editor(), Qt::Key_Backspace);
    QCOMPARE(f.spin->Text(), QStringLiteral("1+-."));
}

} // namespace quavera::test
