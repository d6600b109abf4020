/*
 * Sends wheel events to a watched window and checks the messages that reach a target window in
 * their place. The fixture joins the two: it creates the target, puts a spin box in the window and
 * hands both to Watch. A turn sent to a widget then ends in TargetProc, which records it in the
 * shared list the tests compare. The spin box's value shows whether the turn also took its
 * ordinary effect.
 */
#include "platform/standin/mousewheel/MouseWheelSupport.h"

#include <QApplication>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <vector>

using namespace quavera;

namespace {

struct Roll {
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Roll&) const = default;
};
// Global because TargetProc is a plain function with no object to write to; the fixture empties it
// before each test.
std::vector<Roll> rolls;

LRESULT TargetProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == RegisterWindowMessageA("MSWHEEL_ROLLMSG"))
        rolls.push_back({wParam, lParam});
    return 0;
}

class WheelSupport : public ::testing::Test {
protected:
    WheelSupport()
    {
        rolls.clear();
        spin = new QSpinBox(&window);
        spin->setRange(0, 1000);
        spin->setValue(500);
        (new QVBoxLayout(&window))->addWidget(spin);
        window.show();
        support.Watch(&window, target);
    }
    ~WheelSupport() override { DestroyWindow(target); }

    // A wheel turn at the given screen position, delivered as Qt delivers it: to the
    // widget under the pointer.
    static bool Turn(QWidget* over, int angle, QPoint global = {16, 65535})
    {
        QWheelEvent wheel(QPointF(1, 1), QPointF(global), QPoint(), QPoint(0, angle),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &wheel);
        return wheel.isAccepted();
    }

    MouseWheelSupport support;
    HWND target = CreateWindowA("Target", "", &TargetProc);
    QWidget window;
    QSpinBox* spin;
};

TEST_F(WheelSupport, ItsWindowAnswersTheScrollLines)
{
    const HWND found = FindWindowA("MouseZ", "Magellan MSWHEEL");
    ASSERT_EQ(found, support.SupportWindow());
    QApplication::setWheelScrollLines(7);
    EXPECT_EQ(SendMessageA(found, RegisterWindowMessageA("MSH_SCROLL_LINES_MSG"), 0, 0), 7);
    EXPECT_EQ(SendMessageA(found, WM_USER, 0, 0), 0);
}

TEST_F(WheelSupport, ATurnOverTheWindowBecomesARollMessageAndNothingElse)
{
    Turn(spin, 120, {300, 200});
    Turn(spin, -240, {-2, 40000}); // a screen left of the primary one
    Turn(&window, 120, {0, 0});
    // Position packs as y in the high word and x in the low: 200 is 0x00C8 and 300 is 0x012C.
    // Negative numbers wrap, so -2 becomes 0xFFFE and -240 becomes 0xFFFFFF10.
    EXPECT_EQ(rolls, (std::vector<Roll>{{120, 0x00C8012C}, {0xFFFFFF10u, 0x9C40FFFE}, {120, 0}}));
    EXPECT_EQ(spin->value(), 500) << "the spin box must not act on the turn too";
}

TEST_F(WheelSupport, FinerRotationsAddUpToNotchesAndATurnBackDropsThem)
{
    for (int i = 0; i < 4; ++i)
        Turn(spin, 30);
    EXPECT_EQ(rolls, (std::vector<Roll>{{120, 0xFFFF0010}}));
    rolls.clear();
    Turn(spin, 90);
    Turn(spin, -60);
    Turn(spin, -60);
    // The first -60 drops the 90 gathered so far, and the second completes -120. Had the 90 been
    // kept, the sum would be -30 and no message would come.
    EXPECT_EQ(rolls, (std::vector<Roll>{{0xFFFFFF88u, 0xFFFF0010}}));
    EXPECT_EQ(spin->value(), 500);
}

TEST_F(WheelSupport, OtherWindowsKeepTheirWheel)
{
    QWidget other;
    auto* otherSpin = new QSpinBox(&other);
    otherSpin->setValue(5);
    other.show();
    Turn(otherSpin, 120);
    EXPECT_TRUE(rolls.empty());
    EXPECT_EQ(otherSpin->value(), 6);
}

} // namespace
