#include "platform/vcl/PaintBox.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QWindow>

namespace quavera {

namespace {

constexpr int kSurfaceWidth = 256;
constexpr int kSurfaceHeight = 160;

QRgb rgbOf(TColor colour)
{
    return qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

} // namespace

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent), canvas_(kSurfaceWidth, kSurfaceHeight)
{
    // Transparent: what lies beneath shows wherever this widget paints nothing.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void TPaintBox::ShowCanvas()
{
    showingCanvas_ = true;
    repaint();
    showingCanvas_ = false;
}

void TPaintBox::paintEvent(QPaintEvent*)
{
    canvasShown_ = showingCanvas_;
    if (!showingCanvas_)
        return;
    ++canvasShows_;
    QImage image(canvas_.Width(), canvas_.Height(), QImage::Format_RGB32);
    const auto& pixels = canvas_.Pixels();
    for (int y = 0; y < canvas_.Height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < canvas_.Width(); ++x)
            line[x] = rgbOf(pixels[static_cast<std::size_t>(y * canvas_.Width() + x)]);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, image);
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
    // The backing store would only copy the last picture back to the screen when the
    // window system exposes part of the window; here an exposed plot area is repainted
    // instead, which shows what lies beneath the surface.
    if (watched == watchedWindow_ && event->type() == QEvent::Expose
        && static_cast<QWindow*>(watched)->isExposed())
        update();
    return QWidget::eventFilter(watched, event);
}

} // namespace quavera
