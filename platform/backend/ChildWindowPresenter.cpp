#include "platform/backend/ChildWindowPresenter.h"

#include "platform/backend/QtSurfacePresenter.h"

#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QWindow>

namespace quavera {

std::unique_ptr<ChildWindowPresenter> ChildWindowPresenter::Create(TPaintBox& surface)
{
    QWindow* parent = surface.window()->windowHandle();
    if (!parent)
        return nullptr;
    auto* window = new QWindow(parent);
    window->setSurfaceType(QSurface::RasterSurface);
    window->setFlag(Qt::WindowTransparentForInput);
    return std::unique_ptr<ChildWindowPresenter>(new ChildWindowPresenter(surface, window));
}

ChildWindowPresenter::ChildWindowPresenter(TPaintBox& surface, QWindow* window)
    : surface_(surface), window_(window), store_(std::make_unique<QBackingStore>(window))
{
}

ChildWindowPresenter::~ChildWindowPresenter()
{
    store_.reset();
    delete window_.data();
}

PixelLayout ChildWindowPresenter::Layout() const
{
    return kQtRgb32Layout;
}

bool ChildWindowPresenter::Present(const QRegion&)
{
    if (!window_)
        return false;
    const QRect bounds(surface_.mapTo(surface_.window(), QPoint(0, 0)), surface_.size());
    if (window_->geometry() != bounds) {
        window_->setGeometry(bounds);
        store_->resize(bounds.size());
    }
    // Whole every time: the compositor may still hold the buffer the last picture went in,
    // and the one painted now then holds an older picture outside the area asked for. Shown before its
    // first paint: a window system's window takes its pixels once it exists, and shows
    // nothing until it has them.
    const QRegion painted(QRect(QPoint(0, 0), bounds.size()));
    if (!window_->isVisible())
        window_->show();
    store_->beginPaint(painted);
    {
        const Canvas& canvas = surface_.GetCanvas();
        // The canvas's own pixels, each covering a whole block of device pixels on a
        // high-density screen, without smoothing.
        const QImage pixels(reinterpret_cast<const uchar*>(canvas.Pixels().data()), canvas.Width(), canvas.Height(),
                            qsizetype(canvas.Width()) * 4, QImage::Format_RGB32);
        QPainter painter(store_->paintDevice());
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), pixels);
    }
    store_->endPaint();
    store_->flush(painted);
    // A new child window, or one moved, takes its place when the top-level window next
    // hands over a picture of its own: ask for one.
    if (placed_ != bounds) {
        placed_ = bounds;
        surface_.update();
    }
    return false;
}

} // namespace quavera
