// The measuring window on the real driver, recording a real tone from a private audio
// server: the peak readout, the status line's source, a chosen input that goes away, and a
// server that goes away and comes back.
#include "app/meterwindow/MeterInputControls.h"
#include "app/meterwindow/MeterWindow.h"
#include "platform/backend/PulseFloatCapture.h"
#include "tests/support/RealWindow.h"

#include <QComboBox>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>
#include <string>

namespace quavera::test {
namespace {

constexpr int kReadMs = 10000; // the readouts must settle within this

// The main window on the real driver with the measuring window beside it.
class MeterRealAudio : public RealWindow {
protected:
    void SetUp() override
    {
        RealWindow::SetUp();
        meter = std::make_unique<MeterWindow>(*form->WaveIn, *form, [this] { return form->DroppedBytes(); }, *driver, *driver);
        meter->open();
    }
    void TearDown() override
    {
        meter.reset();
        RealWindow::TearDown();
    }

    // The server's own description of a source, read with pactl.
    static std::string describedByServer(const std::string& name)
    {
        const std::string listing = pulse->output("pactl list sources");
        const std::size_t entry = listing.find("Name: " + name + "\n");
        const std::string label = "Description: ";
        const std::size_t at = entry == std::string::npos ? entry : listing.find(label, entry);
        if (at == std::string::npos)
            return "";
        const std::size_t from = at + label.size();
        return listing.substr(from, listing.find('\n', from) - from);
    }
    static double numberIn(const QLabel* label)
    {
        QString text = label->text();
        text.replace(QChar(0x2212), QLatin1Char('-'));
        bool ok = false;
        const double value = text.section(QLatin1Char(' '), 0, 0).toDouble(&ok);
        return ok ? value : std::nan("");
    }
    bool peakSettlesAt(double hz, double tolerance)
    {
        return QTest::qWaitFor([&] { return std::abs(numberIn(meter->peakFrequencyLabel) - hz) <= tolerance; }, kReadMs);
    }
    QString statusText(const char* name) const
    {
        const QLabel* label = meter->findChild<QLabel*>(QLatin1String(name));
        return label && label->isVisible() ? label->text() : QString();
    }
    bool statusBecomes(const char* name, const QString& text)
    {
        return QTest::qWaitFor([&] { return statusText(name) == text; }, kReadMs);
    }
    void record(QRadioButton* rate)
    {
        form->RadioButton2->click();
        rate->click();
        form->BTOpenClick(form->BTOpen);
    }

    std::unique_ptr<MeterWindow> meter;
};

TEST_F(MeterRealAudio, TheToneIsReadAtItsFrequencyAndLevel)
{
    meter->sizeBox->setCurrentIndex(meter->sizeBox->findText("8192"));
    record(form->RadioButton6);
    // The tone plays at half of full scale: -6.02 dBFS. Until its history of 8192 samples
    // is all recorded the window shows no peak: the first it shows is at the tone's level,
    // not pulled down by the silence before the first block.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !std::isnan(numberIn(meter->peakLevelLabel)); }, kReadMs));
    EXPECT_NEAR(numberIn(meter->peakLevelLabel), -6.02, 1.5) << "the first reading";
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return std::abs(numberIn(meter->peakFrequencyLabel) - kToneHz) <= 0.2
            && std::abs(numberIn(meter->peakLevelLabel) + 6.02) <= 0.5;
    }, kReadMs)) << meter->peakFrequencyLabel->text().toStdString() << ", "
                 << meter->peakLevelLabel->text().toStdString();
    EXPECT_NEAR(numberIn(meter->peakFrequencyLabel), kToneHz, 0.2);
    EXPECT_NEAR(numberIn(meter->peakLevelLabel), -6.02, 0.5) << meter->peakLevelLabel->text().toStdString();
    EXPECT_EQ(meter->peakNoteLabel->text().toStdString(), "B5 +21 cents");
    const std::string described = describedByServer("testmic");
    ASSERT_FALSE(described.empty());
    EXPECT_TRUE(statusBecomes("sourceStatus", QString::fromStdString(described + " at 44100 Hz")))
        << statusText("sourceStatus").toStdString();
    EXPECT_EQ(statusText("alertStatus").toStdString(), "");
    form->BTCloseClick(form->BTClose);
    EXPECT_TRUE(statusBecomes("sourceStatus", "Not recording"));
}

