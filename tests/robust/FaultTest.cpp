// What real desktops do to an audio program, done to the window while it records from the
// private server: the source goes away, the server dies and comes back, the source is
// suspended and resumed, the device refuses the rate. In each case "Stop" and a new "Start"
// return promptly, nothing crashes, and blocks flow again once the device is back.
#include "RealWindow.h"

namespace quavera::test {
namespace {

constexpr int kHangMs = 20000;      // "Stop" or "Start" that takes longer hangs; how long
                                    // they take is for scripts/bench
constexpr int kDataMs = 8000;       // blocks must flow within this once there is a device
constexpr int kQuietMs = 800;

using WindowFaults = RealWindow;

TEST_F(WindowFaults, SourceUnloadedWhileRecording)
{
    EXPECT_LT(start(), kHangMs);
    ASSERT_TRUE(blocksArrive(5, kDataMs));

    ASSERT_TRUE(pulse->removeSource());
    EXPECT_TRUE(staysQuiet(kQuietMs)) << "the source is gone";
    EXPECT_LT(stop(), kHangMs);
    EXPECT_LT(start(), kHangMs) << "no default source now";
    EXPECT_TRUE(staysQuiet(kQuietMs));
    EXPECT_LT(stop(), kHangMs);

    ASSERT_TRUE(pulse->restoreSource());
    EXPECT_LT(start(), kHangMs);
    EXPECT_TRUE(blocksArrive(5, kDataMs)) << "the source is back";
    EXPECT_LT(stop(), kHangMs);
}

TEST_F(WindowFaults, ServerKilledWhileRecordingAndStartedAgain)
{
    EXPECT_LT(start(), kHangMs);
    ASSERT_TRUE(blocksArrive(5, kDataMs));

    ASSERT_TRUE(pulse->kill());
    EXPECT_TRUE(staysQuiet(kQuietMs)) << "the server is gone";
    EXPECT_LT(stop(), kHangMs);
    EXPECT_LT(start(), kHangMs) << "no server now";
    EXPECT_TRUE(staysQuiet(kQuietMs));
    EXPECT_LT(stop(), kHangMs);

    ASSERT_TRUE(pulse->restart()) << pulse->error();
    EXPECT_LT(start(), kHangMs);
    EXPECT_TRUE(blocksArrive(5, kDataMs)) << "the server is back";
    EXPECT_LT(stop(), kHangMs);
}

TEST_F(WindowFaults, SourceSuspendedAndResumed)
{
    EXPECT_LT(start(), kHangMs);
    ASSERT_TRUE(blocksArrive(5, kDataMs));

    ASSERT_TRUE(pulse->pactl("suspend-source testmic 1"));
    EXPECT_TRUE(staysQuiet(kQuietMs)) << "a suspended source delivers nothing";
    EXPECT_LT(stop(), kHangMs);
    EXPECT_LT(start(), kHangMs) << "starting on a suspended source";

    ASSERT_TRUE(pulse->pactl("suspend-source testmic 0"));
    EXPECT_TRUE(blocksArrive(5, kDataMs)) << "the recording started while suspended goes on";
    EXPECT_LT(stop(), kHangMs);
    EXPECT_LT(start(), kHangMs);
    EXPECT_TRUE(blocksArrive(5, kDataMs));
    EXPECT_LT(stop(), kHangMs);
}

TEST_F(WindowFaults, RateTheDeviceRefuses)
{
    // Beyond the highest rate the audio server takes (PA_RATE_MAX, 384000 per second): the
    // device refuses the format, so the open fails and nothing follows.
    form->WaveIn->setSamples(1'000'000);
    EXPECT_LT(start(), kHangMs);
    EXPECT_TRUE(staysQuiet(kQuietMs));
    EXPECT_EQ(opens, 0) << "a refused open reports nothing";
    EXPECT_LT(stop(), kHangMs);

    select(form->RadioButton6); // "44100 Hz" sets the rate again
    EXPECT_LT(start(), kHangMs);
    EXPECT_TRUE(blocksArrive(5, kDataMs)) << "a rate the device takes records";
    EXPECT_EQ(opens, 1);
    EXPECT_LT(stop(), kHangMs);
}

} // namespace
} // namespace quavera::test
