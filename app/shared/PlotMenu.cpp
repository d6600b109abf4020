#include "app/shared/PlotMenu.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace quavera {

PlotMenu::PlotMenu(QWidget& window, const QList<QWidget*>& plotParts) : menu_(new QMenu(&window))
{
    menu_->setObjectName(QStringLiteral("PlotMenu"));
    measuringWindow_ = menu_->addAction(QStringLiteral("Measuring Window"));
    measuringWindow_->setObjectName(QStringLiteral("MeasuringWindowAction"));
    for (QWidget* part : plotParts)
        part->installEventFilter(this);
}

PlotMenu::~PlotMenu()
{
    delete menu_;
}

bool PlotMenu::eventFilter(QObject* watched, QEvent* event)
{
    // Only a right-click reaches the plot as a context-menu request: the plot never takes
    // the keyboard focus.
    if (event->type() == QEvent::ContextMenu) {
        menu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quavera
