/*
 * Checks what the user sees when a handler throws. boxOf runs a callable through RunHandler while
 * a ModalAnswer waits for the message box, copies its contents and presses OK. The tests then
 * compare that copy, or its absence for a silent abort, and use a flag to learn whether the
 * handler got past the throw. The last test takes the other way in, with the exception leaving a
 * widget's event handler during ordinary delivery.
 */
#include "ErrorBoxTest.h"

#include "tests/support/ModalAnswer.h"
#include "platform/standin/vcl/Application.h"
#include "platform/standin/vcl/Errors.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>

#include <new>
#include <stdexcept>

namespace quavera::test {

namespace {

// A copy of the box's contents, taken while it is open, so that it can be compared after the box
// has closed.
struct BoxSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Runs `raise` as a handler and reports the box it showed, if any.
template <class Raise>
std::optional<BoxSeen> boxOf(Raise raise, bool* finished = nullptr)
{
    BoxSeen seen;
    // Set up before the handler runs, so that it is there when the box opens; a modal box left
    // unanswered would hold up the test.
    ModalAnswer answer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // A failure here returns from the lambda only: it is recorded, but the code after
        // RunHandler still runs.
        QVERIFY(box);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        // The ampersand that marks a keyboard shortcut is removed, so "&OK" compares equal to
        // "OK".
        for (QAbstractButton* button : box->buttons())
            seen.buttons << button->text().remove(QLatin1Char('&'));
        box->button(QMessageBox::Ok)->click();
    });
    RunHandler([&] {
        raise();
        if (finished)
            *finished = true;
    });
    // Lets events run for 20 ms, so a box that opens late is still noticed before the result is
    // read.
    QTest::qWait(20);
    if (!answer.seen())
        return std::nullopt;
    return seen;
}

// A widget whose key handler fails, reached through ordinary event delivery.
class FailingWidget : public QWidget {
protected:
    void keyPressEvent(QKeyEvent*) override { throw Exception("Key handler failed"); }
};

} // namespace

void ErrorBoxTest::eachErrorKindShowsItsMessageWithAFullStop_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("invalid floating point operation") << 0 << "Invalid floating point operation.";
    QTest::newRow("own error") << 1 << "Device gone.";
    // The exception's own text is "vector::at"; the full stop is added on the way to the box.
    QTest::newRow("standard library error") << 2 << "vector::at.";
    QTest::newRow("out of memory") << 3 << "Out of memory.";
}

void ErrorBoxTest::eachErrorKindShowsItsMessageWithAFullStop()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    bool finished = false;
    const auto seen = boxOf(
        [kind] {
            switch (kind) {
            case 0: throw EInvalidOp();
            case 1: throw Exception("Device gone");
            case 2: throw std::out_of_range("vector::at");
            default: throw std::bad_alloc();
            }
        },
        &finished);
    QVERIFY(seen);
    QCOMPARE(seen->title, QStringLiteral("Quavera"));
    QCOMPARE(seen->text, text);
    QCOMPARE(seen->icon, QMessageBox::Critical);
    QCOMPARE(seen->buttons, QStringList{QStringLiteral("OK")});
    QVERIFY2(!finished, "the rest of the handler must be skipped");
}

void ErrorBoxTest::silentAbortShowsNothing()
{
    bool finished = false;
    QVERIFY(!boxOf([] { throw EAbort(); }, &finished));
    QVERIFY(!finished);
    // A handler that ends normally must show no box either.
    QVERIFY(!boxOf([] {}));
}

void ErrorBoxTest::errorInAnEventHandlerIsCaughtByTheApplication()
{
    FailingWidget widget;
    bool delivered = false;
    ModalAnswer answer([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Key handler failed."));
        box->button(QMessageBox::Ok)->click();
    });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    delivered = QCoreApplication::sendEvent(&widget, &press);
    QVERIFY(answer.seen());
    // sendEvent has to return true rather than let the exception through to this function.
    QVERIFY(delivered);
    // The program goes on: the next event is delivered as usual.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&widget, &release);
}

} // namespace quavera::test
