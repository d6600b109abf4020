/*
 * Gives QUAVERA_TEST_MAIN the expression that creates the window's test object.
 */
#include "TestMain.h"
#include "WindowTest.h"

QUAVERA_TEST_MAIN(new quavera::test::WindowTest)
