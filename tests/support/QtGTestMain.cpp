// The main of a GoogleTest program that needs Qt: the tests run inside the test application
// (TestApplication.h), so that posted messages, widgets and audio work; tests spin the
// event loop themselves (QTest::qWait, QEventLoop).
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    quavera::test::TestApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
