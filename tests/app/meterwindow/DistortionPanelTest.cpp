// The measuring window's distortion panel on tones the test makes: the figures of the
// channel it is given, its readouts and table, its weighting, the marks of an 8-bit input
// and of clipping, and nothing taken while it is hidden.
#include "app/meterwindow/DistortionPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace quavera::test {
namespace {

constexpr double kRate = 48000;

// Stereo frames: on the left 1 kHz at -1 dBFS, its 2nd at -60 dBc and its 3rd at -70 dBc,
// times `gain`; on the right 3 kHz at -6 dBFS, pure.
std::vector<float> stereoTone(int frames, double gain = 1.0)
{
    std::vector<float> samples(2 * frames);
    const double a = 0.891251 * gain;
    for (int n = 0; n < frames; ++n) {
        const double t = 2 * std::numbers::pi * n / kRate;
        samples[2 * n] = static_cast<float>(
            a * (std::sin(1000 * t) + 1e-3 * std::sin(2000 * t + 0.5) + std::pow(10, -3.5) * std::sin(3000 * t + 1)));
        samples[2 * n + 1] = static_cast<float>(0.501187 * std::sin(3000 * t));
    }
    return samples;
}

QString text(const DistortionPanel& panel, const char* name)
{
    return panel.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

class DistortionPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        panel.startRecording(kRate, meter::InputFormat::Float32);
        panel.setTransformSize(8192);
        panel.show();
    }
    DistortionPanel panel;
};

TEST_F(DistortionPanelTest, FiguresOfTheChannelGiven)
{
    const auto samples = stereoTone(16384);
    panel.takeFloats(samples, 2, 0);
    panel.refresh();
    const meter::DistortionFigures& f = panel.figures();
    ASSERT_TRUE(f.found);
    EXPECT_NEAR(f.fundamentalHz, 1000, 0.01);
    // 10 log10(10^-6 + 10^-7)
    EXPECT_NEAR(f.thdDb.value, -59.586, 0.1);
    EXPECT_TRUE(text(panel, "distortionThd").startsWith(QStringLiteral("0.10"))) << text(panel, "distortionThd").toStdString();
    EXPECT_TRUE(text(panel, "distortionThd").contains(QStringLiteral("-59.5")) ||
                text(panel, "distortionThd").contains(QStringLiteral("-59.6")));
    EXPECT_EQ(text(panel, "distortionFundamentalHz"), QStringLiteral("1000.00 Hz"));
    EXPECT_EQ(text(panel, "distortionFundamentalLevel"), QStringLiteral("-1.00 dBFS"));
    // 2 to 10: 10 kHz within 20 kHz.
    const auto* table = panel.findChild<QTableWidget*>(QStringLiteral("distortionHarmonics"));
    ASSERT_EQ(table->rowCount(), 9);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("2"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("2000.0"));
    EXPECT_NEAR(table->item(0, 3)->text().toDouble(), -60, 0.1);
    EXPECT_NEAR(table->item(1, 3)->text().toDouble(), -70, 0.1);
    // The others hold no more than float's own rounding, whose error repeats with the tone's
    // period of 48 samples: spurs on the harmonics, far down.
    for (int row = 2; row < 9; ++row)
        EXPECT_LT(table->item(row, 3)->text().remove(QStringLiteral("< ")).toDouble(), -130) << row;

    // The other channel: its own tone, pure.
    panel.startRecording(kRate, meter::InputFormat::Float32);
    panel.takeFloats(samples, 2, 1);
    panel.refresh();
    EXPECT_NEAR(panel.figures().fundamentalHz, 3000, 0.01);
    EXPECT_NEAR(panel.figures().fundamentalDbfs.value, -6, 0.01);
    EXPECT_LT(panel.figures().thdnDb.value, -130);
    EXPECT_TRUE(text(panel, "distortionThdn").contains(QStringLiteral("instrument floor")));
}

