#pragma once
// Counts the paint events a widget receives, to tell when it was repainted.

#include <QEvent>
#include <QObject>

namespace quavera::test {

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace quavera::test
