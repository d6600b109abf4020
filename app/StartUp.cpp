#include "app/StartUp.h"

#include <QIcon>

namespace quavera {

void SetUpApplication(TApplication& application)
{
    application.SetTitle(QStringLiteral("Quavera"));
    QIcon icon;
    icon.addFile(QStringLiteral(":/quavera/icon16.png"));
    icon.addFile(QStringLiteral(":/quavera/icon32.png"));
    application.setWindowIcon(icon);
}

} // namespace quavera
