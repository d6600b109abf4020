/*
 * Hands one new instance of each of the four test classes to the shared test-main macro.
 */
#include "AccessibilityTest.h"
#include "ErrorBoxTest.h"
#include "SpinEditTest.h"
#include "SurfaceTest.h"
#include "tests/support/TestMain.h"

QUAVERA_TEST_MAIN(new quavera::test::ErrorBoxTest, new quavera::test::SpinEditTest,
                  new quavera::test::SurfaceTest, new quavera::test::AccessibilityTest)
