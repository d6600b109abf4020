#include "app/shared/StartUp.h"
#include "base/file/ReplaceFile.h"

#include "platform/backend/SurfacePresenters.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QWindow>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace quavera {

void HoldStandardDescriptors()
{
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number: this one, the lower ones being open by now.
        const int held = ::open("/dev/null", descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != descriptor) {
            ::dup2(held, descriptor);
            ::close(held);
        }
    }
}

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

bool holdingStartMessages = false;
QtMessageHandler handlerBeforeStart = nullptr;
QList<HeldMessage>& heldMessages()
{
    static QList<HeldMessage> held;
    return held;
}

// Qt tells of a display it cannot open in a few lines (which display, which platform plugin
// failed, advice to reinstall) and then aborts. The user gets the first reason, on one line.
void holdStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        heldMessages().append({type, context.category, text});
        return;
    }
    const QString reason = heldMessages().isEmpty() ? text : heldMessages().first().text;
    std::fprintf(stderr, "quavera: no display could be opened (%s)\n",
                 reason.simplified().toLocal8Bit().constData());
    std::_Exit(1);
}

} // namespace

void PrepareStart()
{
    LetRefusedWritesFail();
    // Qt's own dialogs keep a history (the save dialog's folders and names) in the user's
    // settings file, read it when they open and write it when they go. The program keeps
    // nothing between runs, so that file is looked for where no file can be.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    handlerBeforeStart = qInstallMessageHandler(holdStartMessage);
    holdingStartMessages = true;
}

void SetUpApplication(TApplication& application)
{
    if (holdingStartMessages) {
        holdingStartMessages = false;
        qInstallMessageHandler(handlerBeforeStart);
        for (const HeldMessage& message : std::as_const(heldMessages())) {
            const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
            qt_message_output(message.type, context, message.text);
        }
        heldMessages().clear();
    }

    application.SetTitle(QStringLiteral("Quavera"));
    application.SetSurfacePresenters(MakeSurfacePresenter);
    // The small sizes are the window's own pixel designs; the larger ones, drawn from the
    // desktop icon's scalable design, keep large task bars and window switchers sharp.
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/quavera/icon%1.png").arg(size));
    application.setWindowIcon(icon);
    // The desktop entry's name: Wayland compositors and task bars find the entry, and so
    // the program's name and icon, by it. On X they go by the class of WM_CLASS, which is
    // the application's name: set here, not left to the name the program was started by, it
    // is always the entry's StartupWMClass.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quavera.Quavera"));
    QCoreApplication::setApplicationName(QStringLiteral("quavera"));
}

namespace {

constexpr int kNeverExposedMs = 1000;

class FirstPictureWatch : public QObject {
public:
    FirstPictureWatch(QWidget& window, std::function<void()> rest)
        : QObject(QCoreApplication::instance()), window_(&window), rest_(std::move(rest))
    {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(kNeverExposedMs, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Expose:
            // Qt paints the window and hands it over as this event is handled: what is left
            // runs straight after.
            if (window_ && watched == window_->windowHandle() && static_cast<QWindow*>(watched)->isExposed())
                QTimer::singleShot(0, this, [this] { run(); });
            break;
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
            run();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void run()
    {
        if (!rest_)
            return;
        QCoreApplication::instance()->removeEventFilter(this);
        deleteLater();
        std::exchange(rest_, nullptr)();
    }

    QPointer<QWidget> window_;
    std::function<void()> rest_;
};

} // namespace

void AfterFirstPicture(QWidget& window, std::function<void()> rest)
{
    new FirstPictureWatch(window, std::move(rest));
}

} // namespace quavera
