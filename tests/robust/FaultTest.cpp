// What real desktops do to an audio program, done to the window while it records from the
// private server: the source goes away, the server dies and comes back, the source is
// suspended and resumed, the device refuses the rate. In each case "Stop" and a new "Start"
// return promptly, nothing crashes, and blocks flow again once the device is back.
#include "RealWindow.h"

namespace quavera::test {
namespace {

constexpr int kPromptMs = 2000;     // "Stop" or "Start" that takes longer counts as a hang
constexpr int kDataMs = 8000;       // blocks must flow within this once there is a device
constexpr int kQuietMs = 800;

using WindowFaults = RealWindow;

TEST_F(WindowFaults, SourceUnloadedWhileRecording)
{
    EXPECT_LT(start(), kPromptMs);
    ASSERT_TRUE(blocksArrive(5, kDataMs));

    // The sink goes too, or the server moves the stream to the sink's monitor.
    ASSERT_TRUE(pulse->pactl("unload-module module-remap-source"));
    ASSERT_TRUE(pulse->pactl("unload-module module-null-sink"));
    EXPECT_TRUE(staysQuiet(kQuietMs)) << "the source is gone";
    EXPECT_LT(stop(), kPromptMs);
    EXPECT_LT(start(), kPromptMs) << "no default source now";
    EXPECT_TRUE(staysQuiet(kQuietMs));
    EXPECT_LT(stop(), kPromptMs);

    ASSERT_TRUE(pulse->pactl("load-module module-null-sink sink_name=test"));
    ASSERT_TRUE(pulse->pactl("load-module module-remap-source master=test.monitor source_name=testmic"));
    ASSERT_TRUE(pulse->pactl("set-default-source testmic"));
    ASSERT_TRUE(pulse->setTone(kToneHz));
    EXPECT_LT(start(), kPromptMs);
    EXPECT_TRUE(blocksArrive(5, kDataMs)) << "the source is back";
    EXPECT_LT(stop(), kPromptMs);
}

TEST_F(WindowFaults, ServerKilledWhileRecordingAndStartedAgain)
{
    EXPECT_LT(start(), kPromptMs);
    ASSERT_TRUE(blocksArrive(5, kDataMs));

    ASSERT_TRUE(pulse->kill());
    EXPECT_TRUE(staysQuiet(kQuietMs)) << "the server is gone";
    EXPECT_LT(stop(), kPromptMs);
    EXPECT_LT(start(), kPromptMs) << "no server now";
    EXPECT_TRUE(staysQuiet(kQuietMs));
    EXPECT_LT(stop(), kPromptMs);

    ASSERT_TRUE(pulse->restart()) << pulse->error();
    EXPECT_LT(start(), kPromptMs);
    EXPECT_TRUE(blocksArrive(5, kDataMs)) << "the server is back";
    EXPECT_LT(stop(), kPromptMs);
}

TEST_F(WindowFaults, SourceSuspendedAndResumed)
{
    EXPECT_LT(start(), kPromptMs);
    ASSERT_TRUE(blocksArrive(5, kDataMs));

    ASSERT_TRUE(pulse->pactl("suspend-source testmic 1"));
    EXPECT_TRUE(staysQuiet(kQuietMs)) << "a suspended source delivers nothing";
    EXPECT_LT(stop(), kPromptMs);
    EXPECT_LT(start(), kPromptMs) << "starting on a suspended source";

    ASSERT_TRUE(pulse->pactl("suspend-source testmic 0"));
    EXPECT_TRUE(blocksArrive(5, kDataMs)) << "the recording started while suspended goes on";
    EXPECT_LT(stop(), kPromptMs);
    EXPECT_LT(start(), kPromptMs);
    EXPECT_TRUE(blocksArrive(5, kDataMs));
    EXPECT_LT(stop(), kPromptMs);
}

TEST_F(WindowFaults, RateTheDeviceRefuses)
{
    // Beyond the highest rate the audio server takes (PA_RATE_MAX, 384000 per second): the
    // device refuses the format, so the open fails and nothing follows.
    form->WaveIn->setSamples(1'000'000);
    EXPECT_LT(start(), kPromptMs);
    EXPECT_TRUE(staysQuiet(kQuietMs));
    EXPECT_EQ(opens, 0) << "a refused open reports nothing";
    EXPECT_LT(stop(), kPromptMs);

    select(form->RadioButton6); // "44100 Hz" sets the rate again
    EXPECT_LT(start(), kPromptMs);
    EXPECT_TRUE(blocksArrive(5, kDataMs)) << "a rate the device takes records";
    EXPECT_EQ(opens, 1);
    EXPECT_LT(stop(), kPromptMs);
}

} // namespace
} // namespace quavera::test
