#include "platform/standin/vcl/Form.h"

#include "platform/standin/vcl/Accessibility.h"

#include <QCoreApplication>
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
    // Whatever of a window waits to be repainted, Qt's repaint manager has asked for with
    // an update request posted to the window (a repaint it does at once leaves nothing
    // waiting): that request is delivered now, as the window system's synchronous update.
    // With none waiting, as for nearly every block, this is a look at the window's count
    // of posted events, where the window's own update handling costs a dozen calls into
    // Qt's painting.
    QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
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
