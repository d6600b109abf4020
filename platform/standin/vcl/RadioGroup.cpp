/*
 * Moves focus and selection through a group of option buttons by an event filter. An arrow key
 * checks another button, whose toggled signal leads back to refreshTabStops(), so the focus
 * policies follow the selection.
 */
#include "platform/standin/vcl/RadioGroup.h"

#include <QKeyEvent>
#include <QRadioButton>

namespace quavera {

// The base is initialised before buttons_, so tabOrder is still whole when its first button is
// read; an empty list gives no parent.
TRadioGroupKeys::TRadioGroupKeys(QList<QRadioButton*> tabOrder)
    : QObject(tabOrder.isEmpty() ? nullptr : tabOrder.front()->parent()), buttons_(std::move(tabOrder))
{
    for (QRadioButton* button : buttons_) {
        button->installEventFilter(this);
        connect(button, &QRadioButton::toggled, this, [this] { refreshTabStops(); });
    }
    refreshTabStops();
}

void TRadioGroupKeys::refreshTabStops()
{
    bool anyChecked = false;
    for (QRadioButton* button : buttons_)
        anyChecked = anyChecked || button->isChecked();
    for (QRadioButton* button : buttons_) {
        // With nothing checked the first button is the stop, so Tab can still reach the group.
        const bool stop = anyChecked ? button->isChecked() : button == buttons_.front();
        button->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

bool TRadioGroupKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    int step = 0;
    if (key == Qt::Key_Up || key == Qt::Key_Left)
        step = -1;
    else if (key == Qt::Key_Down || key == Qt::Key_Right)
        step = 1;
    const auto at = buttons_.indexOf(static_cast<QRadioButton*>(watched));
    if (step == 0 || at < 0)
        return QObject::eventFilter(watched, event);
    const auto count = buttons_.size();
    for (qsizetype i = 1; i < count; ++i) {
        // Adding count keeps the index from going negative: from button 0 of 3, step -1 gives (-1
        // + 3) % 3 = 2.
        QRadioButton* next = buttons_[((at + step * i) % count + count) % count];
        if (next->isEnabled() && next->isVisibleTo(next->window())) {
            next->setFocus(Qt::TabFocusReason);
            next->setChecked(true);
            break;
        }
    }
    return true;
}

} // namespace quavera
