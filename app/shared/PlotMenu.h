#pragma once
// The plot's right-click menu: what the main window offers beyond its own controls, on the
// one button its plot leaves unused. It holds "Measuring Window"; other items may be added
// to menu() by whoever owns them. The window itself gains no control, caption or menu item.
// The keyboard opens it too, from wherever the focus is in the window: the Menu key and
// Shift+F10, as they open a context menu elsewhere; it then stands over the plot.

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QWidget;

namespace quavera {

class PlotMenu : public QObject {
    Q_OBJECT
public:
    // Watches the widgets that make up the window's plot area (for the main window: the
    // surface, the start-up picture and its label), and the window's keys. The menu pops up over the window, so it
    // belongs to it; it goes with this object, which must not outlive the window.
    PlotMenu(QWidget& window, const QList<QWidget*>& plotParts);
    ~PlotMenu() override;

    QMenu* menu() const { return menu_; }
    // "Measuring Window": its owner connects what it opens.
    QAction* measuringWindowAction() const { return measuringWindow_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void popUpOverPlot();

    QPointer<QWidget> window_;
    QList<QWidget*> plotParts_;
    QList<QPointer<QObject>> shortcuts_;
    QPointer<QMenu> menu_;
    QAction* measuringWindow_;
};

} // namespace quavera
