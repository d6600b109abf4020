// The measuring window's analysis per block, and the transforms it could be built on.
// Transforms of a windowed real block at 512 and 8192 points: FFTW's real-input transform
// (planned with FFTW_ESTIMATE, the analysis's choice, or FFTW_MEASURE), FFTW's complex one on
// the same samples, FFTW's single precision, and at 512 the main window's own radix-2. Then
// the analyser as the window runs it: 44100 Hz, a 512-sample block, transform 8192, averaging
// on. Prints the figures; the line "measuring analysis:" is the cost figure.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "analysis/Fft.h"
#include "display/meter/MeterAxes.h"
#include "analysis/meter/Readouts.h"
#include "analysis/meter/SpectrumAnalyser.h"
#include "bench/FastestRun.h"

namespace {

using namespace quavera;
using namespace quavera::bench;
using namespace quavera::meter;

constexpr int kRateHz = 44100;
constexpr int kBlockSamples = 512;
constexpr int kLargeTransform = 8192;

// Two tones and a little deterministic noise, as 8-bit samples.
std::vector<std::uint8_t> recorded(int size, unsigned seed = 12345)
{
    std::vector<std::uint8_t> block(size);
    unsigned noise = seed;
    for (int n = 0; n < size; ++n) {
        noise = noise * 1103515245u + 12345u;
        const double tone = 60 * std::sin(2 * std::numbers::pi * 1000.0 * n / kRateHz) +
                            0.6 * std::sin(2 * std::numbers::pi * 1500.0 * n / kRateHz);
        block[n] = static_cast<std::uint8_t>(std::clamp(128 + tone + int(noise >> 29) - 4, 0.0, 255.0));
    }
    return block;
}

std::vector<double> windowedSamples(int size)
{
    const auto bytes = recorded(size);
    const auto weights = windowWeights(WindowFunction::Hann, size);
    std::vector<double> samples(size);
    for (int n = 0; n < size; ++n) samples[n] = (bytes[n] - 128) / 127.5 * weights[n];
    return samples;
}

// Each transform run fills its input from the windowed samples (as the analysis does every
// block) and leaves the power of every bin 0..N/2.
template <typename Real, typename Complex, typename Plan>
void runTransform(benchmark::State& state, const std::vector<double>& samples, Real* in,
                  Complex* out, Plan plan, void (*execute)(Plan), bool complexInput)
{
    const int size = static_cast<int>(samples.size());
    std::vector<double> power(size / 2 + 1);
    for (auto _ : state) {
        for (int n = 0; n < size; ++n) {
            if (complexInput) {
                in[2 * n] = static_cast<Real>(samples[n]);
                in[2 * n + 1] = 0;
            } else {
                in[n] = static_cast<Real>(samples[n]);
            }
        }
        execute(plan);
        for (int k = 0; k <= size / 2; ++k) power[k] = double(out[k][0]) * out[k][0] + double(out[k][1]) * out[k][1];
        benchmark::DoNotOptimize(power.data());
        benchmark::ClobberMemory();
    }
}

void fftwReal(benchmark::State& state, unsigned planning)
{
    const int size = static_cast<int>(state.range(0));
    const auto samples = windowedSamples(size);
    double* in = fftw_alloc_real(size);
    fftw_complex* out = fftw_alloc_complex(size / 2 + 1);
    const fftw_plan plan = fftw_plan_dft_r2c_1d(size, in, out, planning);
    runTransform(state, samples, in, out, plan, fftw_execute, false);
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}

void BM_FftwComplexMeasure(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const auto samples = windowedSamples(size);
    fftw_complex* in = fftw_alloc_complex(size);
    fftw_complex* out = fftw_alloc_complex(size);
    const fftw_plan plan = fftw_plan_dft_1d(size, in, out, FFTW_FORWARD, FFTW_MEASURE);
    runTransform(state, samples, reinterpret_cast<double*>(in), out, plan, fftw_execute, true);
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}

void BM_FftwSingleRealMeasure(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const auto samples = windowedSamples(size);
    float* in = fftwf_alloc_real(size);
    fftwf_complex* out = fftwf_alloc_complex(size / 2 + 1);
    const fftwf_plan plan = fftwf_plan_dft_r2c_1d(size, in, out, FFTW_MEASURE);
    runTransform(state, samples, in, out, plan, fftwf_execute, false);
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

// The main window's radix-2 can do 512 points at most.
void BM_OwnRadix2(benchmark::State& state)
{
    const auto samples = windowedSamples(kSpectrumPoints);
    SpectrumArray re{};
    SpectrumArray im{};
    std::vector<double> power(kSpectrumPoints / 2 + 1);
    for (auto _ : state) {
        for (int n = 0; n < kSpectrumPoints; ++n) {
            re[n + 1] = samples[n];
            im[n + 1] = 0;
        }
        fft(re, im, kFftOrder, -1, 1.0);
        for (int k = 0; k <= kSpectrumPoints / 2; ++k) power[k] = re[k + 1] * re[k + 1] + im[k + 1] * im[k + 1];
        benchmark::DoNotOptimize(power.data());
        benchmark::ClobberMemory();
    }
}

// Blocks of a long recording, so the history slides as it does in the program.
class Blocks {
public:
    Blocks() : recording_(recorded(kBlockSamples * 64)) {}
    std::span<const std::uint8_t> next()
    {
        const std::span<const std::uint8_t> block(recording_.data() + offset_, kBlockSamples);
        offset_ = (offset_ + kBlockSamples) % recording_.size();
        return block;
    }

private:
    std::vector<std::uint8_t> recording_;
    std::size_t offset_ = 0;
};

void analyserBlock(benchmark::State& state, AveragingMode mode)
{
    SpectrumAnalyser analyser(kRateHz, kLargeTransform, WindowFunction::Hann);
    analyser.setAveraging({mode, 1.0, 16});
    Blocks blocks;
    for (int b = 0; b < 32; ++b) analyser.takeBlock(blocks.next());
    for (auto _ : state) {
        analyser.takeBlock(blocks.next());
        benchmark::DoNotOptimize(analyser.averagedPower().data());
        benchmark::ClobberMemory();
    }
}

void BM_AnalyserExponential(benchmark::State& state) { analyserBlock(state, AveragingMode::Exponential); }

// The same block as the running program meets it: between two analyses the program paints and
// presents (a 1280 x 720 picture is 3.7 MB), and what the analysis left in the caches is gone.
// Untimed between the blocks, 8 MB written over.
void BM_AnalyserColdCaches(benchmark::State& state)
{
    SpectrumAnalyser analyser(kRateHz, kLargeTransform, WindowFunction::Hann);
    analyser.setAveraging({AveragingMode::Exponential, 1.0, 16});
    Blocks blocks;
    for (int b = 0; b < 32; ++b) analyser.takeBlock(blocks.next());
    std::vector<std::uint64_t> elsewhere(std::size_t(1) << 20);
    std::uint64_t stamp = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(elsewhere.begin(), elsewhere.end(), ++stamp);
        benchmark::DoNotOptimize(elsewhere.data());
        benchmark::ClobberMemory();
        state.ResumeTiming();
        analyser.takeBlock(blocks.next());
        benchmark::DoNotOptimize(analyser.averagedPower().data());
        benchmark::ClobberMemory();
    }
}
void BM_AnalyserBlockMean(benchmark::State& state) { analyserBlock(state, AveragingMode::Blocks); }

// What the window computes for a block besides painting: the analysis, the peak and the
// points of the three traces on a 1000-pixel logarithmic axis.
// And as it meets it in time: the analysis once every 46 ms (a quarter of 8192 points at
// 44100 Hz), the processor given to others in between, as the program's thread sleeps until
// the next block. Untimed between the blocks, 46 ms asleep.
void BM_AnalyserBetweenSleeps(benchmark::State& state)
{
    SpectrumAnalyser analyser(kRateHz, kLargeTransform, WindowFunction::Hann);
    analyser.setAveraging({AveragingMode::Exponential, 1.0, 16});
    Blocks blocks;
    for (int b = 0; b < 32; ++b) analyser.takeBlock(blocks.next());
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(46));
        state.ResumeTiming();
        analyser.takeBlock(blocks.next());
        benchmark::DoNotOptimize(analyser.averagedPower().data());
        benchmark::ClobberMemory();
    }
}

