#include "platform/standin/vcl/Accessibility.h"

#include "platform/standin/vcl/Application.h"
#include "platform/standin/vcl/Form.h"
#include "platform/standin/vcl/PaintBox.h"
#include "platform/standin/vcl/SpinEdit.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace quavera {

namespace {

// The spin edit as a spin button: its value is what Value() reads, within the bounds, one
// whole number a step; its children, as Qt finds them, are the edit and the two arrows.
// Setting the value and the increase and decrease actions act as the user's typing and
// arrow clicks would, Change included.
class AccessibleSpinEdit : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleSpinEdit(TSpinEdit* spin) : QAccessibleWidget(spin, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return spin()->Text();
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return spin()->Value(); }
    void setCurrentValue(const QVariant& value) override
    {
        RunHandler([&] { spin()->SetValue(value.toInt()); });
    }
    QVariant maximumValue() const override { return spin()->MaxValue(); }
    QVariant minimumValue() const override { return spin()->MinValue(); }
    QVariant minimumStepSize() const override { return 1; }

    QStringList actionNames() const override
    {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == increaseAction())
            RunHandler([this] { spin()->UpClick(); });
        else if (action == decreaseAction())
            RunHandler([this] { spin()->DownClick(); });
        else
            QAccessibleWidget::doAction(action);
    }

private:
    TSpinEdit* spin() const { return static_cast<TSpinEdit*>(widget()); }
};

// The plot surface as a chart whose description the surface's owner writes.
class AccessiblePaintBox : public QAccessibleWidget {
public:
    explicit AccessiblePaintBox(TPaintBox* box) : QAccessibleWidget(box, QAccessible::Chart) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Description)
            return static_cast<TPaintBox*>(widget())->Description();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* accessibleInterfaceOf(const QString& className, QObject* object)
{
    if (className == QLatin1String("quavera::TSpinEdit"))
        return new AccessibleSpinEdit(static_cast<TSpinEdit*>(object));
    if (className == QLatin1String("quavera::TPaintBox"))
        return new AccessiblePaintBox(static_cast<TPaintBox*>(object));
    // A main window stays Qt's own frame.
    if (className == QLatin1String("quavera::TForm")) {
        auto* form = static_cast<TForm*>(object);
        if (form->windowType() == Qt::Dialog)
            return new QAccessibleWidget(form, QAccessible::Dialog);
    }
    return nullptr;
}

} // namespace

void InstallAccessibleInterfaces()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleInterfaceOf);
        return true;
    }();
    (void)installed;
}

} // namespace quavera
