// TEnhWaveIn on the real driver, recording a tone from a private PulseAudio
// server that the test starts itself. These tests fail when the server cannot start.
#include "CaptureTestSupport.h"
#include "PrivatePulse.h"
#include "StopProcess.h"

#include "platform/backend/PulseWaveInDriver.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <complex>
#include <map>
#include <numbers>
#include <sstream>
#include <unistd.h>

using namespace quavera;
using namespace quavera::test;

namespace {

constexpr int kRate = 22050;
constexpr int kBlock = 2048;
constexpr int kPoints = 512;
constexpr int kToneBin = 48; // the tone sits at the centre of this bin
constexpr double kToneHz = kToneBin * double(kRate) / kPoints; // 2067.1875 Hz
constexpr int kOtherToneBin = 80; // the second source's tone
constexpr double kOtherToneHz = kOtherToneBin * double(kRate) / kPoints; // 3445.3125 Hz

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

// The entries of `pactl list WHAT` that carry application.id = "org.quavera.Quavera".
using Properties = PrivatePulse::Properties;
std::vector<Properties> entriesOfQuavera(const std::optional<std::vector<Properties>>& listed)
{
    std::vector<Properties> entries;
    for (const auto& entry : listed.value_or(std::vector<Properties>{}))
        if (entry.count("application.id") && entry.at("application.id") == "org.quavera.Quavera")
            entries.push_back(entry);
    return entries;
}

// The server's own list of sources: the Name and Description of each, in its order.
std::vector<AudioSource> serverSources(const std::string& listing)
{
    std::vector<AudioSource> out;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const auto start = line.find_first_not_of("\t ");
        if (start == std::string::npos)
            continue;
        if (line.compare(start, 6, "Name: ") == 0)
            out.push_back({line.substr(start + 6), ""});
        else if (line.compare(start, 13, "Description: ") == 0 && !out.empty())
            out.back().description = line.substr(start + 13);
    }
    return out;
}

// What this process writes to stderr from construction until text() is called.
class StderrCapture {
public:
    StderrCapture() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO))
    {
        std::fflush(stderr);
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture()
    {
        restore();
        std::fclose(file_);
    }
    std::string text()
    {
        restore();
        std::string out;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;)
            out += static_cast<char>(c);
        return out;
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_;
};

class RealCapture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!pulse)
            pulse = new PrivatePulse(kToneHz); // one per process: it takes a second to start
    }
    static void TearDownTestSuite()
    {
        delete pulse;
        pulse = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(pulse->running()) << pulse->error();
        makeDriver("Quavera test");
    }
    // A driver that shows itself to the server as clientName, and a component on it.
    void makeDriver(const std::string& clientName)
    {
        delete waveIn;
        driver.reset();
        driver = std::make_unique<PulseWaveInDriver>(clientName, [this](const std::string& line) {
            lines.push_back(line);
        });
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
        waveIn = nullptr;
        driver.reset();
    }
    bool waitForData(int timeoutMs)
    {
        const std::int64_t before = bytes;
        return QTest::qWaitFor([&] { return bytes > before; }, timeoutMs);
    }
    // Whether, within timeoutMs, a full block arrives whose spectrum peaks in `bin`.
    bool waitForPeak(int bin, int timeoutMs)
    {
        std::size_t seen = sizes.size();
        return QTest::qWaitFor(
            [&] {
                if (sizes.size() == seen || last.size() != std::size_t(kBlock))
                    return false;
                seen = sizes.size();
                return peakBin(last.data()) == bin;
            },
            timeoutMs);
    }

    std::vector<std::string> serverLines() { return lines; }

    static inline PrivatePulse* pulse = nullptr;
    std::vector<std::string> lines;
    std::unique_ptr<PulseWaveInDriver> driver;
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

