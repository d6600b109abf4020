// Per-block cost of the signal path: the spectrum computation alone (with the transform this
// processor runs, and with the plain one a processor without AVX2 runs), the spectrum with
// its plot, the waveform plot, and a reference doing the spectrum's job with FFTW. Prints the
// figures against their targets; the last line is the spectrum/FFTW ratio.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/Spectrum.h"
#include "analysis/WideVectors.h"
#include "display/Plots.h"
#include "bench/FastestRun.h"

namespace {

using namespace quavera;
using namespace quavera::bench;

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


BENCHMARK(BM_ComputeSpectrum)->Apply(perBlock);
BENCHMARK(BM_ComputeSpectrumPlain)->Apply(perBlock);
BENCHMARK(BM_SpectrumAndPlot)->Apply(perBlock);
BENCHMARK(BM_DrawWaveform)->Apply(perBlock);
BENCHMARK(BM_FftwSpectrum)->Apply(perBlock);


} // namespace

int main(int argc, char** argv)
{
    FastestRunReporter reporter;
    if (!runInterleaved(argc, argv, reporter)) return 1;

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
