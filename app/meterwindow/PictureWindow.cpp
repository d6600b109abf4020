#include "app/meterwindow/PictureWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace quavera {

PictureWindow::PictureWindow(QWidget& over, QWindow* parent, std::function<void()> exposed)
    : QWindow(parent), over_(over), exposed_(std::move(exposed))
{
    setSurfaceType(QSurface::RasterSurface);
    // The pointer passes through it to the widget beneath.
    setFlag(Qt::WindowTransparentForInput);
    // Moved with the widget and its ancestors within the window.
    for (QWidget* w = &over_; w && !w->isWindow(); w = w->parentWidget())
        w->installEventFilter(this);
}

PictureWindow::~PictureWindow()
{
    presenter_.reset();
}

QPointer<PictureWindow> PictureWindow::Create(QWidget& over, std::function<void()> exposed)
{
    // Only X has a presenter: elsewhere no window is made at all.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    QWindow* parent = over.window()->windowHandle();
    if (!parent)
        return nullptr;
    auto* window = new PictureWindow(over, parent, std::move(exposed));
    window->create();
    window->presenter_ = MakeScrollingPicture(*window);
    if (!window->presenter_) {
        delete window;
        return nullptr;
    }
    // The top-level window deletes it with itself at the latest.
    return window;
}

void PictureWindow::place(QRect area, QSize pixels)
{
    area_ = area;
    pixels_ = pixels;
    follow();
}

void PictureWindow::follow()
{
    // The window's device size is its size times the ratio, rounded. At a ratio such as 1.5
    // the area's whole size may come to a pixel more than the picture: that pixel would
    // never be painted, and would hide the frame drawn beside the picture.
    const qreal ratio = devicePixelRatio();
    const auto within = [ratio](int size, int pixels) {
        while (size > 0 && qRound(size * ratio) > pixels)
            --size;
        return size;
    };
    const QRect bounds(over_.mapTo(over_.window(), area_.topLeft()),
                       QSize(within(area_.width(), pixels_.width()), within(area_.height(), pixels_.height())));
    if (!bounds.isEmpty() && geometry() != bounds)
        setGeometry(bounds);
    setVisible(over_.isVisible() && !bounds.isEmpty());
}

void PictureWindow::exposeEvent(QExposeEvent*)
{
    if (isExposed())
        exposed_();
}

bool PictureWindow::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        follow();
        break;
    default: break;
    }
    return false;
}

} // namespace quavera