TEST_F(RealCapture, HandlerThatFallsBehindLosesNothingUntilTheBacklogIsFull)
{
    // Stalls of 400 ms (four blocks' time, with two spare buffers): the bytes wait in the
    // stream, so the bytes handed over still match the time recorded. Then one stall of
    // 3 s, a second longer than the 2 s backlog: that second is lost, and counted.
    std::vector<int> stallsMs = {400, 400, 400};
    auto record = waveIn->OnData;
    waveIn->OnData = [&](QObject* sender, char* data, std::int32_t size) {
        record(sender, data, size);
        if (!stallsMs.empty()) {
            QThread::msleep(static_cast<unsigned long>(stallsMs.front()));
            stallsMs.erase(stallsMs.begin());
        }
    };
    waveIn->Open();
    ASSERT_TRUE(waitForData(5000));
    QTest::qWait(3000);
    const double seconds = sinceFirstBlock.nsecsElapsed() / 1e9;
    EXPECT_NEAR(double(bytes) / seconds, kRate, kRate * 0.2)
        << bytes << " bytes in " << seconds << " s, with 1.2 s of stalls";
    EXPECT_EQ(driver->lostBytes(), 0u);

    stallsMs = {3000};
    ASSERT_TRUE(waitForData(1000));
    QTest::qWait(1000);
    // 3 s at 22050 bytes a second, less the 2 s backlog and the two spare buffers.
    const double lost = double(driver->lostBytes());
    EXPECT_GT(lost, 0.3 * kRate) << lost;
    EXPECT_LT(lost, 1.5 * kRate) << lost;
    EXPECT_TRUE(waitForData(2000)) << "recording goes on once the handler keeps up";
    waveIn->Close();
}

TEST_F(RealCapture, TenSecondStopOfTheProgramIsCountedAsLostWhoeverDroppedIt)
{
    // The server keeps 4 s for the stream and drops the rest; the driver keeps 2 s of what
    // waits. However it is split, what was recorded and not handed over is counted: from
    // just before the stop until the backlog is handed over, the bytes handed over and the
    // bytes counted lost make up the time that passed. (Measured over that stretch alone:
    // on a busy machine PipeWire's test graph, on a timer without realtime priority, keeps
    // a few per cent behind the clock, and a source that lags records nothing to lose.)
    waveIn->Open();
    ASSERT_TRUE(waitForData(5000));
    QTest::qWait(1500); // the server's count is in
    QElapsedTimer sinceStop;
    sinceStop.start();
    const std::int64_t bytesBefore = bytes;
    const std::uint64_t lostBefore = driver->lostBytes();
    stopThisProcessFor(10);
    QTest::qWait(3000); // the backlog is handed over, and the server counted again
    const double recorded = sinceStop.nsecsElapsed() / 1e9 * kRate;
    const double trueLoss = recorded - double(bytes - bytesBefore);
    const double counted = double(driver->lostBytes() - lostBefore);
    EXPECT_GT(trueLoss, 7.5 * kRate) << "a stop of 10 s with 2 s kept at most";
    EXPECT_NEAR(counted, trueLoss, 0.05 * trueLoss)
        << "counted " << counted / kRate << " s of " << trueLoss / kRate << " s lost";
    EXPECT_TRUE(waitForData(2000)) << "recording goes on";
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
    // The list is there once the server has answered (the driver waits for that only
    // briefly, however slow the server).
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver->deviceCount() >= 1; }, 3000));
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

TEST_F(RealCapture, RecordsTheDefaultSourceOfEachOpenAndFollowsItWhileRecording)
{
    ASSERT_TRUE(pulse->addSource("othermic", kOtherToneHz));
    struct Case {
        const char* defaultSource;
        int bin;
    };
    for (const Case& c : {Case{"othermic", kOtherToneBin}, Case{"testmic", kToneBin}}) {
        ASSERT_TRUE(pulse->setDefaultSource(c.defaultSource));
        waveIn->Open();
        EXPECT_TRUE(waitForPeak(c.bin, 3000)) << "the default " << c.defaultSource << " records";
        waveIn->Close();
    }

    waveIn->Open();
    ASSERT_TRUE(waitForPeak(kToneBin, 3000));
    ASSERT_TRUE(pulse->setDefaultSource("othermic"));
    EXPECT_TRUE(waitForPeak(kOtherToneBin, 3000)) << "the recording moves to the new default";
    waveIn->Close();

    // Device numbers name the inputs in the server's order: testmic came first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver->deviceCount() == 2; }, 2000))
        << driver->deviceCount() << " inputs listed";
    for (const Case& c : {Case{"testmic", kToneBin}, Case{"othermic", kOtherToneBin}}) {
        waveIn->setDevice(c.bin == kToneBin ? wvDevice0 : wvDevice1);
        waveIn->Open();
        EXPECT_TRUE(waitForPeak(c.bin, 3000)) << c.defaultSource << " by its number";
        waveIn->Close();
    }
}