// Under a German locale its numbers take the decimal comma, as every readout of the window
// does; the ranges and orders keep their digits.
TEST_F(DistortionPanelTest, NumbersInTheLocalesForm)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto samples = stereoTone(16384);
    panel.takeFloats(samples, 2, 0);
    panel.refresh();
    QLocale::setDefault(before);
    ASSERT_TRUE(panel.figures().found);
    EXPECT_EQ(text(panel, "distortionFundamentalHz"), QStringLiteral("1000,00 Hz"));
    EXPECT_EQ(text(panel, "distortionFundamentalLevel"), QStringLiteral("-1,00 dBFS"));
    EXPECT_TRUE(text(panel, "distortionThd").startsWith(QStringLiteral("0,10"))) << text(panel, "distortionThd").toStdString();
    EXPECT_TRUE(text(panel, "distortionEnob").endsWith(QStringLiteral(" bits"))) << text(panel, "distortionEnob").toStdString();
    EXPECT_TRUE(text(panel, "distortionMethod").startsWith(QStringLiteral("20-20000 Hz, ")))
        << text(panel, "distortionMethod").toStdString();
    const auto* table = panel.findChild<QTableWidget*>(QStringLiteral("distortionHarmonics"));
    ASSERT_EQ(table->rowCount(), 9);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("2"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("2000,0"));
    EXPECT_TRUE(table->item(0, 3)->text().startsWith(QStringLiteral("-60,")) ||
                table->item(0, 3)->text().startsWith(QStringLiteral("-59,")))
        << table->item(0, 3)->text().toStdString();
}

TEST_F(DistortionPanelTest, WeightingChosen)
{
    auto* weighting = panel.findChild<QComboBox*>(QStringLiteral("distortionWeighting"));
    panel.takeFloats(stereoTone(16384), 2, 0);
    panel.refresh();
    const double unweighted = panel.figures().thdnDb.value;
    EXPECT_EQ(panel.figures().weighting, meter::Weighting::Z);
    weighting->setCurrentIndex(1);
    panel.refresh();
    EXPECT_EQ(panel.figures().weighting, meter::Weighting::A);
    // The harmonics dominate: A weighs 2 and 3 kHz by +1.2 dB.
    EXPECT_NEAR(panel.figures().thdnDb.value - unweighted, 1.2, 0.1);
    EXPECT_TRUE(text(panel, "distortionMethod").contains(QStringLiteral("A-weighted")));
}

TEST_F(DistortionPanelTest, MarksOfTheInput)
{
    // The 8-bit stream of a pure tone: at the 8-bit input's floor.
    panel.startRecording(kRate, meter::InputFormat::Unsigned8);
    std::vector<std::uint8_t> bytes(16384);
    for (std::size_t n = 0; n < bytes.size(); ++n)
        bytes[n] = static_cast<std::uint8_t>(std::lround(128 + 120 * std::sin(2 * std::numbers::pi * 1000 * n / kRate)));
    panel.takeBytes(bytes);
    panel.refresh();
    ASSERT_TRUE(panel.figures().found);
    EXPECT_NE(panel.figures().thdnDb.limits & meter::kLimitInputFloor, 0u);
    EXPECT_TRUE(text(panel, "distortionThdn").contains(QStringLiteral("8-bit input")));
    // The marks in words wrap: the panel, and with it the window, grows no wider for them.
    panel.adjustSize();
    const int marked = panel.minimumSizeHint().width();
    panel.startRecording(kRate, meter::InputFormat::Float32);
    panel.takeFloats(stereoTone(16384), 2, 0);
    panel.refresh();
    ASSERT_FALSE(text(panel, "distortionThdn").contains(QStringLiteral("(")));
    panel.adjustSize();
    EXPECT_EQ(marked, panel.minimumSizeHint().width());

    // A float tone beyond full scale: clipping, and still so at the next refresh while the
    // transform holds the clipped samples.
    panel.startRecording(kRate, meter::InputFormat::Float32);
    panel.takeFloats(stereoTone(16384, 1.5), 2, 0);
    panel.refresh();
    EXPECT_TRUE(text(panel, "distortionThd").contains(QStringLiteral("clipping")));
    panel.takeFloats(stereoTone(2048), 2, 0);
    panel.refresh();
    EXPECT_TRUE(text(panel, "distortionThd").contains(QStringLiteral("clipping")));
    // Once the transform is all clean tone again, the mark goes.
    panel.takeFloats(stereoTone(8192), 2, 0);
    panel.refresh();
    EXPECT_FALSE(text(panel, "distortionThd").contains(QStringLiteral("clipping")));
}

TEST_F(DistortionPanelTest, HiddenItTakesNothing)
{
    panel.hide();
    panel.takeFloats(stereoTone(16384), 2, 0);
    panel.show();
    panel.refresh();
    EXPECT_FALSE(panel.figures().found);
    EXPECT_EQ(text(panel, "distortionThd"), QStringLiteral("-"));
}

} // namespace
} // namespace quavera::test
