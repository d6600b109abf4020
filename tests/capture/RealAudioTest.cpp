// TEnhWaveIn on the Qt Multimedia driver, recording a tone from a private PulseAudio
// server that the test starts itself. These tests fail when the server cannot start.
#include "CaptureTestSupport.h"
#include "PrivatePulse.h"

#include "platform/wavein/QtAudioWaveInDriver.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <cmath>
#include <complex>
#include <numbers>

using namespace quavera;
using namespace quavera::test;

namespace {

constexpr int kRate = 22050;
constexpr int kBlock = 2048;
constexpr int kPoints = 512;
constexpr int kToneBin = 48; // the tone sits at the centre of this bin
constexpr double kToneHz = kToneBin * double(kRate) / kPoints; // 2067.1875 Hz

// The bin with the largest magnitude of a plain 512-point DFT of unsigned 8-bit samples.
int peakBin(const std::uint8_t* samples)
{
    int best = 0;
    double bestMagnitude = -1;
    for (int k = 1; k < kPoints / 2; ++k) {
        std::complex<double> sum;
        for (int n = 0; n < kPoints; ++n)
            sum += (samples[n] - 128.0) *
                   std::polar(1.0, -2 * std::numbers::pi * k * n / kPoints);
        if (std::abs(sum) > bestMagnitude) {
            bestMagnitude = std::abs(sum);
            best = k;
        }
    }
    return best;
}

class RealCapture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!pulse)
            pulse = new PrivatePulse(kToneHz); // one per process: Qt connects once
    }
    static void TearDownTestSuite()
    {
        delete pulse;
        pulse = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(pulse->running()) << pulse->error();
        driver = std::make_unique<QtAudioWaveInDriver>();
        waveIn = new TEnhWaveIn(&owner, *driver);
        waveIn->setSamples(kRate);
        waveIn->setBufferSize(kBlock);
        waveIn->setMaxBuffers(3);
        log.attach(*waveIn);
        waveIn->OnData = [this](QObject*, char* data, std::int32_t size) {
            if (bytes == 0)
                sinceFirstBlock.start();
            bytes += size;
            sizes.push_back(size);
            onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            last.assign(reinterpret_cast<std::uint8_t*>(data),
                        reinterpret_cast<std::uint8_t*>(data) + size);
        };
    }
    void TearDown() override
    {
        delete waveIn;
        driver.reset();
    }
    bool waitForData(int timeoutMs)
    {
        const std::int64_t before = bytes;
        return QTest::qWaitFor([&] { return bytes > before; }, timeoutMs);
    }

    static inline PrivatePulse* pulse = nullptr;
    std::unique_ptr<QtAudioWaveInDriver> driver;
    QObject owner;
    TEnhWaveIn* waveIn = nullptr;
    EventLog log;
    std::int64_t bytes = 0;
    std::vector<std::int32_t> sizes;
    std::vector<std::uint8_t> last;
    bool onGuiThread = true;
    QElapsedTimer sinceFirstBlock;
};

TEST_F(RealCapture, BlocksArriveAtTheRecordingRateWithTheToneInTheRightBin)
{
    waveIn->Open();
    ASSERT_TRUE(waitForData(5000)) << "no block within 5 s";
    const std::int64_t first = bytes;
    QTest::qWait(2000);
    const std::int64_t recorded = bytes - first;
    const double seconds = sinceFirstBlock.nsecsElapsed() / 1e9;
    const double rate = recorded / seconds;
    // The rate recorded at, told from its neighbours (half and twice it); how closely the
    // server keeps time on a busy machine is for scripts/bench.
    EXPECT_NEAR(rate, kRate, kRate / 3.0) << recorded << " bytes in " << seconds << " s";
    EXPECT_EQ(driver->lostBytes(), 0u) << "no bytes lost while the handler keeps up";
    EXPECT_TRUE(onGuiThread);
    for (std::int32_t size : sizes)
        EXPECT_EQ(size, kBlock);

    ASSERT_EQ(last.size(), std::size_t(kBlock));
    EXPECT_EQ(peakBin(last.data()), kToneBin);

    waveIn->Close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.count("close") == 1; }, 2000));
    EXPECT_EQ(log.count("open"), 1);
    const std::int64_t atClose = bytes;
    QTest::qWait(300);
    EXPECT_EQ(bytes, atClose) << "no data after Close";
}

