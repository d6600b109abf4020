// The float recording on a private server whose sinks and sources carry 32-bit float end to
// end: what it measures of exact float tones, and how it meets sources it cannot record,
// sources that go, and a change of the default. The tests fail when the server cannot start.
#include "PrivatePulse.h"
#include "StopProcess.h"

#include "analysis/meter/Readouts.h"
#include "analysis/meter/SpectrumAnalyser.h"
#include "platform/backend/PulseFloatCapture.h"
#include "platform/backend/PulseWaveInDriver.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

using namespace quavera;
using namespace quavera::test;

namespace {

struct Tone {
    double hz;
    double dbfs;
};

// One second of float32le frames, each channel the sum of its tones: whole cycles of each
// tone, so that the file plays over and over without a seam.
std::string writeTones(const std::string& path, int rate, const std::vector<std::vector<Tone>>& channels)
{
    std::vector<float> frames;
    for (int n = 0; n < rate; ++n) {
        for (const auto& tones : channels) {
            double value = 0;
            for (const Tone& tone : tones)
                value += std::pow(10, tone.dbfs / 20) * std::sin(2 * std::numbers::pi * tone.hz * n / rate);
            frames.push_back(static_cast<float>(value));
        }
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return {};
    std::fwrite(frames.data(), sizeof(float), frames.size(), file);
    std::fclose(file);
    return path;
}

class Recorder : public FloatCaptureListener {
public:
    void floatStarted(const FloatFormat& format, const std::string& sourceName, const std::string&) override
    {
        formats.push_back(format);
        sources.push_back(sourceName);
        samples.clear();
    }
    void floatFrames(std::span<const float> block) override { samples.insert(samples.end(), block.begin(), block.end()); }
    void floatProblem(const std::string& why) override { problems.push_back(why); }

    std::vector<FloatFormat> formats;
    std::vector<std::string> sources;
    std::vector<std::string> problems;
    std::vector<float> samples;
};

class FloatCaptureAudio : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!pulse)
            pulse = new PrivatePulse(1000);
    }
    static void TearDownTestSuite()
    {
        delete pulse;
        pulse = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(pulse->running()) << pulse->error();
        driver = std::make_unique<PulseWaveInDriver>("Quavera test", [](const std::string&) {});
        capture = std::make_unique<PulseFloatCapture>(*driver);
    }
    void TearDown() override
    {
        capture.reset();
        driver.reset();
    }
    bool addSource(const std::string& name, int rate, const std::vector<std::vector<Tone>>& channels)
    {
        const std::string file = writeTones(pulse->dir() + "/" + name + ".raw", rate, channels);
        return !file.empty() && pulse->addFloatSource(name, rate, static_cast<int>(channels.size()), file);
    }
    // Waits for frames of `seconds` after the stream started (dropping what came first: the
    // sink's start).
    bool record(double seconds, int rate, int channels)
    {
        if (!QTest::qWaitFor([&] { return !recorder.formats.empty(); }, 5000))
            return false;
        QTest::qWait(200);
        recorder.samples.clear();
        const auto wanted = static_cast<std::size_t>(seconds * rate) * channels;
        return QTest::qWaitFor([&] { return recorder.samples.size() >= wanted; }, 10000);
    }
    bool noStreamOfOurs()
    {
        return QTest::qWaitFor([&] { return pulse->programStreams() == 0; }, 3000);
    }

    static inline PrivatePulse* pulse = nullptr;
    std::unique_ptr<PulseWaveInDriver> driver;
    std::unique_ptr<PulseFloatCapture> capture;
    Recorder recorder;
};

