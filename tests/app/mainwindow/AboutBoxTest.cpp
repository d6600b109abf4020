/*
 * Checks the About box as its user meets it: its texts and size, the ways to close it, and what it
 * keeps from one showing to the next. ShowModal() holds the test until the box closes, so each
 * such test first sets up a ModalAnswer, whose callback acts on the open box. What the callback
 * saw is left in local variables and checked after ShowModal() returns, with seen() showing that
 * it ran at all.
 */
#include "AboutBoxTest.h"

#include "tests/support/ModalAnswer.h"
#include "app/mainwindow/Unit2.h"
#include "tests/support/TestMain.h"

#include <QAccessible>
#include <QTest>
#include <QTextBlock>

namespace quavera::test {

void AboutBoxTest::showsNameVersionAndThanks()
{
    TForm2 about;
    QCOMPARE(about.windowTitle(), QStringLiteral("About Quavera"));
    QCOMPARE(about.centralWidget()->size(), QSize(315, 200));
    QCOMPARE(about.Label1->text(), QStringLiteral("Quavera V1.2"));
    QCOMPARE(about.Label1->x(), 80);
    QVERIFY(about.Label1->font().bold());
    QCOMPARE(about.Label1->font().pixelSize(), 19);
    const QStringList lines = about.Memo1->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines, (QStringList{QStringLiteral("Thank you for choosing Quavera."), QString(),
                                 QStringLiteral("Be sure to visit https://quavera.org/"),
                                 QStringLiteral("for updates and information.")}));
    QCOMPARE(about.Memo1->document()->defaultTextOption().alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    QCOMPARE(about.Button1->text(), QStringLiteral("OK"));
    QVERIFY(!about.isVisible());
    QVERIFY(!(about.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(about.windowFlags() & Qt::WindowMinimizeButtonHint));
}

void AboutBoxTest::closesByEnterSpaceOkAndTheCloseButton_data()
{
    QTest::addColumn<int>("way");
    // The numbers are the cases of the switch in the test; 3 is its default.
    QTest::newRow("Enter") << 0;
    QTest::newRow("Space") << 1;
    QTest::newRow("OK clicked") << 2;
    QTest::newRow("close button") << 3;
}

void AboutBoxTest::closesByEnterSpaceOkAndTheCloseButton()
{
    QFETCH(int, way);
    TForm2 about;
    // A failed check inside the callback returns from the callback only, so the flag is checked
    // again after the box has closed.
    bool focusedOnOk = false;
    ModalAnswer answer([&](QWidget* modal) {
        QCOMPARE(modal, &about);
        // Focus arrives with the window's activation, through events, so the check is retried for
        // a while.
        QTRY_VERIFY(about.Button1->hasFocus());
        focusedOnOk = true;
        switch (way) {
        case 0: QTest::keyClick(about.Button1, Qt::Key_Return); break;
        case 1: QTest::keyClick(about.Button1, Qt::Key_Space); break;
        case 2: QTest::mouseClick(about.Button1, Qt::LeftButton); break;
        default: about.windowHandle()->close(); break;
        }
    });
    about.ShowModal();
    QVERIFY(answer.seen());
    QVERIFY(focusedOnOk);
    QVERIFY(!about.isVisible());
}

void AboutBoxTest::escapeDoesNothing()
{
    TForm2 about;
    bool stillShown = false;
    ModalAnswer answer([&](QWidget*) {
        QTest::keyClick(about.Button1, Qt::Key_Escape);
        // Lets events run for 30 ms, so that a close set off by Escape would have taken effect
        // before the box is looked at.
        QTest::qWait(30);
        stillShown = about.isVisible();
        about.Button1->click();
    });
    about.ShowModal();
    QVERIFY(answer.seen());
    QVERIFY(stillShown);
}

void AboutBoxTest::memoTextIsKeptBetweenShowings()
{
    TForm2 about;
    {
        // This answer ends with the block, before the one for the second showing is made.
        ModalAnswer answer([&](QWidget*) {
            about.Memo1->setFocus();
            QTest::keyClicks(about.Memo1, QStringLiteral("noted"));
            about.Button1->click();
        });
        about.ShowModal();
        QVERIFY(answer.seen());
    }
    QString shown;
    bool focusedOnOk = false;
    ModalAnswer again([&](QWidget*) {
        shown = about.Memo1->toPlainText();
        // The first showing ended with the focus in the memo; the next one must start on OK again.
        QTRY_VERIFY(about.Button1->hasFocus());
        focusedOnOk = true;
        about.Button1->click();
    });
    about.ShowModal();
    QVERIFY(again.seen());
    QVERIFY(shown.contains(QStringLiteral("noted")));
    QVERIFY(focusedOnOk);
}

void AboutBoxTest::isADialogToAssistiveTools()
{
    TForm2 about;
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(&about);
    QVERIFY(box);
    QCOMPARE(box->role(), QAccessible::Dialog);
    QCOMPARE(box->text(QAccessible::Name), QStringLiteral("About Quavera"));
}

} // namespace quavera::test

QUAVERA_TEST_MAIN(new quavera::test::AboutBoxTest)
