/*
 * Reads and drives the controls as an assistive tool would, through the interface Qt returns for
 * each object, and compares the answers with the controls' own state. The spin edit is covered in
 * both directions: text typed into its editor must show in the accessible value, and values or
 * actions sent through the interface must change the control. The paint box takes its description
 * from a callback, and a form takes its role from its window flags.
 */
#include "AccessibilityTest.h"

#include "platform/standin/vcl/Form.h"
#include "platform/standin/vcl/PaintBox.h"
#include "platform/standin/vcl/SpinEdit.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

namespace quavera::test {

namespace {

QAccessibleInterface* accessibleOf(QObject* object)
{
    // Qt keeps the interface in its own cache, so callers must not delete it. A missing one ends
    // the whole run through qFatal, because QVERIFY returns no value and can't be used in a
    // function that must return one.
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(object);
    if (!interface)
        qFatal("no accessible interface");
    return interface;
}

} // namespace

void AccessibilityTest::spinEditIsASpinButtonWithItsValueBoundsAndArrows()
{
    TSpinEdit spin;
    spin.SetBounds(0, 256);
    spin.setAccessibleName(QStringLiteral("Cursor column"));
    QAccessibleInterface* button = accessibleOf(&spin);
    QCOMPARE(button->role(), QAccessible::SpinBox);
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Cursor column"));
    QAccessibleValueInterface* value = button->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toInt(), 0);
    QCOMPARE(value->minimumValue().toInt(), 0);
    QCOMPARE(value->maximumValue().toInt(), 256);
    QCOMPARE(value->minimumStepSize().toInt(), 1);

    // The value is what the spin edit reads: a typed number out of the bounds as typed,
    // anything else as the lower bound.
    const struct { const char* text; int value; } readings[] = {{"17", 17}, {"-5", -5}, {"300", 300}, {"x", 0}};
    // Number and text are checked apart, since they can differ: "x" reads as the number 0 while
    // the text stays "x". The bounds don't clamp here, so 300 reads as 300 although the maximum is
    // 256.
    for (const auto& reading : readings) {
        spin.Editor()->setText(QString::fromLatin1(reading.text));
        QCOMPARE(value->currentValue().toInt(), reading.value);
        QCOMPARE(button->text(QAccessible::Value), QString::fromLatin1(reading.text));
    }

    QCOMPARE(button->childCount(), 3);
    const struct { QAccessible::Role role; const char* name; } children[] = {
        {QAccessible::EditableText, ""}, {QAccessible::Button, "Increase"}, {QAccessible::Button, "Decrease"}};
    // The order of the children is part of the check: the editor first, then the up arrow, then
    // the down arrow. The next test relies on it when it presses child 2.
    for (int index = 0; index < 3; ++index) {
        QCOMPARE(button->child(index)->role(), children[index].role);
        QCOMPARE(button->child(index)->text(QAccessible::Name), QString::fromLatin1(children[index].name));
    }
}

void AccessibilityTest::spinButtonValueAndActionsActAsTheUserWould()
{
    TSpinEdit spin;
    spin.SetBounds(0, 256);
    QSignalSpy changes(&spin, &TSpinEdit::Change);
    QAccessibleInterface* button = accessibleOf(&spin);

    // A value set is brought into the bounds, as SetValue does.
    const struct { int set, value; } settings[] = {{65, 65}, {300, 256}, {-3, 0}};
    // The order matters: the last setting leaves the value at 0, the lower bound, where the
    // actions below begin. Each setting alters the text, which makes three changes.
    for (const auto& setting : settings) {
        button->valueInterface()->setCurrentValue(setting.set);
        QCOMPARE(spin.Value(), setting.value);
    }
    QCOMPARE(changes.count(), 3);

    QAccessibleActionInterface* actions = button->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::increaseAction()));
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::decreaseAction()));
    actions->doAction(QAccessibleActionInterface::decreaseAction());   // at the lower bound
    QCOMPARE(spin.Value(), 0);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    actions->doAction(QAccessibleActionInterface::increaseAction());
    QCOMPARE(spin.Value(), 2);
    // The arrow's own press is its click.
    button->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(spin.Value(), 1);
    // Three settings, two increases and one arrow press make six. The decrease at the lower bound
    // altered nothing and so fired nothing.
    QCOMPARE(changes.count(), 6);
}

void AccessibilityTest::paintBoxIsAChartDescribedByItsOwner()
{
    TPaintBox box;
    box.setAccessibleName(QStringLiteral("Spectrum plot"));
    QAccessibleInterface* chart = accessibleOf(&box);
    QCOMPARE(chart->role(), QAccessible::Chart);
    QCOMPARE(chart->text(QAccessible::Name), QStringLiteral("Spectrum plot"));
    QCOMPARE(chart->text(QAccessible::Description), QString());

    // Asked each time it is read.
    int asked = 0;
    box.SetDescriber([&] { return QStringLiteral("reading %1").arg(++asked); });
    // Setting the describer may already have asked it, so the count is taken here and the readings
    // are compared relative to it.
    const int before = asked;
    QCOMPARE(chart->text(QAccessible::Description), QStringLiteral("reading %1").arg(before + 1));
    QCOMPARE(chart->text(QAccessible::Description), QStringLiteral("reading %1").arg(before + 2));

    // A describer that fails gives no words, and nothing escapes to the tool.
    box.SetDescriber([]() -> QString { throw std::runtime_error("no words"); });
    // Reading the description must return normally with an empty string; an exception passing
    // through this call would fail the test.
    QCOMPARE(chart->text(QAccessible::Description), QString());
}

void AccessibilityTest::dialogFormsAreDialogsAndOtherFormsFrames()
{
    TForm main;
    main.setWindowFlags(Qt::Window | Qt::WindowTitleHint);
    QCOMPARE(accessibleOf(&main)->role(), QAccessible::Window);

    TForm box;
    box.setWindowTitle(QStringLiteral("About"));
    box.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QAccessibleInterface* dialog = accessibleOf(&box);
    // The role follows the window type in the flags: Qt::Dialog here, against Qt::Window for the
    // form above. The name comes from the window title, as no accessible name is set.
    QCOMPARE(dialog->role(), QAccessible::Dialog);
    QCOMPARE(dialog->text(QAccessible::Name), QStringLiteral("About"));
}

} // namespace quavera::test
