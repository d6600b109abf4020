#pragma once
// The plot surface: a widget over the start-up picture that shows the pixels of its canvas
// when told to, and at once. Every other repaint of it, the ones the window system asks
// for after the area was covered or uncovered, paints nothing, so that the widgets beneath
// it (the picture and its label) show again in the repainted part until the next plot.

#include "platform/canvas/Canvas.h"

#include <QImage>
#include <QWidget>

namespace quavera {

class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);

    Canvas& GetCanvas() { return canvas_; }
    const Canvas& GetCanvas() const { return canvas_; }

    // Repaints the surface from the canvas now, before returning.
    void ShowCanvas();

    // How many times the canvas reached the screen, and whether the last repaint showed
    // it (false after a repaint of the window system's).
    int CanvasShows() const { return canvasShows_; }
    bool CanvasShown() const { return canvasShown_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Canvas canvas_;
    QImage image_; // the canvas's pixels as last shown; the width is the canvas's
    bool showingCanvas_ = false;
    bool canvasShown_ = false;
    int canvasShows_ = 0;
    QObject* watchedWindow_ = nullptr;
};

} // namespace quavera
