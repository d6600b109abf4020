/*
 * Checks tmswheel, which hooks the window procedure of the form that owns it and turns the
 * registered roll message into a call of OnWheelEvent. The fixture first puts FormProc under the
 * hook, so one journal records, in order, what the form received and what the handler was given.
 * The tests cover the decoding of a roll, messages passed on without an event, refused
 * construction, and the return of the form's procedure when the wheel goes.
 */
#include "app/mainwindow/wheel/mswheel.h"

#include "platform/standin/mousewheel/MouseWheelSupport.h"
#include "platform/standin/vcl/Form.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quavera;

namespace {

// The form's own procedure: logs what reaches it and answers with a result of its own.
std::vector<std::string> journal;
constexpr LRESULT kFormResult = 4711;

// A window procedure is a plain function with no fixture to write to, hence the file-level journal
// that SetUp clears. The nonzero result shows whether the hook hands the form's answer back to the
// sender.
LRESULT FormProc(HWND, UINT msg, WPARAM, LPARAM)
{
    journal.push_back("form " + std::to_string(msg));
    return kFormResult;
}

class MsWheel : public ::testing::Test {
protected:
    void SetUp() override
    {
        journal.clear();
        SetWindowLongA(form.Handle(), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&FormProc));
    }

    LONG_PTR FormWindowProc() { return GetWindowLongA(form.Handle(), GWL_WNDPROC); }
    LRESULT Roll(WPARAM wParam, LPARAM lParam)
    {
        return SendMessageA(form.Handle(), RegisterWindowMessageA("MSWHEEL_ROLLMSG"), wParam,
                            lParam);
    }
    // Installs a handler that logs its arguments.
    static void Listen(tmswheel& wheel)
    {
        wheel.OnWheelEvent = [](std::int32_t zdelta, std::int32_t xpos, std::int32_t ypos,
                                std::int32_t lines) {
            journal.push_back("wheel " + std::to_string(zdelta) + " " + std::to_string(xpos) +
                              " " + std::to_string(ypos) + " " + std::to_string(lines));
        };
    }

    // Outlives a wheel local to a test body, so such a wheel gives the procedure back while the
    // window still exists.
    TForm form;
};

TEST_F(MsWheel, RollMessageReachesTheFormFirstThenFiresWithSignedRotationAndUnsignedPositions)
{
    // Built before the wheel so that the mouse software is there when the wheel starts; without it
    // the handler gets 0 lines.
    MouseWheelSupport support;
    tmswheel wheel(&form);
    Listen(wheel);
    const std::string lines = std::to_string(QApplication::wheelScrollLines());
    const UINT roll = RegisterWindowMessageA("MSWHEEL_ROLLMSG");

    // The low word of lParam is x and the high word y: 0x00200010 gives 16 and 32, and 0xFFFF0010
    // gives y 65535, not -1, even when lParam is sign-extended. The rotation is the low 32 bits of
    // wParam read as signed. 119 comes through as it is, with no rounding to whole notches.
    const struct {
        WPARAM wParam;
        LPARAM lParam;
        const char* fired;
    } rolls[] = {
        {0xFFFFFF88u, 0x00200010, "wheel -120 16 32 "},           // -120 in 32 bits
        {static_cast<WPARAM>(-120), 0x00200010, "wheel -120 16 32 "}, // in every bit
        {120, static_cast<LPARAM>(0xFFFF0010u), "wheel 120 16 65535 "},
        {240, static_cast<LPARAM>(static_cast<std::int32_t>(0xFFFF0010u)), "wheel 240 16 65535 "},
        {119, 0xFFFF, "wheel 119 65535 0 "},
    };
    for (const auto& r : rolls) {
        journal.clear();
        EXPECT_EQ(Roll(r.wParam, r.lParam), kFormResult) << "the form's result comes back";
        EXPECT_EQ(journal, (std::vector<std::string>{"form " + std::to_string(roll),
                                                     r.fired + lines}));
    }
}

TEST_F(MsWheel, OtherMessagesAndNoHandlerOnlyReachTheForm)
{
    tmswheel wheel(&form);
    Listen(wheel);
    EXPECT_EQ(SendMessageA(form.Handle(), WM_MOUSEWHEEL, 120, 0), kFormResult);
    EXPECT_EQ(SendMessageA(form.Handle(), WM_USER + 7, 120, 0), kFormResult);
    // 522 is WM_MOUSEWHEEL and 1031 is WM_USER, 1024, plus 7; the handler is called for neither.
    EXPECT_EQ(journal, (std::vector<std::string>{"form 522", "form 1031"}));

    journal.clear();
    wheel.OnWheelEvent = nullptr;
    EXPECT_EQ(Roll(120, 0), kFormResult);
    EXPECT_EQ(journal.size(), 1u);
}

