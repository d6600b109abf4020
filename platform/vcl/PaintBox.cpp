#include "platform/vcl/PaintBox.h"

#include <QEvent>
#include <QExposeEvent>
#include <QImage>
#include <QPainter>
#include <QWindow>

namespace quavera {

namespace {

constexpr int kSurfaceWidth = 256;
constexpr int kSurfaceHeight = 160;

// 0x00BBGGRR to 0xFFRRGGBB.
constexpr QRgb rgbOf(TColor colour)
{
    return 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

} // namespace

TPaintBox::TPaintBox(QWidget* parent)
    : QWidget(parent), canvas_(kSurfaceWidth, kSurfaceHeight),
      image_(kSurfaceWidth, kSurfaceHeight, QImage::Format_RGB32)
{
    // Transparent: what lies beneath shows wherever this widget paints nothing.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void TPaintBox::ShowCanvas()
{
    // The canvas covers the whole surface, so nothing beneath needs painting first.
    showingCanvas_ = true;
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    repaint();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    showingCanvas_ = false;
}

void TPaintBox::paintEvent(QPaintEvent*)
{
    canvasShown_ = showingCanvas_;
    if (!showingCanvas_)
        return;
    ++canvasShows_;
    // One image kept for every block, in the backing store's own format, so that drawing it
    // is a plain copy.
    const std::vector<TColor>& pixels = canvas_.Pixels();
    auto* line = reinterpret_cast<QRgb*>(image_.bits());
    for (std::size_t i = 0; i < pixels.size(); ++i)
        line[i] = rgbOf(pixels[i]);
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

void TPaintBox::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QWindow* handle = window()->windowHandle();
    if (handle && handle != watchedWindow_) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        handle->installEventFilter(this);
        watchedWindow_ = handle;
        connect(handle, &QObject::destroyed, this, [this] { watchedWindow_ = nullptr; });
    }
}

bool TPaintBox::eventFilter(QObject* watched, QEvent* event)
{
    // Qt's backing store only copies the last picture back to the screen when the window
    // system exposes part of the window (after it was covered, say); here the exposed part
    // of the plot area is repainted instead, which shows what lies beneath the surface.
    if (watched == watchedWindow_ && event->type() == QEvent::Expose
        && static_cast<QWindow*>(watched)->isExposed()) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        const QRegion exposed = static_cast<QExposeEvent*>(event)->region();
        QT_WARNING_POP
        const QRegion here = exposed.translated(-mapTo(window(), QPoint(0, 0))) & rect();
        if (!here.isEmpty())
            update(here);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quavera
