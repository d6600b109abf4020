// The wave-input API's rules, kept by the shared buffer queue, through the simulated driver.
#include "tests/capture/CaptureTestSupport.h"

#include "platform/standin/wavein/WaveIn.h"

#include <cmath>
#include <numbers>

using namespace quavera;
using namespace quavera::test;

namespace {

// A window that records the driver's messages.
class ApiFixture : public ::testing::Test {
protected:
    // Static, so the captureless handler made in SetUp can reach it. It outlives each test, which
    // is why SetUp clears it.
    static inline std::vector<TMessage> got;
    void SetUp() override
    {
        got.clear();
        window = AllocateHWnd([](TMessage& m) { got.push_back(m); });
        // Mono, 8 bits, 8000 samples a second: 8000 * 1 * 8 / 8 = 8000 bytes a second, in blocks
        // of one byte.
        format = WAVEFORMATEX{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
        for (int i = 0; i < 3; ++i) {
            headers[i] = WAVEHDR{};
            headers[i].lpData = storage[i];
            headers[i].dwBufferLength = sizeof storage[i];
        }
    }
    void TearDown() override { DeallocateHWnd(window); }

    // The window is the callback target, so the driver's reports reach `got` after dispatchPosted
    // has run. On success `handle` is set for the calls that follow.
    MMRESULT open(UINT device = WAVE_MAPPER)
    {
        return waveInOpen(driver, &handle, device, &format, reinterpret_cast<DWORD_PTR>(window),
                          0, CALLBACK_WINDOW);
    }
    // A header has to be prepared before it can be queued. Success is zero, so a failed
    // preparation returns its own code and nothing is queued.
    MMRESULT queue(WAVEHDR& h)
    {
        if (MMRESULT r = waveInPrepareHeader(driver, handle, &h, sizeof h))
            return r;
        return waveInAddBuffer(driver, handle, &h, sizeof h);
    }
    std::vector<UINT> messages() const
    {
        std::vector<UINT> ids;
        for (const TMessage& m : got)
            ids.push_back(m.Msg);
        return ids;
    }

    // Two devices, so the valid numbers are 0 and 1, and opening device 2 is refused.
    SimulatedWaveInDriver driver{2};
    HWND window = nullptr;
    HWAVEIN handle = nullptr;
    WAVEFORMATEX format{};
    // At one byte a sample, each buffer holds 16 samples.
    char storage[3][16];
    WAVEHDR headers[3];
};

TEST_F(ApiFixture, OpenReportsThroughTheWindowAndRefusesBadArguments)
{
    EXPECT_EQ(waveInOpen(driver, &handle, 0, &format, reinterpret_cast<DWORD_PTR>(window), 0,
                         0x30000),
              MMSYSERR_INVALFLAG);
    EXPECT_EQ(waveInOpen(driver, nullptr, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);
    EXPECT_EQ(open(2), MMSYSERR_BADDEVICEID);
    format.nBlockAlign = 2; // disagrees with one 8-bit channel
    EXPECT_EQ(open(), WAVERR_BADFORMAT);
    format.nBlockAlign = 1;
    // Reports are posted, so without this an empty `got` would prove nothing.
    dispatchPosted();
    EXPECT_TRUE(got.empty()) << "a failed open reports nothing";

    ASSERT_EQ(open(1), MMSYSERR_NOERROR);
    EXPECT_NE(handle, nullptr);
    // Device 0 is free, yet the open is refused: while device 1 is open, the driver gives out no
    // second handle.
    HWAVEIN other = nullptr;
    EXPECT_EQ(waveInOpen(driver, &other, 0, &format, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
    dispatchPosted();
    ASSERT_EQ(messages(), std::vector<UINT>{MM_WIM_OPEN});
    EXPECT_EQ(got[0].WParam, reinterpret_cast<WPARAM>(handle));
    EXPECT_EQ(waveInGetNumDevs(driver), 2u);

    // With no device at all even the mapper finds nothing, and the error differs from the one for
    // a device number out of range.
    driver.setDeviceCount(0);
    waveInClose(driver, handle);
    EXPECT_EQ(open(), MMSYSERR_NODRIVER);
}

// Takes one header through its whole life: unprepared, prepared, queued, done, unprepared. The
// flags are compared as a whole word, so a stray extra bit fails too.
TEST_F(ApiFixture, HeaderRules)
{
    ASSERT_EQ(open(), MMSYSERR_NOERROR);
    WAVEHDR& h = headers[0];
    EXPECT_EQ(waveInAddBuffer(driver, handle, &h, sizeof h), WAVERR_UNPREPARED);
    EXPECT_EQ(waveInPrepareHeader(driver, handle, &h, 32), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInPrepareHeader(driver, handle, &h, sizeof h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInPrepareHeader(driver, handle, &h, sizeof h), MMSYSERR_NOERROR)
        << "a prepared header prepares again";
    EXPECT_EQ(h.dwFlags, WHDR_PREPARED);
    EXPECT_EQ(waveInAddBuffer(driver, handle, &h, sizeof h), MMSYSERR_NOERROR);
    EXPECT_EQ(h.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
    EXPECT_EQ(waveInAddBuffer(driver, handle, &h, sizeof h), WAVERR_STILLPLAYING);
    // A queued header belongs to the driver. Neither the header nor the device can be let go until
    // a reset has handed the buffer back.
    EXPECT_EQ(waveInUnprepareHeader(driver, handle, &h, sizeof h), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveInClose(driver, handle), WAVERR_STILLPLAYING) << "buffers still queued";
    EXPECT_EQ(waveInReset(driver, handle), MMSYSERR_NOERROR);
    EXPECT_EQ(h.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(waveInUnprepareHeader(driver, handle, &h, sizeof h), MMSYSERR_NOERROR);
    // Unpreparing clears the prepared bit alone; the done bit stays.
    EXPECT_EQ(h.dwFlags, WHDR_DONE);
    EXPECT_EQ(waveInClose(driver, handle), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInStart(driver, handle), MMSYSERR_INVALHANDLE) << "the handle is gone";
    dispatchPosted();
    // The single data message comes from the reset, although nothing was recorded into the buffer.
    EXPECT_EQ(messages(), (std::vector<UINT>{MM_WIM_OPEN, MM_WIM_DATA, MM_WIM_CLOSE}));
}

TEST_F(ApiFixture, BuffersFillInOrderAndStopResetHandThemBack)
{
    ASSERT_EQ(open(), MMSYSERR_NOERROR);
    for (WAVEHDR& h : headers)
        ASSERT_EQ(queue(h), MMSYSERR_NOERROR);
    EXPECT_EQ(driver.feed(ramp(20)), 0u) << "not started: the device hears nothing";
    ASSERT_EQ(waveInStart(driver, handle), MMSYSERR_NOERROR);
    // Of the 20 bytes, 16 fill the first buffer and 4 go into the second.
    EXPECT_EQ(driver.feed(ramp(20)), 20u);
    EXPECT_EQ(headers[0].dwBytesRecorded, 16u);
    EXPECT_TRUE(headers[0].dwFlags & WHDR_DONE);
    EXPECT_EQ(headers[1].dwBytesRecorded, 4u);
    // The second buffer carries on where the first ended, with no byte dropped or repeated at the
    // boundary.
    EXPECT_EQ(std::vector<std::uint8_t>(storage[1], storage[1] + 4), ramp(4, 16));

    EXPECT_EQ(waveInStop(driver, handle), MMSYSERR_NOERROR);
    EXPECT_TRUE(headers[1].dwFlags & WHDR_DONE) << "stop returns the buffer cut short";
    EXPECT_TRUE(headers[2].dwFlags & WHDR_INQUEUE) << "an empty one stays queued";
    EXPECT_EQ(waveInReset(driver, handle), MMSYSERR_NOERROR);
    EXPECT_TRUE(headers[2].dwFlags & WHDR_DONE);
    EXPECT_EQ(headers[2].dwBytesRecorded, 0u);

    dispatchPosted();
    ASSERT_EQ(messages(), (std::vector<UINT>{MM_WIM_OPEN, MM_WIM_DATA, MM_WIM_DATA, MM_WIM_DATA}));
    // Message 0 is the open report, hence 1 + i. LParam carries the header's address, and the
    // headers come back in the order they were queued.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(got[1 + i].LParam, reinterpret_cast<LPARAM>(&headers[i]));
    // The 20 bytes fed before the start do not count as lost either.
    EXPECT_EQ(driver.lostBytes(), 0u);
}

// With no buffer queued all 10 bytes are lost. The later 40 bytes meet one buffer of 16, so 24
// more are lost, 34 in all.
TEST_F(ApiFixture, AudioWithoutAQueuedBufferIsLostAndCounted)
{
    ASSERT_EQ(open(), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInStart(driver, handle), MMSYSERR_NOERROR);
    EXPECT_EQ(driver.feed(ramp(10)), 0u);
    ASSERT_EQ(queue(headers[0]), MMSYSERR_NOERROR);
    EXPECT_EQ(driver.feed(ramp(40)), 16u);
    EXPECT_EQ(driver.lostBytes(), 10u + 24u);
}

// Feeds one period of a sine and decodes it from the raw bytes. One byte more than the buffer
// holds is asked for, so the returned count shows that filling stops at the buffer's end.
TEST_F(ApiFixture, SineInTheOpenedFormat)
{
    struct Case {
        WORD channels, bits;
    };
    for (Case c : {Case{1, 8}, Case{2, 16}}) {
        // Byte rate and block size follow from channels and bits: 8000 and 1 for mono at 8 bits,
        // 8000 * 2 * 16 / 8 = 32000 and 4 for stereo at 16 bits.
        format = WAVEFORMATEX{WAVE_FORMAT_PCM, c.channels, 8000,
                              DWORD(8000 * c.channels * c.bits / 8),
                              WORD(c.channels * c.bits / 8), c.bits, 0};
        ASSERT_EQ(open(), MMSYSERR_NOERROR);
        // Eight frames: 8 bytes in the first case, 32 in the second.
        std::vector<char> block(8 * format.nBlockAlign);
        WAVEHDR h{};
        h.lpData = block.data();
        h.dwBufferLength = DWORD(block.size());
        ASSERT_EQ(queue(h), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInStart(driver, handle), MMSYSERR_NOERROR);
        // 1000 Hz at 8000 samples per second: eight samples per period.
        EXPECT_EQ(driver.feedSine(1000, 0.5, block.size() + 1), block.size());
        for (int n = 0; n < 8; ++n) {
            const double expected = 0.5 * std::sin(2 * std::numbers::pi * n / 8);
            for (int ch = 0; ch < c.channels; ++ch) {
                const char* s = block.data() + n * format.nBlockAlign + ch * c.bits / 8;
                // 8-bit samples are unsigned around 128; 16-bit ones are signed, low byte first.
                // The casts to unsigned bytes keep the sign of a plain char from spoiling the
                // upper bits.
                const double value =
                    c.bits == 8 ? (static_cast<std::uint8_t>(*s) - 128) / 127.0
                                : static_cast<std::int16_t>(
                                      static_cast<std::uint8_t>(s[0]) |
                                      (static_cast<std::uint8_t>(s[1]) << 8)) /
                                      32767.0;
                // One 8-bit step is 1/127, about 0.008, so rounding either way passes: at n = 2
                // the expected 0.5 may be stored as 191 (0.496) or 192 (0.504).
                EXPECT_NEAR(value, expected, 0.01) << "sample " << n << " channel " << ch;
            }
        }
        // `h` and `block` end with this pass, so the driver has to give the buffer up first. The
        // close also frees the device for the next format.
        waveInReset(driver, handle);
        waveInClose(driver, handle);
    }
}

} // namespace