TEST_F(RealCapture, DeviceLostWhileRecordingStopsDataQuietlyAndCloseAndOpenStillWork)
{
    waveIn->Open();
    ASSERT_TRUE(waitForData(5000));
    StderrCapture stderrText;
    ASSERT_TRUE(pulse->removeSource());
    QTest::qWait(500);
    const std::int64_t afterLoss = bytes;
    QTest::qWait(500);
    EXPECT_EQ(bytes, afterLoss) << "data stops";
    waveIn->Close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.count("close") == 1; }, 2000));

    waveIn->Open(); // no input any more: it opens and gives no block
    QTest::qWait(1500);
    EXPECT_EQ(bytes, afterLoss);
    waveIn->Close();
    EXPECT_EQ(stderrText.text(), "") << "nothing on stderr while the input is gone";

    ASSERT_TRUE(pulse->restoreSource());
    QTest::qWait(300);
    waveIn->Open();
    EXPECT_TRUE(waitForData(5000)) << "the device is back";
    waveIn->Close();
}

TEST_F(RealCapture, ServerGoneForSixSecondsThenRecordingResumesAndOpensRecord)
{
    // One recording runs through the outage; a second is opened while no server answers.
    waveIn->Open();
    ASSERT_TRUE(waitForData(5000));
    ASSERT_TRUE(pulse->kill());
    QElapsedTimer outage;
    outage.start();
    QTest::qWait(300);
    const std::int64_t afterLoss = bytes;
    QTest::qWait(500);
    EXPECT_EQ(bytes, afterLoss) << "data stops";

    std::int64_t secondBytes = 0;
    auto* second = new TEnhWaveIn(&owner, *driver);
    second->setSamples(8000);
    second->setBufferSize(512);
    second->OnData = [&](QObject*, char*, std::int32_t size) { secondBytes += size; };
    QElapsedTimer call;
    call.start();
    second->Open();
    EXPECT_LT(call.elapsed(), 200) << "no wait for a server that is not there";

    QTest::qWait(static_cast<int>(6000 - outage.elapsed()));
    ASSERT_TRUE(pulse->restart()) << pulse->error();
    EXPECT_TRUE(waitForData(5000)) << "the recording that ran through the outage resumes";
    EXPECT_TRUE(QTest::qWaitFor([&] { return secondBytes > 0; }, 3000))
        << "the one opened during the outage records";

    waveIn->Close();
    waveIn->Open();
    EXPECT_TRUE(waitForData(3000)) << "a new open records";
    waveIn->Close();
    delete second;
    EXPECT_EQ(driver->lostBytes(), 0u);
    // One line as the server went, one as it came back: none for each of the attempts
    // in between, none for each block.
    const auto told = serverLines();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[0].find("went away"), std::string::npos) << told[0];
    EXPECT_NE(told[1].find("answers again"), std::string::npos) << told[1];
}


TEST_F(RealCapture, ClientAndStreamCarryTheProgramsIdentityForMixers)
{
    makeDriver("Quavera");
    waveIn->Open();
    ASSERT_TRUE(waitForData(5000));
    const auto streams = entriesOfQuavera(pulse->listed("source-outputs"));
    ASSERT_EQ(streams.size(), 1u) << "one recording stream of the program";
    const auto clients = entriesOfQuavera(pulse->listed("clients"));
    ASSERT_EQ(clients.size(), 1u) << "one client of the program";
    const Properties expected = {
        {"application.name", "Quavera"},
        {"application.id", "org.quavera.Quavera"},
        {"application.icon_name", "org.quavera.Quavera"},
        {"application.version", "1.2"},
    };
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(streams[0].count(name) ? streams[0].at(name) : "(none)", value) << "stream's " << name;
        EXPECT_EQ(clients[0].count(name) ? clients[0].at(name) : "(none)", value) << "client's " << name;
    }
    EXPECT_EQ(streams[0].count("media.name") ? streams[0].at("media.name") : "(none)",
              "Spectrum analyser input");
    waveIn->Close();
}

