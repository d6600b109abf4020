#pragma once
// The main of a Qt Test program: runs the given test objects, one after another, inside the
// test application (TestApplication.h).
//
//     QUAVERA_TEST_MAIN(new quavera::test::WindowCursorTest)

#include "tests/support/TestApplication.h"

#include <QTest>

#include <initializer_list>

#define QUAVERA_TEST_MAIN(...)                                                   \
    int main(int argc, char** argv)                                              \
    {                                                                            \
        quavera::test::TestApplication application(argc, argv);                  \
        int status = 0;                                                          \
        for (QObject* test : std::initializer_list<QObject*>{__VA_ARGS__}) {     \
            status |= QTest::qExec(test, argc, argv);                            \
            delete test;                                                         \
        }                                                                        \
        return status;                                                           \
    }
