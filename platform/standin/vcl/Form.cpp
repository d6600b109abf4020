#include "platform/standin/vcl/Form.h"

#include "platform/standin/vcl/Accessibility.h"

#include <QEvent>
#include <QFont>
#include <QVariant>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>
#include <QWindow>

namespace quavera {

TForm::TForm(QWidget* parent) : QMainWindow(parent)
{
    InstallAccessibleInterfaces();
}

TForm::~TForm()
{
    if (modalLoop_)
        modalLoop_->quit();
    if (handle_)
        DestroyWindow(handle_);
}

HWND TForm::Handle()
{
    if (!handle_) {
        // The window class is the form's class name, without its namespace.
        QByteArray className = metaObject()->className();
        if (const int colon = className.lastIndexOf(':'); colon >= 0)
            className = className.mid(colon + 1);
        handle_ = CreateWindowA(className.constData(), windowTitle().toLocal8Bit().constData());
    }
    return handle_;
}

void TForm::ShowModal()
{
    if (modalLoop_)
        return;
    CenterOnScreen();
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    modalLoop_ = &loop;
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    modalLoop_ = nullptr;
    setWindowModality(Qt::NonModal);
}

void TForm::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    if (modalLoop_ && !event->spontaneous())
        modalLoop_->quit();
}

void TForm::Update()
{
    // A top-level widget answers an update request by painting its dirty region into the
    // backing store and flushing it, and with nothing dirty by returning: the synchronous
    // update of the window system. Handed straight to the window, past the application's
    // dispatch and its event filters, which have nothing to do with a request of our own
    // and cost more than the request itself when, as for nearly every block, nothing is
    // pending.
    QEvent request(QEvent::UpdateRequest);
    static_cast<QObject*>(window())->event(&request);
}

namespace {

void applyFontPixelSize(QWidget* widget, int inherited)
{
    const QVariant own = widget->property("fontPixelSize");
    const int pixels = own.isValid() ? own.toInt() : inherited;
    if (pixels > 0) {
        // Set on every widget, not left to inheritance: the style may give some classes
        // (push buttons, menus) fonts of their own.
        QFont font = widget->font();
        font.setPixelSize(pixels);
        widget->setFont(font);
    }
    for (QObject* child : widget->children()) {
        if (child->isWidgetType())
            applyFontPixelSize(static_cast<QWidget*>(child), pixels);
    }
}

} // namespace

void ApplyFontPixelSizes(QWidget* root)
{
    applyFontPixelSize(root, 0);
}

void TForm::CenterOnScreen()
{
    QScreen* screen = windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

} // namespace quavera
