// A GoogleTest main inside the program's application object, on the offscreen platform.
#include "platform/vcl/Application.h"

#include <gtest/gtest.h>

#include <QByteArray>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    quavera::TApplication application(argc, argv);
    application.SetTitle(QStringLiteral("Quavera"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