TEST_F(MsWheel, WithoutTheMouseSoftwareScrollLinesAreZeroAndEventsStillFire)
{
    ASSERT_EQ(FindWindowA("MouseZ", "Magellan MSWHEEL"), nullptr);
    tmswheel wheel(&form);
    Listen(wheel);
    Roll(120, 0);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[1], "wheel 120 0 0 0");
}

TEST_F(MsWheel, ConstructionFailsWithItsMessageAndLeavesTheFormAlone)
{
    // The one-per-form rule must hold for subclasses too, so a derived wheel is also tried as the
    // second one.
    struct DerivedWheel : tmswheel {
        using tmswheel::tmswheel;
    };
    QObject plainComponent;
    const LONG_PTR formProc = FormWindowProc();

    {
        tmswheel first(&form);
        Listen(first);
        const LONG_PTR installed = FormWindowProc();
        EXPECT_NE(installed, formProc);
        // Counted with the first wheel in place; a refused one that stayed attached to the form
        // would raise the number.
        const std::size_t components = form.children().size();

        const struct {
            const char* name;
            std::function<void()> construct;
            const char* message;
        } failures[] = {
            {"second on the form", [&] { tmswheel second(&form); },
             "Only one instance of TMSWheel allowed on form"},
            {"derived second on the form", [&] { DerivedWheel second(&form); },
             "Only one instance of TMSWheel allowed on form"},
            {"owner not a form", [&] { tmswheel wheel(&plainComponent); },
             "Control parent must be a form!"},
            {"no owner", [] { tmswheel wheel(nullptr); }, "Control parent must be a form!"},
        };
        for (const auto& failure : failures) {
            SCOPED_TRACE(failure.name);
            try {
                failure.construct();
                ADD_FAILURE() << "constructed";
            } catch (const EMSWheelError& error) {
                EXPECT_STREQ(error.what(), failure.message);
            }
            EXPECT_EQ(FormWindowProc(), installed);
            EXPECT_EQ(form.children().size(), components) << "the half-built one is gone";
            EXPECT_TRUE(plainComponent.children().isEmpty());
        }

        journal.clear();
        Roll(120, 0);
        EXPECT_EQ(journal.size(), 2u) << "the first one keeps working";
    }

    EXPECT_EQ(FormWindowProc(), formProc) << "destruction puts the form's procedure back";
    journal.clear();
    Roll(120, 0);
    EXPECT_EQ(journal.size(), 1u);
}

TEST_F(MsWheel, WithNoObjectBoundProcedureLeftConstructionFailsAndLeavesTheFormAlone)
{
    // Every object-bound procedure taken: construction fails and the form keeps its own.
    std::vector<WNDPROC> taken;
    // MakeObjectInstance gives null once its supply is used up, which ends the loop. The
    // procedures must be freed before a wheel can be built again.
    while (WNDPROC proc = MakeObjectInstance([](TMessage&) {}))
        taken.push_back(proc);
    const LONG_PTR formProc = FormWindowProc();
    EXPECT_THROW(tmswheel wheel(&form), std::bad_alloc);
    EXPECT_EQ(FormWindowProc(), formProc);
    for (WNDPROC proc : taken)
        FreeObjectInstance(proc);
    tmswheel wheel(&form);
    EXPECT_NE(FormWindowProc(), formProc);
}

// The form owns the wheel, so the test does not delete it. The handle is kept because the form
// cannot be asked for it after the reset, and the wheel's destruction has to cope with a window
// already gone.
TEST(MsWheelOwnedByForm, GoesWithTheFormWhicheverWindowGoesFirst)
{
    auto form = std::make_unique<TForm>();
    auto* wheel = new tmswheel(form.get());
    wheel->OnWheelEvent = [](std::int32_t, std::int32_t, std::int32_t, std::int32_t) {};
    const HWND window = form->Handle();
    form.reset(); // the form's window goes before its components
    EXPECT_FALSE(IsWindow(window));
}

} // namespace
