#include "platform/backend/SurfacePresenters.h"

#include "platform/backend/ChildWindowPresenter.h"
#include "platform/backend/QtSurfacePresenter.h"
#include "platform/backend/XcbSurfacePresenter.h"

#include <QGuiApplication>
#include <QString>

namespace quavera {

std::unique_ptr<SurfacePresenter> MakeSurfacePresenter(TPaintBox& surface)
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        if (auto shared = XcbSurfacePresenter::Create(surface))
            return shared;
    }
    if (auto child = ChildWindowPresenter::Create(surface))
        return child;
    // A Wayland compositor keeps the picture of every window: nothing ever uncovers the
    // plot there, so every repaint of the window shows the plot once there is one.
    const auto repaints = platform.startsWith(QLatin1String("wayland")) ? QtSurfacePresenter::Repaints::ShowThePlot
                                                                       : QtSurfacePresenter::Repaints::ShowBeneath;
    return std::make_unique<QtSurfacePresenter>(surface, repaints);
}

} // namespace quavera
