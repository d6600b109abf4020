#pragma once
// A Qt Test main that runs the test objects inside the program's own application object,
// titled as the program titles it, so that the error box and event delivery are the real
// ones.

#include "platform/vcl/Application.h"

#include <QTest>

#define QUAVERA_TEST_MAIN(...)                                                   \
    int main(int argc, char** argv)                                              \
    {                                                                            \
        quavera::TApplication application(argc, argv);                           \
        application.SetTitle(QStringLiteral("Quavera"));                         \
        int status = 0;                                                          \
        for (QObject* test : std::initializer_list<QObject*>{__VA_ARGS__}) {     \
            status |= QTest::qExec(test, argc, argv);                            \
            delete test;                                                         \
        }                                                                        \
        return status;                                                           \
    }
