// The distortion panel's cost while it is open: at 96000 Hz, two channels, 8192 points, an
// exponential average, what it does for each fifth of a second of sound (the channel
// measured taken out of ten 20 ms fragments as the float recording delivers them, then one
// refresh: the transform, the figures, the readouts and the table), on Qt's offscreen
// platform; then the figures alone. The line "distortion panel:" is the cost figure, in % of
// one core: what opening the panel adds to the measuring window. Painting its labels five
// times a second is not in it.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "analysis/meter/Distortion.h"
#include "analysis/meter/ToneMeasurement.h"
#include "app/meterwindow/DistortionPanel.h"
#include "bench/FastestRun.h"

namespace {

using namespace quavera;
using namespace quavera::bench;

constexpr int kRateHz = 96000;
constexpr int kChannels = 2;
constexpr int kFragmentFrames = kRateHz / 50;  // 20 ms
constexpr int kFragmentsARefresh = 10;         // 200 ms
constexpr int kTransform = 8192;

// A 1 kHz tone with its 2nd and 3rd harmonics and a little noise on both channels.
std::vector<float> fragment(int index)
{
    std::vector<float> frames(kFragmentFrames * kChannels);
    unsigned noise = 12345u + unsigned(index);
    for (int n = 0; n < kFragmentFrames; ++n) {
        const double t = 2 * std::numbers::pi * double(index * kFragmentFrames + n) / kRateHz;
        noise = noise * 1103515245u + 12345u;
        const double x = 0.5 * std::sin(1000 * t) + 5e-4 * std::sin(2000 * t) + 1e-4 * std::sin(3000 * t) +
                         1e-6 * (double(noise >> 16) / 32768.0 - 1);
        for (int c = 0; c < kChannels; ++c) frames[n * kChannels + c] = float(x);
    }
    return frames;
}

void BM_PanelRefresh(benchmark::State& state)
{
    DistortionPanel panel;
    panel.startRecording(kRateHz, meter::InputFormat::Float32);
    panel.setTransformSize(kTransform);
    panel.setAveraging({meter::AveragingMode::Exponential, 1.0, 16});
    panel.show();
    std::vector<std::vector<float>> fragments;
    for (int i = 0; i < kFragmentsARefresh; ++i) fragments.push_back(fragment(i));
    for (auto _ : state) {
        for (const auto& frames : fragments) panel.takeFloats(frames, kChannels, 0);
        panel.refresh();
    }
    benchmark::DoNotOptimize(panel.figures().thdDb.value);
}
BENCHMARK(BM_PanelRefresh)->Apply(perBlock);

void BM_FiguresAlone(benchmark::State& state)
{
    meter::SpectrumAnalyser analyser(kRateHz, kTransform, meter::kDistortionWindow);
    std::vector<float> mono;
    for (int i = 0; i < 5; ++i)
        for (std::size_t n = 0; n < fragment(i).size(); n += kChannels) mono.push_back(fragment(i)[n]);
    analyser.takeFloatBlock(mono);
    const meter::ToneSpectrum spectrum{analyser.power(), analyser.binHz(), analyser.figures().noiseBandwidthBins,
                                       meter::mainLobeHalfWidthBins(meter::kDistortionWindow),
                                       meter::InputFormat::Float32, 0};
    for (auto _ : state) benchmark::DoNotOptimize(meter::measureDistortion(spectrum, {}).thdDb.value);
}
BENCHMARK(BM_FiguresAlone)->Apply(perBlock);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    FastestRunReporter reporter;
    if (!runInterleaved(argc, argv, reporter)) return 1;
    const double refreshUs = reporter.fastest("BM_PanelRefresh");
    const double refreshesASecond = 1000.0 / double(kDistortionInterval.count());
    std::printf("\ndistortion panel, fastest repetition:\n");
    std::printf("figures of a %d-point spectrum alone: %.1f us\n", kTransform, reporter.fastest("BM_FiguresAlone"));
    std::printf("distortion panel: %.1f us a refresh, %.0f refreshes a second at %d Hz, %d channels, %d points "
                "= %.3f%% of one core (target below 0.5%%)\n",
                refreshUs, refreshesASecond, kRateHz, kChannels, kTransform, refreshUs * refreshesASecond / 1e4);
    return 0;
}
