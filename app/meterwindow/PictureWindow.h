#pragma once
// A native window of its own over a picture's grid, whose pixels the display server keeps and
// scrolls (platform/backend/ScrollingPicture.h): Qt paints nothing in it, and an expose or an
// update() of it asks its owner to show the picture again; a grab of it (the picture's
// export) asks its owner to paint the picture with Qt instead. It takes no input: the mouse and
// the wheel reach the picture beneath, as if it were not there.

#include "platform/backend/ScrollingPicture.h"

#include <QWidget>

class QPainter;

#include <functional>
#include <memory>

namespace quavera {

class PictureWindow : public QWidget {
public:
    // Null where the platform has no such window (the picture is then Qt's to paint).
    static PictureWindow* Create(QWidget& parent, std::function<void()> exposed,
                                 std::function<void(QPainter&)> grabbed);

    ScrollingPicture& presenter() { return *presenter_; }
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PictureWindow(QWidget& parent, std::function<void()> exposed, std::function<void(QPainter&)> grabbed);

    std::function<void()> exposed_;
    std::function<void(QPainter&)> grabbed_;
    std::unique_ptr<ScrollingPicture> presenter_;
};

} // namespace quavera
