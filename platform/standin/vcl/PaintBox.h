#pragma once
// The plot surface: a widget over the start-up picture with the canvas that the plots draw
// on. ShowCanvas() hands the canvas's picture to the screen: at once when the screen has
// had none for a refresh, so the screen is given at most one picture a refresh. A picture
// that comes sooner waits for the next one, which is handed over in its place if a refresh
// has passed by then: while pictures come faster than the screen refreshes (a block every
// 11.6 ms), they are presented as they come and no timer runs. A picture no other follows
// is presented by a timer at the latest a refresh and the interval between the last two
// pictures after the last present.
// Repaints that the window system asks for (after the area was covered, say) paint nothing
// here, so the widgets beneath, the picture and its label, show there again until the next
// plot; a part uncovered because one of the program's own pop-ups (a menu) closed shows
// again what the surface showed before.
//
// To assistive tools the surface is a chart (Accessibility.h) whose description its owner
// writes: SetDescriber() gives the function that words what the canvas shows, asked when a
// tool reads the description; every new picture, and DescriptionChanged(), tells the tools
// when those words changed.

#include "base/canvas/Canvas.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quavera {

class TPaintBox;

// How the surface's pixels reach the screen; the surface chooses the platform's own when
// it is first shown (TApplication::SetSurfacePresenters).
class SurfacePresenter {
public:
    virtual ~SurfacePresenter() = default;
    // The layout in which the canvas holds its pixels for this presenter.
    virtual PixelLayout Layout() const = 0;
    // The least time between two presents: one refresh of the surface's screen.
    virtual std::chrono::nanoseconds RefreshInterval(const QWidget& surface) const;
    // Hands the canvas's pixels within `area` (surface coordinates) to the window system.
    // Returns true when the window system takes them later and reports it: the surface
    // then presents nothing more until PresentCompleted().
    virtual bool Present(const QRegion& area) = 0;
    // The same for a new picture: `area` is where the screen may show something other than
    // the canvas, `changed` (canvas coordinates) where the canvas changed since the last
    // present. By default both are presented as one region, the changes as their bounds;
    // a presenter that keeps the canvas's last picture copies and hands over less.
    virtual bool PresentChanges(const QRegion& area, const std::vector<CanvasArea>& changed);
    // Whether the window system asks for a repaint of the window after it was covered;
    // not where a compositor keeps every window's picture.
    virtual bool RepaintsCoveredWindows() const { return true; }
    // The window system repainted `area` of the surface: it shows what lies beneath now.
    virtual void Uncovered(const QRegion& area) { (void)area; }
    // The surface's share of a repaint of the window; the surface is transparent wherever
    // nothing is painted.
    virtual void Paint(QPaintEvent&) {}
};

class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);
    ~TPaintBox() override;

    // A blank canvas of this many pixels; the widget's bounds are the form's to set.
    void SetCanvasSize(int width, int height);
    Canvas& GetCanvas() { return canvas_; }
    const Canvas& GetCanvas() const { return canvas_; }

    // The canvas holds a new picture: it reaches the screen by the next refresh.
    void ShowCanvas();

    void SetDescriber(std::function<QString()> describe);
    // The describer's words now; empty without one, or when it fails.
    QString Description() const;
    // What the describer says may have changed other than by a new picture.
    void DescriptionChanged();

    // Replaces the presenter (the canvas takes its pixel layout).
    void SetPresenter(std::unique_ptr<SurfacePresenter> presenter);
    // The window system has taken the pixels of the present that returned true.
    void PresentCompleted();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Shadow {
        QRect globalBounds;
        std::int64_t expiresMs;
    };
    void presentPending();
    void watchWindow();
    // The presenter's refresh interval for the surface's screen, asked again only when the
    // presenter, the window's screen or that screen's refresh rate changed: not at every
    // picture.
    std::chrono::nanoseconds refreshInterval();
    void followScreen();
    // The part of an exposed area of the surface that lay under one of the program's
    // pop-ups that closed lately.
    QRegion shadowedPart(const QRegion& exposed);

    Canvas canvas_;
    std::unique_ptr<SurfacePresenter> presenter_;
    QRegion pending_;    // waiting to be presented whole
    bool picture_ = false;   // a new picture waits to be presented
    bool wholeNext_ = true;  // the next picture goes to the screen whole (a new presenter)
    bool presenting_ = false;
    QRegion beneath_;    // showing what lies beneath since the window system or Qt repainted it
    bool urgent_ = false;  // pending_ puts back a part a pop-up covered: no waiting
    bool inFlight_ = false;
    QElapsedTimer sinceLastPresent_;
    QTimer nextPresent_;
    QTimer flightLimit_;
    std::vector<Shadow> shadows_;
    QElapsedTimer clock_;
    std::int64_t lastPictureNs_ = -1;       // on clock_, when ShowCanvas() was called last
    std::chrono::nanoseconds pictureGap_{}; // between its last two calls
    QPointer<QWindow> watchedWindow_;
    std::optional<std::chrono::nanoseconds> refreshInterval_;
    QPointer<QWindow> followedWindow_;
    QMetaObject::Connection screenOfWindow_;
    QMetaObject::Connection rateOfScreen_;
    std::function<QString()> describe_;
    QString toldDescription_;   // what the tools were last told, while they listen
};

} // namespace quavera
