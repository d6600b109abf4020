#include "platform/backend/QtSurfacePresenter.h"

#include <QImage>
#include <QPainter>

namespace quavera {

QtSurfacePresenter::QtSurfacePresenter(TPaintBox& surface, Repaints repaints)
    : surface_(surface), repaints_(repaints)
{
}

bool QtSurfacePresenter::Present(const QRegion& area)
{
    // The canvas covers what it presents, so nothing beneath needs painting first.
    presenting_ = true;
    presented_ = true;
    surface_.setAttribute(Qt::WA_OpaquePaintEvent, true);
    surface_.repaint(area);
    surface_.setAttribute(Qt::WA_OpaquePaintEvent, false);
    presenting_ = false;
    return false;
}

void QtSurfacePresenter::Uncovered(const QRegion& area)
{
    // The backing store holds the canvas there: repaint it with nothing on the surface.
    surface_.update(area);
}

void QtSurfacePresenter::Paint(QPaintEvent&)
{
    if (!presenting_ && !(repaints_ == Repaints::ShowThePlot && presented_))
        return;
    const Canvas& canvas = surface_.GetCanvas();
    // The canvas's own pixels, not a copy; one canvas pixel covers a whole device pixel
    // block on a high-density screen, without smoothing.
    const QImage pixels(reinterpret_cast<const uchar*>(canvas.Pixels().data()), canvas.Width(), canvas.Height(),
                        qsizetype(canvas.Width()) * 4, QImage::Format_RGB32);
    QPainter painter(&surface_);
    painter.drawImage(QPoint(0, 0), pixels);
}

} // namespace quavera
