#include "app/StartUp.h"

#include <QGuiApplication>
#include <QIcon>

namespace quavera {

void SetUpApplication(TApplication& application)
{
    application.SetTitle(QStringLiteral("Quavera"));
    QIcon icon;
    icon.addFile(QStringLiteral(":/quavera/icon16.png"));
    icon.addFile(QStringLiteral(":/quavera/icon32.png"));
    application.setWindowIcon(icon);
    // The desktop entry's name: Wayland compositors and task bars find the entry, and so
    // the program's name and icon, by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quavera.Quavera"));
}

} // namespace quavera