TEST_F(RealCapture, DirectoryListsEverySourceWithItsDescriptionAndFollowsTheDefault)
{
    int changes = 0;
    bool onGuiThread = true;
    driver->addChangeListener([&] {
        ++changes;
        onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver->sourcesListed(); }, 3000));
    EXPECT_TRUE(driver->serverAnswers());
    EXPECT_EQ(driver->defaultSourceName(), "testmic");

    ASSERT_TRUE(pulse->addSource("pickedmic", kOtherToneHz, "Picked microphone"));
    const AudioSource picked{"pickedmic", "Picked microphone"};
    const AudioSource pickedMonitor{"pickedmic_sink.monitor", "Monitor of Picked microphone sink"};
    const auto has = [&](const AudioSource& wanted) {
        const auto listed = driver->sources();
        return std::find(listed.begin(), listed.end(), wanted) != listed.end();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return has(picked) && has(pickedMonitor); }, 3000));
    // Exactly what the server lists, in its order, monitors of outputs included.
    EXPECT_EQ(driver->sources(), serverSources(pulse->output("timeout 5 pactl list sources")));
    std::vector<std::string> names;
    for (const auto& source : driver->sources())
        names.push_back(source.name);
    for (const char* name : {"test.monitor", "testmic", "pickedmic_sink.monitor", "pickedmic"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_EQ(driver->deviceCount(), 2u) << "the numbered devices leave the monitors out";

    const int before = changes;
    ASSERT_TRUE(pulse->setDefaultSource("pickedmic"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver->defaultSourceName() == "pickedmic"; }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes > before; }, 1000)) << "listeners learn of it";

    ASSERT_TRUE(pulse->setDefaultSource("testmic"));
    ASSERT_TRUE(pulse->dropSource("pickedmic"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !has(picked) && !has(pickedMonitor); }, 3000));
    EXPECT_TRUE(onGuiThread);
}

TEST_F(RealCapture, ChosenSourceRecordsFromTheNextOpenAndGivesWayToTheFallbackWhenItGoes)
{
    ASSERT_TRUE(pulse->addSource("pickedmic", kOtherToneHz, "Picked microphone"));
    int changes = 0;
    driver->addChangeListener([&] { ++changes; });
    EXPECT_EQ(driver->chosenSource(), "") << "the default until a choice";
    EXPECT_EQ(driver->recordingSourceName(), "") << "nothing open";

    waveIn->Open();
    ASSERT_TRUE(waitForPeak(kToneBin, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver->recordingSourceName() == "testmic"; }, 1000));

    driver->chooseSource("pickedmic");
    EXPECT_EQ(driver->chosenSource(), "pickedmic");
    EXPECT_FALSE(waitForPeak(kOtherToneBin, 1000)) << "the choice waits for the next open";
    EXPECT_EQ(driver->recordingSourceName(), "testmic");
    waveIn->Close();

    waveIn->Open();
    EXPECT_TRUE(waitForPeak(kOtherToneBin, 3000)) << "the chosen source records";
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver->recordingSourceName() == "pickedmic"; }, 1000));

    const int before = changes;
    ASSERT_TRUE(pulse->dropSource("pickedmic"));
    EXPECT_TRUE(waitForPeak(kToneBin, 5000)) << "the server's fallback takes the recording over";
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver->recordingSourceName() == "testmic"; }, 2000))
        << driver->recordingSourceName();
    EXPECT_GT(changes, before) << "listeners learn where it went";
    waveIn->Close();

    // Still chosen, but not there at the open: the default records.
    EXPECT_EQ(driver->chosenSource(), "pickedmic");
    waveIn->Open();
    EXPECT_TRUE(waitForPeak(kToneBin, 5000)) << "a chosen source that is missing gives way";
    waveIn->Close();

    ASSERT_TRUE(pulse->addSource("pickedmic", kOtherToneHz, "Picked microphone"));
    driver->chooseSource("");
    waveIn->Open();
    EXPECT_TRUE(waitForPeak(kToneBin, 3000)) << "back to the default";
    EXPECT_FALSE(waitForPeak(kOtherToneBin, 1000));
    waveIn->Close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver->recordingSourceName().empty(); }, 1000));
}

