#pragma once
// Every window and box the program shows stands in the middle of the screen on its real
// frame. Before a window is mapped Qt can only guess the frame the window manager will give
// it (a message box guesses 40 pixels of title and 10 of border even where no window manager
// adds any), so each window is centred as it is shown, on what is known then, and again on
// its real frame once it is mapped and first exposed. Menus, tooltips and other pop-ups are
// left where they open, and so is a window that places itself: one whose widget carries the
// property kPlacesItself set to true. Installed on the application object for all its windows.

#include <QObject>

class QWindow;

namespace quavera {

inline constexpr const char* kPlacesItself = "quaveraPlacesItself";

class ScreenCentring : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Places `window`'s frame in the middle of the available part of its screen.
void CentreFrameOnScreen(QWindow* window);

} // namespace quavera
