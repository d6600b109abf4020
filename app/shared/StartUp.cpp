#include "app/shared/StartUp.h"
#include "base/file/ReplaceFile.h"

#include "platform/backend/SurfacePresenters.h"

#include <QGuiApplication>
#include <QIcon>
#include <QList>
#include <QSettings>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

} // namespace quavera