// The accuracy the float path gives: a -1 dBFS tone at 997 Hz on the left, silence on the
// right; a tone 100 dB under it; sources at other rates. Each through the analyser at 8192
// points, from what the stream recorded.
TEST_F(FloatCaptureAudio, ExactTonesAtTheSourcesOwnRate)
{
    using meter::WindowFunction;
    struct Case {
        const char* name;
        int rate;
        std::vector<std::vector<Tone>> channels;
    };
    const Case cases[] = {
        {"Stereo96k", 96000, {{{997, -1}}, {}}},
        {"TwoTones96k", 96000, {{{997, -1}, {5000, -101}}, {}}},
        {"Mono44k1", 44100, {{{997, -1}}}},
        {"Stereo48k", 48000, {{{997, -1}}, {{3000, -20}}}},
        {"Stereo192k", 192000, {{{997, -1}}, {{60000, -6}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int channels = static_cast<int>(c.channels.size());
        const std::string name = std::string("f") + c.name;
        ASSERT_TRUE(addSource(name, c.rate, c.channels));
        recorder = Recorder();
        capture->start(name, recorder);
        ASSERT_TRUE(record(8192.0 / c.rate * 1.2, c.rate, channels)) << "no float frames";
        ASSERT_EQ(recorder.formats.front().rateHz, c.rate);
        ASSERT_EQ(recorder.formats.front().channels, channels);
        EXPECT_EQ(recorder.sources.front(), name);
        EXPECT_TRUE(recorder.problems.empty()) << recorder.problems.front();

        const std::span<const float> frames(recorder.samples.data(), std::size_t(8192) * channels);
        for (const WindowFunction window : {WindowFunction::Hann, WindowFunction::FlatTop, WindowFunction::BlackmanHarris}) {
            meter::SpectrumAnalyser analyser(c.rate, 8192, window, channels);
            analyser.takeFloatBlock(frames);
            const double binHz = analyser.binHz();
            for (int channel = 0; channel < channels; ++channel) {
                const auto powers = analyser.power(channel);
                const auto peak = meter::strongestPeak(powers, binHz, window);
                if (c.channels[channel].empty()) {
                    const double loudest = *std::max_element(powers.begin(), powers.end());
                    EXPECT_LE(meter::levelDb(loudest), -140) << "silent channel " << channel;
                    continue;
                }
                ASSERT_TRUE(peak);
                const Tone& tone = c.channels[channel].front();
                if (window == WindowFunction::Hann) {
                    EXPECT_NEAR(peak->frequencyHz, tone.hz, 0.05 * binHz) << "channel " << channel;
                }
                if (window == WindowFunction::FlatTop) {
                    EXPECT_NEAR(peak->levelDb, tone.dbfs, 0.05) << "channel " << channel;
                }
                if (window != WindowFunction::BlackmanHarris || channel != 0)
                    continue;
                if (c.channels[0].size() > 1) {
                    const auto weak = meter::strongestPeakBetween(powers, binHz, window, 4000, 6000);
                    ASSERT_TRUE(weak);
                    EXPECT_NEAR(weak->levelDb - peak->levelDb, -100, 1);
                } else if (c.rate == 96000) {
                    // The floor: the median bin at or below -140 dBFS, nothing above -125
                    // dBFS further than 100 bins from the tone.
                    std::vector<double> levels;
                    for (std::size_t k = 0; k < powers.size(); ++k) {
                        levels.push_back(meter::levelDb(powers[k]));
                        if (std::abs(static_cast<double>(k) - tone.hz / binHz) > 100) {
                            EXPECT_LE(levels.back(), -125) << "bin " << k;
                        }
                    }
                    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
                    EXPECT_LE(levels[levels.size() / 2], -140);
                }
            }
        }
        capture->stop();
        EXPECT_TRUE(noStreamOfOurs());
        ASSERT_TRUE(pulse->dropSource(name));
    }
}

// Sources it cannot record are told, and nothing of ours records on the server; a source that
// goes while recorded is told, and its stream is gone.
TEST_F(FloatCaptureAudio, SourcesItCannotRecordAndOneThatGoes)
{
    struct Case {
        const char* name;
        int rate;
        int channels;
        const char* problem;
    };
    const Case cases[] = {
        {"slow", 4000, 2, "records at 4000 Hz: the measuring window takes 8000 to 192000 Hz"},
        {"wide", 48000, 10, "has 10 channels: the measuring window takes 1 to 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(addSource(c.name, c.rate, std::vector<std::vector<Tone>>(c.channels, std::vector<Tone>{{440, -6}})));
        recorder = Recorder();
        capture->start(c.name, recorder);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.problems.empty(); }, 5000));
        EXPECT_NE(recorder.problems.front().find(c.problem), std::string::npos) << recorder.problems.front();
        EXPECT_TRUE(recorder.formats.empty());
        EXPECT_EQ(pulse->programStreams(), 0);
        EXPECT_TRUE(capture->started());
        capture->stop();
        ASSERT_TRUE(pulse->dropSource(c.name));
    }

    recorder = Recorder();
    capture->start("nosuch", recorder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.problems.empty(); }, 5000));
    EXPECT_EQ(recorder.problems.front(), "nosuch is not there: nothing to record");
    capture->stop();

    ASSERT_TRUE(addSource("going", 48000, {{{440, -6}}, {{440, -6}}}));
    recorder = Recorder();
    capture->start("going", recorder);
    ASSERT_TRUE(record(0.1, 48000, 2));
    EXPECT_EQ(pulse->programStreams(), 1);
    ASSERT_TRUE(pulse->dropSource("going"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.problems.empty(); }, 5000));
    EXPECT_NE(recorder.problems.front().find("stopped recording"), std::string::npos) << recorder.problems.front();
    EXPECT_TRUE(noStreamOfOurs());
    // It comes back at another rate and channel count: recorded afresh at its new spec.
    ASSERT_TRUE(addSource("going", 44100, {{{440, -6}}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.formats.size() == 2; }, 5000));
    EXPECT_EQ(recorder.formats.back(), (FloatFormat{44100, 1, {"Mono"}}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pulse->programStreams() == 1; }, 3000));
    capture->stop();
    EXPECT_TRUE(noStreamOfOurs());
    ASSERT_TRUE(pulse->dropSource("going"));
}

