// Many recordings on the real driver: 500 Start/Stop cycles through every rate in both
// display modes, then windows closed while they record. Resident memory must settle (no
// more than 2 MB above its level after a warm-up), and nothing may be left behind: every
// header the component prepared is unprepared (so its buffer is freed), every open device
// is closed, and the hidden window of each closed main window is gone.
#include "tests/support/RealWindow.h"
#include "platform/standin/winmsg/WinMsg.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace quavera::test {
namespace {

// The real driver, counting what the component asks of it.
class CountingDriver : public PulseWaveInDriver {
public:
    CountingDriver() : PulseWaveInDriver("Quavera test") {}
    MMRESULT open(HWAVEIN* handle, UINT deviceId, const WAVEFORMATEX& format, HWND window) override
    {
        const MMRESULT result = PulseWaveInDriver::open(handle, deviceId, format, window);
        if (result == MMSYSERR_NOERROR) {
            ++openDevices;
            windows.insert(window);
        }
        return result;
    }
    MMRESULT close(HWAVEIN handle) override
    {
        const MMRESULT result = PulseWaveInDriver::close(handle);
        if (result == MMSYSERR_NOERROR)
            --openDevices;
        return result;
    }
    MMRESULT prepare(HWAVEIN handle, WAVEHDR& header) override
    {
        const MMRESULT result = PulseWaveInDriver::prepare(handle, header);
        if (result == MMSYSERR_NOERROR)
            prepared.insert(&header);
        return result;
    }
    MMRESULT unprepare(HWAVEIN handle, WAVEHDR& header) override
    {
        prepared.erase(&header); // the component frees the buffer right after
        return PulseWaveInDriver::unprepare(handle, header);
    }

    int openDevices = 0;
    std::set<const WAVEHDR*> prepared;
    std::set<HWND> windows; // the callback windows devices were opened for
};

long residentKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

class Stress : public RealWindow {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pulse->running()) << pulse->error();
        counting = new CountingDriver;
        driver.reset(counting);
        makeWindow();
    }
    // One recording: Start, wait until the ring is queued (and, now and then, for a block),
    // Stop; then nothing of it may be left.
    void cycle(QRadioButton* mode, QRadioButton* rate, bool waitForBlock)
    {
        select(mode);
        select(rate);
        const int opened = opens;
        start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return opens > opened; }, 5000)) << "the open is reported";
        if (waitForBlock) {
            ASSERT_TRUE(blocksArrive(1, 5000)) << "data flows";
        }
        stop();
        ASSERT_EQ(counting->openDevices, 0) << "the device is closed";
        ASSERT_TRUE(counting->prepared.empty()) << "every buffer is given back";
    }

    CountingDriver* counting = nullptr; // owned by `driver`
};

TEST_F(Stress, FiveHundredStartStopCyclesAndWindowsClosedWhileRecording)
{
    QRadioButton* const modes[] = {form->RadioButton1, form->RadioButton2};
    QRadioButton* const rates[] = {form->RadioButton8, form->RadioButton7, form->RadioButton3,
                                   form->RadioButton5, form->RadioButton4, form->RadioButton6};
    constexpr int kCycles = 500;
    constexpr int kWarmUp = 50;
    long settled = 0;
    for (int i = 0; i < kCycles; ++i) {
        if (i == kWarmUp)
            settled = residentKb();
        // Every combination in turn; every tenth cycle also waits for data.
        cycle(modes[(i / 6) % 2], rates[i % 6], i % 10 == 0);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(blocks, kCycles / 10 - 1);

    // Windows closed while they record: each closes its device first and takes its hidden
    // window with it; nothing fires afterwards.
    for (int i = 0; i < 20; ++i) {
        const int opened = opens;
        start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return opens > opened; }, 5000));
        ASSERT_TRUE(blocksArrive(1, 5000));
        closeWindow();
        EXPECT_EQ(counting->openDevices, 0);
        EXPECT_TRUE(counting->prepared.empty());
        const std::int64_t after = blocks;
        QTest::qWait(50);
        EXPECT_EQ(blocks, after) << "no block after the window closed";
        makeWindow();
    }
    closeWindow();
    for (HWND window : counting->windows)
        EXPECT_FALSE(IsWindow(window)) << "a hidden window left behind";
    // Nor on the server: every recording stream ended there too, also those stopped
    // before the server had answered their creation. (The remapped source's own stream
    // belongs to no client.)
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return pulse->shell(
                "test -z \"$(pactl list short source-outputs | awk '$3 != \"-\"')\"");
        },
        3000))
        << "recording streams left on the server";

    const long grown = residentKb() - settled;
    RecordProperty("resident_growth_kb", std::to_string(grown));
    std::printf("resident size after the warm-up %ld kB, growth over the rest %ld kB\n",
                settled, grown);
#if defined(__SANITIZE_ADDRESS__)
    // The address checker holds freed memory back on purpose (and its leak checker looks
    // for leaks at exit), so the resident size says nothing in that build.
#else
    EXPECT_LE(grown, 2048) << "resident size grew by " << grown << " kB";
#endif
}

} // namespace
} // namespace quavera::test