void BM_MeterViewNumbers(benchmark::State& state)
{
    SpectrumAnalyser analyser(kRateHz, kLargeTransform, WindowFunction::Hann);
    analyser.setAveraging({AveragingMode::Exponential, 1.0, 16});
    Blocks blocks;
    for (int b = 0; b < 32; ++b) analyser.takeBlock(blocks.next());
    const FrequencyAxis frequency = FrequencyAxis::spanning(FrequencyScale::Logarithmic, kRateHz / 2.0, 60, 1000);
    const LevelAxis level{0, 96, 10, 400};
    const TraceLayout layout(analyser.binCount(), analyser.binHz(), frequency);
    for (auto _ : state) {
        analyser.takeBlock(blocks.next());
        const auto peak = strongestPeak(analyser.averagedPower(), analyser.binHz(), analyser.window());
        benchmark::DoNotOptimize(peak);
        for (const auto powers : {analyser.power(), analyser.averagedPower(), analyser.heldPower()}) {
            const auto points = layout.points(powers, level);
            benchmark::DoNotOptimize(points.data());
        }
        benchmark::ClobberMemory();
    }
}


void bothSizes(benchmark::internal::Benchmark* b)
{
    perBlock(b);
    b->Arg(kSmallestTransform)->Arg(kLargeTransform);
}