TEST_F(MeterRealAudio, AChosenInputThatGoesAwayHandsTheRecordingToTheFallback)
{
    ASSERT_TRUE(pulse->addSource("second", 1500, "Second Input"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !describedByServer("second").empty(); }, kReadMs));
    driver->chooseSource("second");
    meter->sizeBox->setCurrentIndex(meter->sizeBox->findText("4096"));
    record(form->RadioButton4);
    EXPECT_TRUE(peakSettlesAt(1500, 1)) << meter->peakFrequencyLabel->text().toStdString();
    EXPECT_TRUE(statusBecomes("sourceStatus", "Second Input at 22050 Hz")) << statusText("sourceStatus").toStdString();
    ASSERT_TRUE(pulse->dropSource("second"));
    EXPECT_TRUE(statusBecomes("alertStatus", "Second Input went away: recording the server's fallback"))
        << statusText("alertStatus").toStdString();
    EXPECT_TRUE(peakSettlesAt(kToneHz, 1)) << meter->peakFrequencyLabel->text().toStdString();
    form->BTCloseClick(form->BTClose);
    driver->chooseSource("");
}

// A chosen input is unloaded and loaded again under the same name while recording: the
// fallback records meanwhile, then the chosen input again, without Stop and Start, and the
// status line says so. The main window's 8-bit stream with the input chosen for it, and the
// measuring window's own float stream with the input chosen for the main window or in the
// window itself.
TEST_F(MeterRealAudio, AChosenInputThatComesBackIsRecordedAgain)
{
    struct Case {
        const char* name;
        bool floatStream;
        bool chosenInTheWindow;
    };
    for (const Case& c : {Case{"8-bit", false, false}, Case{"float, the main window's input", true, false},
                          Case{"float, the window's own input", true, true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(pulse->addSource("second", 1500, "Second Input"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !describedByServer("second").empty(); }, kReadMs));
        PulseFloatCapture capture(*driver);
        meter.reset();
        meter = std::make_unique<MeterWindow>(*form->WaveIn, *form, [this] { return form->DroppedBytes(); }, *driver,
                                              *driver, c.floatStream ? &capture : nullptr);
        meter->open();
        meter->sizeBox->setCurrentIndex(meter->sizeBox->findText("4096"));
        if (c.chosenInTheWindow) {
            QComboBox* source = meter->inputControls().sourceBox();
            ASSERT_TRUE(QTest::qWaitFor([&] { return source->findData(QStringLiteral("second")) > 0; }, kReadMs));
            source->setCurrentIndex(source->findData(QStringLiteral("second")));
        } else {
            driver->chooseSource("second");
        }
        record(form->RadioButton4);
        const QString recordingSecond = c.floatStream ? QStringLiteral("Second Input: ") : QStringLiteral("Second Input at 22050 Hz");
        const auto recordsSecond = [&] {
            return peakSettlesAt(1500, 1) &&
                   QTest::qWaitFor([&] { return statusText("sourceStatus").startsWith(recordingSecond) &&
                                                statusText("alertStatus").isEmpty(); }, kReadMs);
        };
        EXPECT_TRUE(recordsSecond()) << statusText("sourceStatus").toStdString();

        ASSERT_TRUE(pulse->dropSource("second"));
        EXPECT_TRUE(peakSettlesAt(kToneHz, 1)) << "the fallback records meanwhile";
        if (!c.floatStream) {
            EXPECT_TRUE(statusBecomes("alertStatus", "Second Input went away: recording the server's fallback"))
                << statusText("alertStatus").toStdString();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !statusText("sourceStatus").startsWith("Second Input"); }, kReadMs))
            << statusText("sourceStatus").toStdString();

        ASSERT_TRUE(pulse->addSource("second", 1500, "Second Input"));
        EXPECT_TRUE(recordsSecond()) << "back: " << statusText("sourceStatus").toStdString() << " / "
                                     << statusText("alertStatus").toStdString();
        form->BTCloseClick(form->BTClose);
        meter.reset();
        driver->chooseSource("");
        ASSERT_TRUE(pulse->dropSource("second"));
    }
}

