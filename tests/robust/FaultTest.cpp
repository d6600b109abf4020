// What real desktops do to an audio program, done to the window while it records from the
// private server: the source goes away, the server dies and comes back, the source is
// suspended or the server stopped, the device refuses the rate. In each case "Stop" and a
// new "Start" return, the window goes on handling its events, nothing crashes, and blocks
// flow again once the device is back, without a new "Start".
#include "tests/support/RealWindow.h"

#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>

namespace quavera::test {
namespace {

constexpr int kHangMs = 20000;      // "Stop" or "Start" that takes longer hangs; how long
                                    // they take is for scripts/bench
constexpr int kDataMs = 8000;       // blocks must flow within this once there is a device
constexpr int kQuietMs = 800;
// A window that does not get to its events for this long is frozen (the driver's own
// bound on a wait is far below it).
constexpr int kFrozenMs = 500;

class WindowFaults : public RealWindow {
protected:
    // Runs the event loop for forMs with a timer ticking every 20 ms; returns the longest
    // time between two ticks (or the start, or the end).
    std::int64_t longestTickGapMs(int forMs)
    {
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0, longest = 0;
        QTimer ticker;
        ticker.setInterval(20);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, clock.elapsed() - lastTick);
            lastTick = clock.elapsed();
        });
        ticker.start();
        QTest::qWait(forMs);
        return std::max(longest, clock.elapsed() - lastTick);
    }
    void startWhileTheInputGivesNothing(const std::function<bool()>& inject,
                                        const std::function<bool()>& undo);
};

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

    EXPECT_LT(start(), kHangMs);
    ASSERT_TRUE(pulse->restoreSource());
    EXPECT_TRUE(blocksArrive(5, kDataMs)) << "the recording started with no source records now";
    EXPECT_LT(stop(), kHangMs);
    EXPECT_LT(start(), kHangMs);
    EXPECT_TRUE(blocksArrive(5, kDataMs));
    EXPECT_LT(stop(), kHangMs);
}

TEST_F(WindowFaults, ServerKilledWhileRecordingAndStartedAgain)
{
    EXPECT_LT(start(), kHangMs);
    ASSERT_TRUE(blocksArrive(5, kDataMs));

    ASSERT_TRUE(pulse->kill());
    QElapsedTimer outage;
    outage.start();
    EXPECT_TRUE(staysQuiet(kQuietMs)) << "the server is gone";
    EXPECT_LT(stop(), kHangMs);
    EXPECT_LT(start(), kHangMs) << "no server now";
    EXPECT_LT(longestTickGapMs(300), kFrozenMs);

    // Down for 6 s, longer than the driver's quick retries last.
    QTest::qWait(static_cast<int>(std::max<std::int64_t>(0, 6000 - outage.elapsed())));
    ASSERT_TRUE(pulse->restart()) << pulse->error();
    EXPECT_TRUE(blocksArrive(5, kDataMs)) << "the recording started during the outage records";
    EXPECT_LT(stop(), kHangMs);
    EXPECT_LT(start(), kHangMs);
    EXPECT_TRUE(blocksArrive(5, kDataMs)) << "and so does a new one";
    EXPECT_LT(stop(), kHangMs);
}

// The window must not wait for the input while it opens it: not in "Start", not in
// handling the open notification that follows. `inject` makes the input give nothing
// without going away, `undo` gives it back.
void WindowFaults::startWhileTheInputGivesNothing(const std::function<bool()>& inject,
                                                  const std::function<bool()>& undo)
{
    EXPECT_LT(start(), kHangMs);
    ASSERT_TRUE(blocksArrive(5, kDataMs));
    ASSERT_TRUE(inject());
    EXPECT_TRUE(staysQuiet(kQuietMs)) << "no data meanwhile";
    EXPECT_LT(stop(), kFrozenMs);

    EXPECT_LT(start(), kFrozenMs);
    EXPECT_LT(longestTickGapMs(1000), kFrozenMs) << "the window goes on";
    EXPECT_LT(stop(), kFrozenMs) << "\"Stop\" works";
    EXPECT_LT(start(), kFrozenMs);
    EXPECT_LT(longestTickGapMs(300), kFrozenMs);

    ASSERT_TRUE(undo());
    EXPECT_TRUE(blocksArrive(5, kDataMs)) << "the recording started meanwhile goes on";
    EXPECT_LT(stop(), kHangMs);
}

// PulseAudio's only: PipeWire resumes a suspended source at once while a stream records
// from it, so the suspend never takes hold there.
TEST_F(WindowFaults, StartOnASuspendedSourceLeavesTheWindowFree)
{
    startWhileTheInputGivesNothing([&] { return pulse->pactl("suspend-source testmic 1"); },
                                   [&] { return pulse->pactl("suspend-source testmic 0"); });
}

TEST_F(WindowFaults, StartOnAStoppedServerLeavesTheWindowFree)
{
    startWhileTheInputGivesNothing([&] { return pulse->stall(); }, [&] { return pulse->resume(); });
}

// Longer than libpulse waits for an answer (30 s): the requests it gives up on are still
// carried out by the server once it runs again, so the driver must leave nothing of them
// there. "Start", "Stop", "Start" while the server is stopped for 40 s.
TEST_F(WindowFaults, StallLongerThanTheReplyTimeoutLeavesOneRecordingAndNoneAfterStop)
{
    constexpr int kStallMs = 40000;
    ASSERT_TRUE(pulse->stall());
    QElapsedTimer stalled;
    stalled.start();
    EXPECT_LT(start(), kFrozenMs);
    EXPECT_LT(longestTickGapMs(1000), kFrozenMs);
    EXPECT_LT(stop(), kFrozenMs);
    EXPECT_LT(longestTickGapMs(1000), kFrozenMs);
    EXPECT_LT(start(), kFrozenMs);
    EXPECT_LT(longestTickGapMs(static_cast<int>(kStallMs - stalled.elapsed())), kFrozenMs)
        << "the window goes on through the stall";
    ASSERT_TRUE(pulse->resume());

    EXPECT_TRUE(blocksArrive(1, 2000)) << "recording within 2 s of the server running again";
    QTest::qWait(1000); // what the server still had queued is carried out by now
    EXPECT_EQ(pulse->programStreams(), std::optional<int>(1)) << "exactly one recording";
    EXPECT_LT(stop(), kHangMs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pulse->programStreams() == std::optional<int>(0); }, 3000))
        << "no recording left after \"Stop\"";
    QTest::qWait(2000);
    EXPECT_EQ(pulse->programStreams(), std::optional<int>(0)) << "and none turns up later";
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