BENCHMARK_CAPTURE(fftwReal, Estimate, FFTW_ESTIMATE)->Apply(bothSizes);
BENCHMARK_CAPTURE(fftwReal, Measure, FFTW_MEASURE)->Apply(bothSizes);
BENCHMARK(BM_FftwComplexMeasure)->Apply(bothSizes);
BENCHMARK(BM_FftwSingleRealMeasure)->Apply(bothSizes);
BENCHMARK(BM_OwnRadix2)->Apply(perBlock);
BENCHMARK(BM_AnalyserExponential)->Apply(perBlock);
BENCHMARK(BM_AnalyserBlockMean)->Apply(perBlock);
BENCHMARK(BM_AnalyserColdCaches)->Apply(perBlock);
// 40 blocks a repetition: 1.8 s asleep.
BENCHMARK(BM_AnalyserBetweenSleeps)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(40)
    ->Repetitions(kRepetitions)
    ->ComputeStatistics("min", fastestOf)
    ->ComputeStatistics("median", [](const std::vector<double>& times) {
        std::vector<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    });
BENCHMARK(BM_MeterViewNumbers)->Apply(perBlock);


// Milliseconds FFTW takes to plan a size the process has not planned before: what a change of
// the transform size costs once.
double planningMilliseconds(int size, unsigned flags)
{
    double* in = fftw_alloc_real(size);
    fftw_complex* out = fftw_alloc_complex(size / 2 + 1);
    const auto start = std::chrono::steady_clock::now();
    const fftw_plan plan = fftw_plan_dft_r2c_1d(size, in, out, flags);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    const double estimatePlanning = planningMilliseconds(kLargeTransform, FFTW_ESTIMATE);
    const double measurePlanning = planningMilliseconds(kLargeTransform, FFTW_MEASURE);

    FastestRunReporter reporter;
    if (!runInterleaved(argc, argv, reporter)) return 1;

    const double blockUs = 1e6 * kBlockSamples / kRateHz;
    std::printf("\nmeasuring window, fastest repetition:\n");
    std::printf("transform of a windowed block, power of every bin (us):\n");
    std::printf("  %-34s %10s %10s\n", "", "512", "8192");
    const std::pair<const char*, const char*> transforms[] = {
        {"fftw r2c, FFTW_ESTIMATE (chosen)", "fftwReal/Estimate"},
        {"fftw r2c, FFTW_MEASURE", "fftwReal/Measure"},
        {"fftw complex, FFTW_MEASURE", "BM_FftwComplexMeasure"},
        {"fftw single precision r2c", "BM_FftwSingleRealMeasure"},
    };
    for (const auto& [label, name] : transforms)
        std::printf("  %-34s %10.2f %10.2f\n", label, reporter.fastest(std::string(name) + "/512"),
                    reporter.fastest(std::string(name) + "/8192"));
    std::printf("  %-34s %10.2f %10s\n", "main window's radix-2 (complex)", reporter.fastest("BM_OwnRadix2"), "-");
    std::printf("planning 8192 points, once a size change: FFTW_ESTIMATE %.3f ms, FFTW_MEASURE %.1f ms\n",
                estimatePlanning, measurePlanning);
    const double exponential = reporter.fastest("BM_AnalyserExponential");
    const double mean = reporter.fastest("BM_AnalyserBlockMean");
    const double view = reporter.fastest("BM_MeterViewNumbers");
    const double cold = reporter.fastest("BM_AnalyserColdCaches");
    const double woken = reporter.fastest("BM_AnalyserBetweenSleeps");
    std::printf("analyser, 16-block power mean: %.2f us = %.3f%% of one core\n", mean, 100 * mean / blockUs);
    std::printf("analyser with its caches gone, as between two of the program's analyses: %.2f us = %.2f x warm\n",
                cold, cold / exponential);
    std::printf("analyser woken after 46 ms asleep, as the program's thread is between two analyses: %.2f us = "
                "%.2f x warm\n",
                woken, woken / exponential);
    std::printf("view's numbers (analysis, peak, three traces' points): %.2f us = %.3f%% of one core\n", view,
                100 * view / blockUs);
    std::printf("measuring analysis: %.2f us a %d-sample block at %d Hz, transform %d, exponential average "
                "= %.3f%% of one core (target below 1%%)\n",
                exponential, kBlockSamples, kRateHz, kLargeTransform, 100 * exponential / blockUs);
    return 0;
}