// A mixer moves the recording (pactl move-source-output): to another input, and a chosen
// input's recording to the default. The recording goes where it was moved, and the
// directory says where it records.
//
// PipeWire's pulse server loses some moves (docs/reliability.md says which and why): there
// the recording may stay where it was, and the directory must then say so.
TEST_F(RealCapture, RecordingMovedByAMixerGoesWhereItWasMoved)
{
    const char* server = std::getenv("QUAVERA_TEST_AUDIO_SERVER");
    const bool pipeWire = server && std::string(server) == "pipewire";
    ASSERT_TRUE(pulse->addSource("pickedmic", kOtherToneHz, "Picked microphone"));
    const std::map<std::string, int> binOf = {{"testmic", kToneBin}, {"pickedmic", kOtherToneBin}};
    // Whether, after a move to `to`, the recording went there, or (on PipeWire) stayed at
    // `from`, the directory saying where it is in either case.
    const auto followed = [&](const std::string& from, const std::string& to) {
        if (!pulse->moveStreams(PulseWaveInDriver::kStreamName, to))
            return ::testing::AssertionFailure() << "pactl refused the move";
        if (waitForPeak(binOf.at(to), 3000)) {
            if (QTest::qWaitFor([&] { return driver->recordingSourceName() == to; }, 2000))
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << "moved to " << to << ", the directory says " << driver->recordingSourceName();
        }
        if (pipeWire && waitForPeak(binOf.at(from), 1000) && driver->recordingSourceName() == from)
            return ::testing::AssertionSuccess() << "the server lost the move: still at " << from;
        return ::testing::AssertionFailure() << "not moved to " << to << "; the directory says " << driver->recordingSourceName();
    };
    struct Case {
        const char* chosen;  // "" for the default
        const char* movedTo;
    };
    for (const Case& c : {Case{"", "pickedmic"}, Case{"pickedmic", "testmic"}}) {
        SCOPED_TRACE(std::string("chosen '") + c.chosen + "', moved to " + c.movedTo);
        driver->chooseSource(c.chosen);
        waveIn->Open();
        const std::string from = *c.chosen ? c.chosen : "testmic";
        ASSERT_TRUE(waitForPeak(binOf.at(from), 3000));
        EXPECT_TRUE(followed(from, c.movedTo));
        waveIn->Close();
    }
    driver->chooseSource("");
    ASSERT_TRUE(pulse->dropSource("pickedmic"));
}

// The chosen input goes away and comes back under the same name while recording: the
// server's fallback records meanwhile, and then the chosen input again, without a new open.
TEST_F(RealCapture, ChosenSourceThatComesBackIsRecordedAgainWithoutANewOpen)
{
    ASSERT_TRUE(pulse->addSource("pickedmic", kOtherToneHz, "Picked microphone"));
    driver->chooseSource("pickedmic");
    waveIn->Open();
    ASSERT_TRUE(waitForPeak(kOtherToneBin, 3000));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(pulse->dropSource("pickedmic"));
        EXPECT_TRUE(waitForPeak(kToneBin, 5000)) << "the fallback records meanwhile";
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver->recordingSourceName() == "testmic"; }, 2000));
        ASSERT_TRUE(pulse->addSource("pickedmic", kOtherToneHz, "Picked microphone"));
        EXPECT_TRUE(waitForPeak(kOtherToneBin, 5000)) << "the chosen input records again";
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver->recordingSourceName() == "pickedmic"; }, 2000))
            << driver->recordingSourceName();
    }
    EXPECT_EQ(log.count("open"), 1);
    waveIn->Close();
    driver->chooseSource("");
    ASSERT_TRUE(pulse->dropSource("pickedmic"));
}

// The stream asks for fragments of one block and room for twice the backlog's bound (4 s
// of audio), as docs/capture.md says; libpulse reads back what the server gave.
TEST_F(RealCapture, StreamAsksForFragmentsOfOneBlockAndRoomForFourSeconds)
{
    struct Case {
        std::int32_t rate;
        std::int32_t block;
        std::uint32_t maxBytes; // 4 s of 8-bit mono
    };
    for (const Case& c : {Case{22050, 2048, 88200}, Case{44100, 512, 176400}, Case{8000, 1024, 32000}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, blocks of " + std::to_string(c.block));
        waveIn->setSamples(c.rate);
        waveIn->setBufferSize(c.block);
        waveIn->Open();
        ASSERT_TRUE(waitForData(5000));
        const auto handle = reinterpret_cast<HWAVEIN>(static_cast<std::intptr_t>(waveIn->DeviceID()));
        const auto buffering = driver->streamBuffering(handle);
        ASSERT_TRUE(buffering.has_value());
        EXPECT_EQ(buffering->fragmentBytes, static_cast<std::uint32_t>(c.block));
        EXPECT_EQ(buffering->maxBytes, c.maxBytes);
        waveIn->Close();
    }
}

} // namespace

