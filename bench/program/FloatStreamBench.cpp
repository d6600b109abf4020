// The measuring window's float stream and its analysis, measured alone against a private
// server: the program's PulseFloatCapture on a PulseWaveInDriver's connection, the frames
// gathered a quarter transform at a time into a SpectrumAnalyser with an exponential
// average, as the window does. Prints NAME=VALUE lines: cpu_percent (this process, user and
// system, over the run), frames, lost_by_capture (its gaps), lost_by_count (from a counter
// the source carries on its first channel: see --write-counter).
//
//   bench_float_stream --write-counter FILE RATE CHANNELS
//       writes kCounterPeriod frames of float32le whose first channel counts
//       (k / 2^20 - 0.5, exact in float) and whose other channels carry a -6 dBFS tone
//   bench_float_stream SOURCE SECONDS TRANSFORM_SIZE
#include "analysis/meter/SpectrumAnalyser.h"
#include "platform/backend/PulseFloatCapture.h"
#include "platform/backend/PulseWaveInDriver.h"

#include <QCoreApplication>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr long kCounterPeriod = 1L << 20;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int writeCounter(const char* path, int rate, int channels)
{
    std::FILE* out = std::fopen(path, "wb");
    if (!out)
        return 1;
    std::vector<float> frame(static_cast<std::size_t>(channels));
    for (long k = 0; k < kCounterPeriod; ++k) {
        frame[0] = static_cast<float>(static_cast<double>(k) / kCounterPeriod - 0.5);
        for (int c = 1; c < channels; ++c)
            frame[c] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * k / rate));
        std::fwrite(frame.data(), sizeof(float), frame.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}

class Measure : public quavera::FloatCaptureListener {
public:
    explicit Measure(int size) : size_(size) {}

    void floatStarted(const quavera::FloatFormat& format, const std::string&, const std::string&) override
    {
        channels_ = format.channels;
        analyser_ = std::make_unique<quavera::meter::SpectrumAnalyser>(format.rateHz, size_,
                                                                      quavera::meter::WindowFunction::Hann, channels_);
        analyser_->setAveraging({quavera::meter::AveragingMode::Exponential, 1.0, 16});
    }
    void floatFrames(std::span<const float> samples) override
    {
        if (!analyser_)
            return;
        for (std::size_t i = 0; i < samples.size(); i += std::size_t(channels_)) {
            const long index = std::lround((samples[i] + 0.5) * kCounterPeriod) % kCounterPeriod;
            if (last_ >= 0)
                lostByCount += (index - (last_ + 1) + kCounterPeriod) % kCounterPeriod;
            last_ = index;
            ++frames;
        }
        gathered_.insert(gathered_.end(), samples.begin(), samples.end());
        if (gathered_.size() >= std::size_t(size_ / 4) * channels_) {
            analyser_->takeFloatBlock(gathered_);
            gathered_.clear();
        }
    }
    void floatProblem(const std::string& why) override { std::fprintf(stderr, "float stream: %s\n", why.c_str()); }

    long long frames = 0;
    long long lostByCount = 0;

private:
    int size_;
    int channels_ = 1;
    long last_ = -1;
    std::unique_ptr<quavera::meter::SpectrumAnalyser> analyser_;
    std::vector<float> gathered_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--write-counter")
        return writeCounter(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOURCE SECONDS TRANSFORM_SIZE | --write-counter FILE RATE CHANNELS\n", argv[0]);
        return 2;
    }
    QCoreApplication application(argc, argv);
    quavera::PulseWaveInDriver driver("Quavera bench");
    quavera::PulseFloatCapture capture(driver);
    Measure measure(std::atoi(argv[3]));
    const double seconds = std::atof(argv[2]);
    const auto began = std::chrono::steady_clock::now();
    double cpuThen = 0;
    // The run starts once the stream delivers, after its first second (the stream's start).
    QTimer::singleShot(1000, [&] {
        cpuThen = cpuSeconds();
        measure.frames = 0;
    });
    QTimer::singleShot(static_cast<int>((seconds + 1) * 1000), [&] { QCoreApplication::quit(); });
    capture.start(argv[1], measure);
    QCoreApplication::exec();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() - 1;
    std::printf("cpu_percent=%.2f\nframes=%lld\nlost_by_capture=%llu\nlost_by_count=%lld\n",
                100 * (cpuSeconds() - cpuThen) / elapsed, measure.frames,
                static_cast<unsigned long long>(capture.lostFrames()), measure.lostByCount);
    capture.stop();
    return 0;
}
