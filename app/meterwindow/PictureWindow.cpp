#include "app/meterwindow/PictureWindow.h"

#include <QGuiApplication>
#include <QPainter>

namespace quavera {

PictureWindow::PictureWindow(QWidget& parent, std::function<void()> exposed, std::function<void(QPainter&)> grabbed)
    : QWidget(&parent), exposed_(std::move(exposed)), grabbed_(std::move(grabbed))
{
    // Painted by the presenter straight to its window, never into Qt's backing store; the
    // window alone is native, not its parents.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The pointer passes through it to the picture beneath: on the window system's side too.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWindowFlag(Qt::WindowTransparentForInput);
    setFocusPolicy(Qt::NoFocus);
}

PictureWindow* PictureWindow::Create(QWidget& parent, std::function<void()> exposed,
                                     std::function<void(QPainter&)> grabbed)
{
    // Only X has a presenter: elsewhere no native window is made at all.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* window = new PictureWindow(parent, std::move(exposed), std::move(grabbed));
    window->presenter_ = MakeScrollingPicture(*window);
    if (!window->presenter_) {
        delete window;
        return nullptr;
    }
    return window;
}

void PictureWindow::paintEvent(QPaintEvent*)
{
    // A grab (QWidget::render) paints through a painter of its own; the screen has none.
    if (sharedPainter() || redirected(nullptr)) {
        QPainter painter(this);
        grabbed_(painter);
        return;
    }
    exposed_();
}

} // namespace quavera
