#pragma once
// A native window of its own over part of a widget (a picture's grid), a child of the widget's
// top-level window, whose pixels the display server keeps and scrolls
// (platform/backend/ScrollingPicture.h): Qt paints nothing in it, and an expose asks its owner
// to show the picture again. It follows the widget's place in its window and its visibility,
// and takes no input: the mouse and the wheel reach the widget beneath. A plain window, not a
// native widget: a native widget makes its ancestors and their siblings native too, every
// label of the window a window of its own.

#include "platform/backend/ScrollingPicture.h"

#include <QPointer>
#include <QRect>
#include <QWindow>

#include <functional>
#include <memory>

class QWidget;

namespace quavera {

class PictureWindow : public QWindow {
public:
    // Null where the platform has no such window (the picture is then Qt's to paint alone),
    // or while the widget's top-level window has no native window.
    static QPointer<PictureWindow> Create(QWidget& over, std::function<void()> exposed);
    ~PictureWindow() override;

    ScrollingPicture& presenter() { return *presenter_; }
    // Lies over `area` of the widget (the widget's coordinates), shown while the widget is,
    // at most `pixels` device pixels large: what the picture shown in it covers.
    void place(QRect area, QSize pixels);
    void follow();

protected:
    void exposeEvent(QExposeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PictureWindow(QWidget& over, QWindow* parent, std::function<void()> exposed);

    QWidget& over_;
    std::function<void()> exposed_;
    std::unique_ptr<ScrollingPicture> presenter_;
    QRect area_;
    QSize pixels_;
};

} // namespace quavera