// "" follows the main window's input: the server's default, then the source chosen for the
// main window, each at its own rate; stopping leaves nothing recording.
TEST_F(FloatCaptureAudio, FollowsTheMainWindowsInput)
{
    ASSERT_TRUE(addSource("first", 48000, {{{997, -6}}}));
    ASSERT_TRUE(addSource("second", 96000, {{{997, -6}}, {{1500, -6}}}));
    ASSERT_TRUE(pulse->setDefaultSource("first"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver->defaultSourceName() == "first"; }, 5000));
    capture->start("", recorder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.sources.size() == 1; }, 5000));
    EXPECT_EQ(recorder.sources.back(), "first");
    EXPECT_EQ(recorder.formats.back(), (FloatFormat{48000, 1, {"Mono"}}));

    ASSERT_TRUE(pulse->setDefaultSource("second"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.sources.size() == 2; }, 5000));
    EXPECT_EQ(recorder.sources.back(), "second");
    EXPECT_EQ(recorder.formats.back(), (FloatFormat{96000, 2, {"Front Left", "Front Right"}}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pulse->programStreams() == 1; }, 3000));

    driver->chooseSource("first");
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.sources.size() == 3; }, 5000));
    EXPECT_EQ(recorder.sources.back(), "first");
    EXPECT_EQ(pulse->programStreams(), 1);

    capture->stop();
    EXPECT_TRUE(noStreamOfOurs());
    driver->chooseSource("");
    ASSERT_TRUE(pulse->setDefaultSource("testmic"));
    ASSERT_TRUE(pulse->dropSource("first"));
    ASSERT_TRUE(pulse->dropSource("second"));
}

// A stop of the whole program for 10 s: the server keeps 4 s of the stream and drops the
// rest; what it dropped is counted, so that from just before the stop until the backlog is
// read, the frames that came and the frames counted lost make up the time that passed.
TEST_F(FloatCaptureAudio, TenSecondStopOfTheProgramIsCountedAsLost)
{
    ASSERT_TRUE(addSource("stopped", 48000, {{{997, -6}}, {{1500, -6}}}));
    capture->start("stopped", recorder);
    ASSERT_TRUE(record(1.5, 48000, 2)); // and the server's count is in
    QElapsedTimer sinceStop;
    sinceStop.start();
    const std::size_t framesBefore = recorder.samples.size() / 2;
    const std::uint64_t lostBefore = capture->lostFrames();
    stopThisProcessFor(10);
    QTest::qWait(3000); // the backlog is read, and the server counted again
    const double trueLoss = sinceStop.nsecsElapsed() / 1e9 * 48000 - double(recorder.samples.size() / 2 - framesBefore);
    const double counted = double(capture->lostFrames() - lostBefore);
    EXPECT_GT(trueLoss, 5.5 * 48000) << "a stop of 10 s with 4 s kept at most";
    EXPECT_NEAR(counted, trueLoss, 0.05 * trueLoss)
        << "counted " << counted / 48000 << " s of " << trueLoss / 48000 << " s lost";
    capture->stop();
    ASSERT_TRUE(pulse->dropSource("stopped"));
}

} // namespace
