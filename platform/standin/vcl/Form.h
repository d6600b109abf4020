#pragma once
// The form: a top-level window of the application with a window handle of its own (created
// on first request, with the default window procedure, destroyed with the form), a modal
// showing, and the synchronous update that repaints whatever of it is waiting to be
// repainted.

#include "platform/standin/winmsg/WinMsg.h"

#include <QMainWindow>

class QEventLoop;

namespace quavera {

class TForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    // The form's window in the message layer; messages sent to it go to its current
    // window procedure, which starts as DefWindowProcA.
    HWND Handle();
    bool HandleAllocated() const { return handle_ != nullptr; }

    // Shows the form application-modal and returns when it is hidden again (by Close(),
    // its close button or anything else that hides it). Events keep being dispatched
    // meanwhile; the other windows take no input.
    void ShowModal();

    // Repaints at once the parts of the window that are waiting to be repainted, and
    // nothing else; with nothing pending it does nothing. Other events are not processed.
    void Update();

    // Places the window in the middle of the screen it is on (the primary one before it is
    // shown).
    void CenterOnScreen();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    HWND handle_ = nullptr;
    QEventLoop* modalLoop_ = nullptr;
};

// Gives every widget under `root` (root included) a font of the pixel height that the
// dynamic property "fontPixelSize" (set in its form description) names on the widget or on
// its nearest ancestor carrying it; the layouts are drawn for fonts of a given pixel
// height, not a point size.
void ApplyFontPixelSizes(QWidget* root);

} // namespace quavera
