#pragma once
// The application object every test program runs in: the program's own, titled as the
// program titles it, so that the error box and the delivery of events are the real ones.
// It runs on the offscreen platform unless the test's runner chose another (private-x.sh
// runs a test on a private X server with QT_QPA_PLATFORM=xcb).

#include "platform/backend/SurfacePresenters.h"
#include "platform/standin/vcl/Application.h"

#include <QByteArray>
#include <QtGlobal>

namespace quavera::test {

class TestApplication : public TApplication {
public:
    TestApplication(int& argc, char** argv) : TApplication(offscreenUnlessChosen(argc), argv)
    {
        SetTitle(QStringLiteral("Quavera"));
        SetSurfacePresenters(MakeSurfacePresenter);
    }

private:
    // Qt reads the platform when the application object is made, so this runs first.
    static int& offscreenUnlessChosen(int& argc)
    {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
        return argc;
    }
};

} // namespace quavera::test
