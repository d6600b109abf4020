#pragma once
// Keyboard rules of a group of option buttons: only the selected button is a tab stop,
// and the arrow keys move to the previous (up, left) or next (down, right) enabled button
// in the group's tab order, wrapping around, and select it.

#include <QList>
#include <QObject>

class QRadioButton;

namespace quavera {

class TRadioGroupKeys : public QObject {
    Q_OBJECT
public:
    // The buttons in tab order; the object lives as long as the first button's parent.
    explicit TRadioGroupKeys(QList<QRadioButton*> tabOrder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshTabStops();

    QList<QRadioButton*> buttons_;
};

} // namespace quavera
