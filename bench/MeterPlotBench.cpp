// The measuring window's spectrum plot as it refreshes while recording: at 8192 points and
// 44100 Hz a new exponential average every quarter transform (21.5 a second), each handed to
// the plot and painted through Qt's repaint of the window, on Qt's offscreen platform at the
// plot's own size. The spectra come from a 1 kHz tone at half scale recorded in 8 bits, as the
// program's benchmark plays it. The line "spectrum plot:" is the cost figure, in % of one core.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

#include "analysis/meter/Readouts.h"
#include "analysis/meter/SpectrumAnalyser.h"
#include "app/meterwindow/MeterPlot.h"
#include "bench/FastestRun.h"

namespace {

using namespace quavera;
using namespace quavera::bench;

constexpr int kRateHz = 44100;
constexpr int kTransform = 8192;
constexpr int kHop = kTransform / 4;
constexpr int kSpectra = 64;

// Successive averages of the tone, a hop apart, after a second of sound.
std::vector<MeterPlot::Traces> recordedTraces()
{
    meter::SpectrumAnalyser analyser(kRateHz, kTransform, meter::WindowFunction::Hann);
    analyser.setAveraging({meter::AveragingMode::Exponential, 1.0, 16});
    std::vector<MeterPlot::Traces> spectra;
    std::vector<std::uint8_t> hop(kHop);
    long sample = 0;
    for (int i = 0; spectra.size() < kSpectra; ++i) {
        for (std::uint8_t& byte : hop)
            byte = static_cast<std::uint8_t>(
                std::lround(128 + 63.5 * std::sin(2 * std::numbers::pi * 1000.0 * double(sample++) / kRateHz)));
        analyser.takeBlock(hop);
        if (i < kRateHz / kHop)
            continue;
        MeterPlot::Traces traces;
        traces.binHz = analyser.binHz();
        traces.live.assign(analyser.power().begin(), analyser.power().end());
        traces.average.assign(analyser.averagedPower().begin(), analyser.averagedPower().end());
        spectra.push_back(std::move(traces));
    }
    return spectra;
}

// One plot for every repetition, shown and painted once before the first: what is measured
// is its refreshes, not its making.
struct ShownPlot {
    MeterPlot plot;
    std::vector<MeterPlot::Traces> spectra = recordedTraces();
    std::size_t next = 0;

    ShownPlot()
    {
        plot.resize(plot.sizeHint());
        MeterPlot::Scale scale;
        scale.nyquistHz = kRateHz / 2.0;
        plot.setScale(scale);
        plot.setTraces(spectra.back());
        plot.show();
        QApplication::processEvents();
    }
};

ShownPlot* shown = nullptr;

void BM_PlotRefresh(benchmark::State& state)
{
    for (auto _ : state) {
        shown->plot.setTraces(shown->spectra[shown->next++ % shown->spectra.size()]);
        shown->plot.setPeak(MeterPlot::Point{1000, -6.0});
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PlotRefresh)->Apply(perBlock);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ShownPlot plot;
    shown = &plot;
    FastestRunReporter reporter;
    if (!runInterleaved(argc, argv, reporter)) return 1;
    const double refreshUs = reporter.fastest("BM_PlotRefresh");
    const double refreshesASecond = double(kRateHz) / kHop;
    std::printf("\nspectrum plot, fastest repetition:\n");
    std::printf("spectrum plot: %.1f us a refresh, %.1f refreshes a second at %d Hz, %d points = %.3f%% of one core\n",
                refreshUs, refreshesASecond, kRateHz, kTransform, refreshUs * refreshesASecond / 1e4);
    return 0;
}