TEST_F(MeterRealAudio, AServerThatGoesAwayIsToldUntilItAnswersAgain)
{
    record(form->RadioButton4);
    ASSERT_TRUE(peakSettlesAt(kToneHz, 1));
    ASSERT_TRUE(pulse->kill());
    EXPECT_TRUE(statusBecomes("alertStatus", "No audio server: retrying")) << statusText("alertStatus").toStdString();
    ASSERT_TRUE(pulse->restart());
    EXPECT_TRUE(QTest::qWaitFor([&] { return statusText("alertStatus") != "No audio server: retrying"; }, kReadMs))
        << statusText("alertStatus").toStdString();
    form->BTCloseClick(form->BTClose);
}

// The main window at 8000 Hz in "Time" beside the measuring window's own float stream: both
// record at once, and the main window records and plots what it does without it. The input
// is a constant (the 8-bit stream reads it as the same bytes every time), so that the plots
// of two runs can be compared pixel by pixel.
TEST_F(MeterRealAudio, TheMainWindowRecordsTheSameBesideTheFloatStream)
{
    const std::string file = pulse->dir() + "/constant.raw";
    {
        const std::vector<float> frames(2 * 48000, 0.375f);
        std::FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_TRUE(out);
        std::fwrite(frames.data(), sizeof(float), frames.size(), out);
        std::fclose(out);
    }
    ASSERT_TRUE(pulse->addFloatSource("fconstant", 48000, 2, file));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !describedByServer("fconstant").empty(); }, kReadMs));
    driver->chooseSource("fconstant");
    meter->close();
    form->RadioButton1->click(); // Time
    form->RadioButton3->click(); // 8000 Hz
    const auto plotAfterASecond = [&] {
        form->BTOpenClick(form->BTOpen);
        QTest::qWait(1500);
        std::vector<std::uint32_t> pixels(form->wave->GetCanvas().Pixels().begin(), form->wave->GetCanvas().Pixels().end());
        form->BTCloseClick(form->BTClose);
        return pixels;
    };
    const std::vector<std::uint32_t> alone = plotAfterASecond();
    EXPECT_EQ(form->DroppedBytes(), 0u);

    PulseFloatCapture capture(*driver);
    MeterWindow floatMeter(*form->WaveIn, *form, [this] { return form->DroppedBytes(); }, *driver, *driver, &capture);
    floatMeter.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pulse->programStreams() == 1; }, kReadMs));
    form->BTOpenClick(form->BTOpen);
    // Both streams record at once: the main window's in 8 bits at 8000 Hz, the measuring
    // window's in float at the source's rate.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pulse->programStreams() == 2; }, kReadMs));
    const std::string outputs = pulse->output("pactl list short source-outputs");
    EXPECT_NE(outputs.find("u8 1ch 8000Hz"), std::string::npos) << outputs;
    EXPECT_NE(outputs.find("float32le 2ch 48000Hz"), std::string::npos) << outputs;
    form->BTCloseClick(form->BTClose);
    const std::vector<std::uint32_t> beside = plotAfterASecond();
    EXPECT_TRUE(beside == alone);
    EXPECT_EQ(form->DroppedBytes(), 0u);
    const QLabel* source = floatMeter.findChild<QLabel*>(QStringLiteral("sourceStatus"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return source->text().endsWith(" 48000 Hz, 2 channels, 32-bit float"); }, kReadMs))
        << source->text().toStdString();
    floatMeter.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return pulse->programStreams() == 0; }, kReadMs));
    driver->chooseSource("");
    ASSERT_TRUE(pulse->dropSource("fconstant"));
}

} // namespace
} // namespace quavera::test
