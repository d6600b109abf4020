// Per-block cost of the signal path: the spectrum computation alone (with the transform this
// processor runs, and with the plain one a processor without AVX2 runs), the spectrum with
// its plot, the waveform plot, and a reference doing the spectrum's job with FFTW. Prints the
// figures against their targets; the last line is the spectrum/FFTW ratio.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

#include "analysis/Spectrum.h"
#include "analysis/WideVectors.h"
#include "display/Plots.h"

namespace {

using namespace quavera;

constexpr int kRateHz = 44100;
constexpr int kSampleStep = 1;
constexpr int kSpectrumBlockBytes = kSpectrumPoints * kSampleStep;
constexpr std::int32_t kCursorColumn = kPlotWidth / 2;

// A tone at a fifth of the rate with a little deterministic noise, as 8-bit samples.
std::vector<std::uint8_t> recordedBlock(int size)
{
    std::vector<std::uint8_t> block(size);
    unsigned noise = 12345;
    for (int n = 0; n < size; ++n) {
        noise = noise * 1103515245u + 12345u;
        const double tone = 90 * std::sin(2 * std::numbers::pi * n / 5.0);
        block[n] = static_cast<std::uint8_t>(std::clamp(128 + tone + int(noise >> 28) - 8, 0.0, 255.0));
    }
    return block;
}

void BM_ComputeSpectrum(benchmark::State& state)
{
    const auto block = recordedBlock(kSpectrumBlockBytes);
    SpectrumStorage spectrum;
    for (auto _ : state) {
        computeSpectrum(block.data(), kSampleStep, SampleWindow::Hamming, spectrum);
        benchmark::DoNotOptimize(spectrum.DataRe.data());
        benchmark::ClobberMemory();
    }
}

// The same with the plain transform, what a processor without AVX2 runs.
void BM_ComputeSpectrumPlain(benchmark::State& state)
{
    const auto block = recordedBlock(kSpectrumBlockBytes);
    SpectrumStorage spectrum;
    for (auto _ : state) {
        computeSpectrum(block.data(), kSampleStep, SampleWindow::Hamming, spectrum, plainFft);
        benchmark::DoNotOptimize(spectrum.DataRe.data());
        benchmark::ClobberMemory();
    }
}

// What the window does with a spectrum block: the spectrum, then its plot.
void BM_SpectrumAndPlot(benchmark::State& state)
{
    const auto block = recordedBlock(kSpectrumBlockBytes);
    Canvas canvas(kPlotWidth, kPlotHeight);
    SpectrumStorage spectrum;
    for (auto _ : state) {
        computeSpectrum(block.data(), kSampleStep, SampleWindow::Hamming, spectrum);
        drawSpectrum(canvas, spectrum.DataRe, kCursorColumn);
        benchmark::DoNotOptimize(canvas.Pixels().data());
        benchmark::ClobberMemory();
    }
}

void BM_DrawWaveform(benchmark::State& state)
{
    const auto block = recordedBlock(kTimeBlockBytes);
    Canvas canvas(kPlotWidth, kPlotHeight);
    for (auto _ : state) {
        drawWaveform(canvas, block.data(), kTimeBlockBytes, kCursorColumn);
        benchmark::DoNotOptimize(canvas.Pixels().data());
        benchmark::ClobberMemory();
    }
}

// The same job with FFTW: the same byte conversion and window, a 512-point complex
// transform planned with FFTW_MEASURE, the same scaled magnitudes.
void BM_FftwSpectrum(benchmark::State& state)
{
    const auto block = recordedBlock(kSpectrumBlockBytes);
    auto* in = fftw_alloc_complex(kSpectrumPoints);
    auto* out = fftw_alloc_complex(kSpectrumPoints);
    const fftw_plan plan = fftw_plan_dft_1d(kSpectrumPoints, in, out, FFTW_FORWARD, FFTW_MEASURE);
    std::vector<double> magnitudes(kSpectrumPoints);
    std::vector<double> weights(kSpectrumPoints);
    for (int n = 0; n < kSpectrumPoints; ++n) weights[n] = hammingWeight(n);
    const double scale = 1 / std::sqrt(static_cast<double>(kSpectrumPoints));
    for (auto _ : state) {
        for (int n = 0; n < kSpectrumPoints; ++n) {
            in[n][0] = (block[n] - 128) * 0.0078125 * weights[n];
            in[n][1] = 0;
        }
        fftw_execute(plan);
        for (int k = 0; k < kSpectrumPoints; ++k)
            magnitudes[k] = std::sqrt(out[k][0] * out[k][0] + out[k][1] * out[k][1]) * scale;
        benchmark::DoNotOptimize(magnitudes.data());
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}

// Many short repetitions, interleaved at random across the benchmarks (see main), so that
// a busy moment of the machine spoils a few repetitions of each rather than one benchmark;
// the fastest repetition is the one least disturbed.
constexpr int kRepetitions = 15;
constexpr double kRepetitionSeconds = 0.1;

double fastestOf(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

void perBlock(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMicrosecond)
        ->Repetitions(kRepetitions)
        ->MinTime(kRepetitionSeconds)
        ->ComputeStatistics("min", fastestOf);
}

BENCHMARK(BM_ComputeSpectrum)->Apply(perBlock);
BENCHMARK(BM_ComputeSpectrumPlain)->Apply(perBlock);
BENCHMARK(BM_SpectrumAndPlot)->Apply(perBlock);
BENCHMARK(BM_DrawWaveform)->Apply(perBlock);
BENCHMARK(BM_FftwSpectrum)->Apply(perBlock);

// Shows the aggregates and keeps each benchmark's fastest repetition, in microseconds.
class FastestRunReporter : public benchmark::ConsoleReporter {
public:
    FastestRunReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                fastest_[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
    double fastest(const std::string& name) const
    {
        const auto found = fastest_.find(name);
        return found == fastest_.end() ? std::numeric_limits<double>::quiet_NaN() : found->second;
    }

private:
    std::map<std::string, double> fastest_;
};

} // namespace

int main(int argc, char** argv)
{
    // Interleaving is the default here; arguments given on the command line come after it
    // and win.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char onlyAggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {interleave, onlyAggregates});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    FastestRunReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double spectrum = reporter.fastest("BM_ComputeSpectrum");
    const double plainSpectrum = reporter.fastest("BM_ComputeSpectrumPlain");
    const double block = reporter.fastest("BM_SpectrumAndPlot");
    const double waveform = reporter.fastest("BM_DrawWaveform");
    const double fftw = reporter.fastest("BM_FftwSpectrum");
    const double spectrumBlockUs = 1e6 * kSpectrumBlockBytes / kRateHz;
    const double timeBlockUs = 1e6 * kTimeBlockBytes / kRateHz;

    std::printf("\nfastest repetition, per block:\n");
    std::printf("spectrum computation: %8.2f us (%s transform)\n", spectrum,
                Avx2CodeRuns() ? "AVX2" : "plain");
    std::printf("  plain transform:    %8.2f us (what a processor without AVX2 runs) = %.2f x fftw\n",
                plainSpectrum, plainSpectrum / fftw);
    std::printf("spectrum and plot:    %8.2f us = %.3f%% of a %d-sample block at %d Hz "
                "(%.0f us; target below 1%%)\n",
                block, 100 * block / spectrumBlockUs, kSpectrumBlockBytes, kRateHz, spectrumBlockUs);
    std::printf("waveform plot:        %8.2f us = %.3f%% of a %d-sample block at %d Hz (%.0f us)\n",
                waveform, 100 * waveform / timeBlockUs, kTimeBlockBytes, kRateHz, timeBlockUs);
    std::printf("fftw reference:       %8.2f us\n", fftw);
    std::printf("spectrum/fftw ratio: %.2f\n", spectrum / fftw);
    return 0;
}
