#include "app/shared/PlotMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>

#include <algorithm>

namespace quavera {

PlotMenu::PlotMenu(QWidget& window, const QList<QWidget*>& plotParts)
    : plotParts_(plotParts), menu_(new QMenu(&window))
{
    menu_->setObjectName(QStringLiteral("PlotMenu"));
    measuringWindow_ = menu_->addAction(tr("Measuring Window"));
    measuringWindow_->setObjectName(QStringLiteral("MeasuringWindowAction"));
    // Shortcuts of the window, so that they reach it from any of its controls; they take
    // the keys before the focused control does.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto* shortcut = new QShortcut(keys, &window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { popUpOverPlot(); });
        shortcuts_.append(shortcut);
    }
    // A right-click reaches a plot part as a context-menu request. The X and Wayland
    // platforms also turn the Menu key into one, to the focused control (the readout would
    // open its edit menu over this one): inside the window, that opens this menu instead.
    window_ = &window;
    qApp->installEventFilter(this);
}

PlotMenu::~PlotMenu()
{
    for (const QPointer<QObject>& shortcut : std::as_const(shortcuts_))
        delete shortcut;
    delete menu_;
}

void PlotMenu::popUpOverPlot()
{
    if (menu_->isVisible())
        return;
    const auto shown = std::ranges::find_if(plotParts_, [](const QWidget* part) { return part->isVisible(); });
    if (shown == plotParts_.end())
        return;
    // Its first item taken, so that Return chooses it, as a menu the keyboard opens does.
    menu_->popup((*shown)->mapToGlobal((*shown)->rect().center()));
    if (!menu_->actions().isEmpty())
        menu_->setActiveAction(menu_->actions().constFirst());
}

bool PlotMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ContextMenu || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    const auto* request = static_cast<QContextMenuEvent*>(event);
    auto* widget = static_cast<QWidget*>(watched);
    if (request->reason() == QContextMenuEvent::Keyboard && window_ && widget->window() == window_) {
        popUpOverPlot();
        return true;
    }
    // The plot never takes the keyboard focus: a request to one of its parts is a click.
    if (plotParts_.contains(widget)) {
        menu_->popup(request->globalPos());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quavera