TEST_F(RealCapture, HandlerThatFallsBehindCostsBytesThatTheDriverCounts)
{
    int slowBlocks = 3;
    auto record = waveIn->OnData;
    waveIn->OnData = [&](QObject* sender, char* data, std::int32_t size) {
        record(sender, data, size);
        if (slowBlocks-- > 0)
            QThread::msleep(400); // four blocks' time, with two spare buffers
    };
    waveIn->Open();
    ASSERT_TRUE(waitForData(5000));
    QTest::qWait(1500);
    EXPECT_GT(driver->lostBytes(), 0u);
    const std::uint64_t lost = driver->lostBytes();
    EXPECT_TRUE(waitForData(2000)) << "recording goes on once the handler keeps up";
    QTest::qWait(500);
    EXPECT_EQ(driver->lostBytes(), lost);
    waveIn->Close();
}

TEST_F(RealCapture, ReopenAfterCloseRecordsAgain)
{
    for (int round = 0; round < 3; ++round) {
        waveIn->Open();
        ASSERT_TRUE(waitForData(5000)) << "round " << round;
        waveIn->Close();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.count("close") == 3; }, 2000));
    EXPECT_EQ(log.count("open"), 3);
}

TEST_F(RealCapture, DeviceThatDoesNotExistOrRefusedFormatGivesNoEvent)
{
    ASSERT_GE(driver->deviceCount(), 1u);
    ASSERT_LT(driver->deviceCount(), 10u);
    waveIn->setDevice(wvDevice9);
    waveIn->Open();
    QTest::qWait(500);
    EXPECT_TRUE(log.events.empty());
    waveIn->Close();

    waveIn->setDevice(wvMapper);
    waveIn->setSampleBits(12);
    waveIn->Open();
    QTest::qWait(300);
    EXPECT_TRUE(log.events.empty());
    waveIn->Close();
    QTest::qWait(100);
    EXPECT_TRUE(log.events.empty());

    waveIn->setSampleBits(8);
    waveIn->setDevice(wvDevice0);
    waveIn->Open();
    EXPECT_TRUE(waitForData(5000)) << "device 0 exists";
}

TEST_F(RealCapture, DeviceLostWhileRecordingStopsDataAndCloseAndOpenStillWork)
{
    waveIn->Open();
    ASSERT_TRUE(waitForData(5000));
    ASSERT_TRUE(pulse->removeSource());
    QTest::qWait(500);
    const std::int64_t afterLoss = bytes;
    QTest::qWait(500);
    EXPECT_EQ(bytes, afterLoss) << "data stops";
    waveIn->Close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.count("close") == 1; }, 2000));

    waveIn->Open(); // no input any more: nothing happens
    QTest::qWait(300);
    waveIn->Close();

    ASSERT_TRUE(pulse->restoreSource());
    QTest::qWait(300);
    waveIn->Open();
    EXPECT_TRUE(waitForData(5000)) << "the device is back";
    waveIn->Close();
}

TEST_F(RealCapture, ServerGoneWhileRecordingStopsDataAndCloseAndOpenStillWork)
{
    waveIn->Open();
    ASSERT_TRUE(waitForData(5000));
    ASSERT_TRUE(pulse->kill());
    QTest::qWait(500);
    const std::int64_t afterLoss = bytes;
    QTest::qWait(500);
    EXPECT_EQ(bytes, afterLoss) << "data stops";
    QElapsedTimer closing;
    closing.start();
    waveIn->Close();
    waveIn->Open();
    waveIn->Close();
    EXPECT_LT(closing.elapsed(), 3000) << "no hang";

    // A server that comes back: opening again must not hang or crash. Whether data flows
    // again depends on Qt Multimedia reconnecting (it does in a fresh process, not always
    // after earlier device changes), so it is reported, not required.
    ASSERT_TRUE(pulse->restart()) << pulse->error();
    QTest::qWait(500);
    closing.restart();
    waveIn->Open();
    const bool dataAgain = waitForData(3000);
    waveIn->Close();
    EXPECT_LT(closing.elapsed(), 5000) << "no hang";
    RecordProperty("data_after_server_restart", dataAgain ? "yes" : "no");
}

} // namespace
