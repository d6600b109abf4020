// Quavera with instruments attached from outside: the same application object, main
// window, real capture driver and event loop as build/quavera, started the same way. The
// probe selects a display mode and a sampling rate and presses "Start" through the
// buttons, as a user would, and counts on the capture component's data event what the
// window itself does not show: blocks handled, blocks that arrived while Busy was set,
// bytes the driver lost for want of a queued buffer. It wraps WaveIn->OnData with a
// counting function that forwards to the window's own handler.
//
//   quavera_probe --mode Frequency|Time --rate "44100 Hz" --seconds 60 [--window None|Hamming]
//                 [--onset-bin K] [--arrivals FILE] [--present paced|qt-painting|every-plot] [--meter]
//                 [--float-input]
//
// After `seconds` of recording it presses "Stop", prints its counts as NAME=VALUE lines
// and quits. With --onset-bin it also prints "drawn NS" (CLOCK_MONOTONIC nanoseconds) each
// time the plot is handed to the window system with a spectrum that shows bin K, after
// one that did not. --present qt-painting paces Qt's painting as the program paces its
// presents, where the platform's own presenter is another (the child window on Wayland).
// --present every-plot shows every plot the way the program did before
// its presents were paced (ProbePresenters.h); paced, the program's own way, is the default.
// With --arrivals it writes each block's arrival (nanoseconds from the first) to FILE.
// With --meter the measuring window is open beside it, as the plot's menu opens it, set to
// a transform of 8192 points and an exponential average (time constant 1 s); the counts stay those of the
// main window's handler, which the measuring window's tap follows. With --float-input too it
// records its own float stream of the source beside the main window's, as in the program;
// without, it analyses the main window's 8-bit blocks.
// With --spectrogram SIZE the measuring window shows its spectrogram alone instead, at SIZE
// points, 1280 x 720; the probe then also prints the spectrogram's frames (analysed, and
// expected from the samples delivered to the window since "Start"), its history's bytes, and
// the age of each new frame when its picture is painted (since the arrival of the block that
// completed it). With --float-input too the window records its own float stream (of the
// server's default source, at its rate and channels), and the samples and blocks counted are
// that stream's.
//   quavera_probe --where CAPTION...   prints "CAPTION X Y": the centre of each named
//                                       button, in the window's coordinates, and quits.

#include "analysis/AnalysisState.h"
#include "app/meterwindow/MeterWindow.h"
#include "app/meterwindow/SpectrogramView.h"
#include "app/shared/StartUp.h"
#include "app/mainwindow/Unit1.h"
#include "app/mainwindow/Unit2.h"
#include "platform/standin/vcl/Application.h"
#include "platform/backend/PulseFloatCapture.h"
#include "platform/backend/PulseWaveInDriver.h"
#include "ProbePresenters.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <ctime>
#include <string>
#include <vector>

namespace {

std::int64_t monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

struct Options {
    std::string mode = "Frequency";
    std::string rate = "44100 Hz";
    std::string window = "None";
    double seconds = 60;
    int onsetBin = -1;
    std::string arrivals;
    std::string present = "paced";
    bool meter = false;
    bool floatInput = false; // the measuring window records its own float stream, as in the program
    int spectrogramSize = 0;
    std::vector<std::string> where;
};

[[noreturn]] void usage(const char* why)
{
    std::fprintf(stderr, "quavera_probe: %s\n", why);
    std::exit(2);
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&] {
            if (i + 1 >= argc)
                usage(("missing value after " + a).c_str());
            return std::string(argv[++i]);
        };
        if (a == "--mode")
            o.mode = value();
        else if (a == "--rate")
            o.rate = value();
        else if (a == "--window")
            o.window = value();
        else if (a == "--seconds")
            o.seconds = std::atof(value().c_str());
        else if (a == "--arrivals")
            o.arrivals = value();
        else if (a == "--present")
            o.present = value();
        else if (a == "--meter")
            o.meter = true;
        else if (a == "--float-input")
            o.floatInput = true;
        else if (a == "--spectrogram")
            o.spectrogramSize = std::atoi(value().c_str());
        else if (a == "--onset-bin")
            o.onsetBin = std::atoi(value().c_str());
        else if (a == "--where") {
            while (i + 1 < argc)
                o.where.emplace_back(argv[++i]);
        } else
            usage(("unknown argument " + a).c_str());
    }
    return o;
}

QAbstractButton* buttonCaptioned(QWidget& window, const std::string& caption)
{
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
        if (b->text().remove('&').toStdString() == caption)
            return b;
    }
    std::fprintf(stderr, "quavera_probe: no button \"%s\"\n", caption.c_str());
    std::exit(2);
}

// What the probe counts on the data event.
struct Counts {
    std::int64_t blocks = 0;
    std::int64_t bytes = 0;
    std::int64_t busyDrops = 0;
    std::int64_t firstNs = 0;
    std::int64_t lastNs = 0;
    std::vector<std::int64_t> arrivals; // of every block, in nanoseconds
    std::int64_t handlerNs = 0;  // time spent in the window's handler, all blocks
    std::int64_t longestNs = 0;  // the longest of its calls
    std::int32_t blockBytes = 0; // the size of a full block, the largest seen
    bool peakShown = false;
    bool peakWaiting = false; // drawn, not yet handed to the window system
};

// The spectrogram's frames on their way to the screen: which block completed each, and how
// long after that block's arrival the picture showing it was handed to the screen.
struct FrameAges {
    const quavera::meter::Spectrogram* spectrogram = nullptr;
    std::vector<std::int64_t> blockArrivals;      // ns, a block each
    std::vector<std::uint64_t> samplesBefore;     // the spectrogram's samples before each block
    std::vector<double> agesMs;                   // a new frame each
    std::uint64_t lastPainted = 0;
    std::int64_t paints = 0;

    void blockArrived(std::int64_t ns)
    {
        blockArrivals.push_back(ns);
        samplesBefore.push_back(spectrogram->samplesTaken());
    }
    void pictureShown()
    {
        if (!spectrogram)
            return;
        ++paints;
        const std::uint64_t frames = spectrogram->framesAnalysed();
        if (frames == 0 || frames == lastPainted)
            return;
        lastPainted = frames;
        // The newest frame is complete once (frames) hops are in: the block that brought them.
        const std::uint64_t completing = frames * std::uint64_t(spectrogram->timing().hop());
        const auto after = std::lower_bound(samplesBefore.begin(), samplesBefore.end(), completing);
        if (after != samplesBefore.begin())
            agesMs.push_back(double(monotonicNs() - blockArrivals[std::size_t(after - samplesBefore.begin()) - 1]) / 1e6);
    }
};

// The float stream on its way to the measuring window, counted: its frames, and each
// fragment's arrival for the frames' ages.
class CountingFloatCapture : public quavera::FloatCapture, quavera::FloatCaptureListener {
public:
    CountingFloatCapture(quavera::FloatCapture& capture, FrameAges& ages) : capture_(capture), ages_(ages) {}

    void start(const std::string& sourceName, quavera::FloatCaptureListener& listener) override
    {
        listener_ = &listener;
        capture_.start(sourceName, *this);
    }
    void stop() override { capture_.stop(); }
    bool started() const override { return capture_.started(); }
    std::uint64_t lostFrames() const override { return capture_.lostFrames(); }

    std::uint64_t frames = 0;

private:
    void floatStarted(const quavera::FloatFormat& format, const std::string& sourceName,
                      const std::string& sourceDescription) override
    {
        channels_ = std::max(1, format.channels);
        listener_->floatStarted(format, sourceName, sourceDescription);
    }
    void floatFrames(std::span<const float> samples) override
    {
        frames += samples.size() / std::size_t(channels_);
        if (ages_.spectrogram)
            ages_.blockArrived(monotonicNs());
        listener_->floatFrames(samples);
    }
    void floatProblem(const std::string& why) override { listener_->floatProblem(why); }

    quavera::FloatCapture& capture_;
    FrameAges& ages_;
    quavera::FloatCaptureListener* listener_ = nullptr;
    int channels_ = 1;
};

// How far apart the first and the last tenth of the blocks arrived (block 0 left out: it
// may wait for the device to start), in seconds and in blocks, each averaged over its
// tenth so that one late or early block does not count as a lost or an extra one. With the
// recording's true rate, blocks recorded = handled + seconds x rate / block - blocks: a
// block's arrival less its index times the block duration stays the same, but for jitter,
// until a block goes missing, when it moves on by one block duration.
struct ArrivalSpan {
    double seconds = 0;
    double blocks = 0;
};

ArrivalSpan arrivalSpan(const std::vector<std::int64_t>& arrivals)
{
    const std::size_t n = arrivals.size();
    if (n < 3)
        return {};
    const std::size_t k = std::max<std::size_t>(1, std::min<std::size_t>(100, (n - 1) / 10));
    auto meanNs = [&](std::size_t from) {
        double sum = 0;
        for (std::size_t i = from; i < from + k; ++i)
            sum += double(arrivals[i] - arrivals[0]);
        return sum / double(k);
    };
    return {(meanNs(n - k) - meanNs(1)) / 1e9, double(n - k - 1)};
}

} // namespace

int main(int argc, char** argv)
{
    // Set up exactly as app/main.cpp does.
    quavera::TApplication application(argc, argv);
    const Options options = parse(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    quavera::SetUpApplication(application);

    quavera::PulseWaveInDriver driver("Quavera");
    quavera::TForm1 form1(driver);
    quavera::Form1 = &form1;
    quavera::TForm2 form2;
    quavera::Form2 = &form2;

    Counts counts;
    counts.arrivals.reserve(1 << 16);
    FrameAges ages;
    ages.blockArrivals.reserve(1 << 18);
    ages.samplesBefore.reserve(1 << 18);
    ages.agesMs.reserve(1 << 16);
    const quavera::TEWDataEvent handler = form1.WaveIn->OnData;
    const int onsetSlot = options.onsetBin + 1; // slot k holds bin k - 1
    form1.WaveIn->OnData = [&](QObject* sender, char* data, std::int32_t size) {
        const std::int64_t arrived = monotonicNs();
        if (counts.blocks == 0)
            counts.firstNs = arrived;
        counts.lastNs = arrived;
        counts.arrivals.push_back(arrived);
        ++counts.blocks;
        counts.bytes += size;
        if (size > counts.blockBytes)
            counts.blockBytes = size;
        if (form1.analysis.Busy == 1)
            ++counts.busyDrops;
        if (ages.spectrogram && !options.floatInput)
            ages.blockArrived(arrived);
        handler(sender, data, size);
        const std::int64_t took = monotonicNs() - arrived;
        counts.handlerNs += took;
        counts.longestNs = std::max(counts.longestNs, took);
        if (options.onsetBin >= 0) {
            const bool shown = form1.analysis.DataRe[static_cast<std::size_t>(onsetSlot)] > 0.2;
            if (shown && !counts.peakShown)
                counts.peakWaiting = true;
            counts.peakShown = shown;
        }
    };

    form1.show();
    // Made after the counting handler, so that its tap follows it.
    std::optional<quavera::MeterWindow> meter;
    quavera::PulseFloatCapture floatCapture(driver);
    CountingFloatCapture countedFloat(floatCapture, ages);
    if (options.meter) {
        meter.emplace(*form1.WaveIn, form1, [&form1] { return form1.DroppedBytes(); }, driver, driver,
                      options.floatInput ? &floatCapture : nullptr);
        meter->sizeBox->setCurrentText(QStringLiteral("8192"));
        meter->averagingBox->setCurrentText(QStringLiteral("Exponential"));
        meter->open();
    } else if (options.spectrogramSize > 0) {
        meter.emplace(*form1.WaveIn, form1, [&form1] { return form1.DroppedBytes(); }, driver, driver,
                      options.floatInput ? &countedFloat : nullptr);
        meter->sizeBox->setCurrentText(QString::number(options.spectrogramSize));
        meter->findChild<QAction*>(QStringLiteral("showSpectrogramAction"))->trigger();
        meter->resize(1280, 720);
        meter->open();
        auto* view = meter->findChild<quavera::SpectrogramView*>(QStringLiteral("spectrogram"));
        ages.spectrogram = &view->spectrogram();
        QObject::connect(&view->picture(), &quavera::SpectrogramPicture::pictureShown, [&ages] { ages.pictureShown(); });
    }
    quavera::probe::PresentLog presents;
    presents.onPresent = [&] {
        if (counts.peakWaiting)
            std::printf("drawn %lld\n", static_cast<long long>(monotonicNs()));
        counts.peakWaiting = false;
    };
    if (options.present == "every-plot")
        form1.wave->SetPresenter(quavera::probe::RepaintEveryPlot(*form1.wave, presents));
    else if (options.present == "paced")
        form1.wave->SetPresenter(quavera::probe::CountedPlatformPresenter(*form1.wave, presents));
    else if (options.present == "qt-painting")
        form1.wave->SetPresenter(quavera::probe::CountedQtPainting(*form1.wave, presents));
    else
        usage("--present is paced, qt-painting or every-plot");

    if (!options.where.empty()) {
        QTimer::singleShot(0, &form1, [&] {
            for (const std::string& caption : options.where) {
                QAbstractButton* b = buttonCaptioned(form1, caption);
                const QPoint c = b->mapTo(&form1, b->rect().center());
                std::printf("%s %d %d\n", caption.c_str(), c.x(), c.y());
            }
            std::fflush(stdout);
            application.quit();
        });
        return application.exec();
    }

    std::int64_t startNs = 0;
    QTimer::singleShot(0, &form1, [&] {
        buttonCaptioned(form1, options.mode)->click();
        buttonCaptioned(form1, options.window)->click();
        buttonCaptioned(form1, options.rate)->click();
        startNs = monotonicNs();
        buttonCaptioned(form1, "Start")->click();
    });
    QTimer::singleShot(static_cast<int>(options.seconds * 1000), &form1, [&] {
        buttonCaptioned(form1, "Stop")->click();
        const double span = double(counts.lastNs - counts.firstNs) / 1e9;
        std::printf("samples_per_second=%d\n", form1.WaveIn->samples());
        std::printf("block_bytes=%d\n", counts.blockBytes);
        std::printf("blocks_arrived=%lld\n", static_cast<long long>(counts.blocks));
        std::printf("blocks_handled=%lld\n", static_cast<long long>(counts.blocks - counts.busyDrops));
        const ArrivalSpan spread = arrivalSpan(counts.arrivals);
        std::printf("arrival_span_s=%.6f\narrival_span_blocks=%.1f\n", spread.seconds, spread.blocks);
        std::printf("bytes_handled=%lld\n", static_cast<long long>(counts.bytes));
        std::printf("first_block_after_start_ms=%.1f\n", double(counts.firstNs - startNs) / 1e6);
        std::printf("first_to_last_block_s=%.3f\n", span);
        std::printf("handler_us_per_block=%.1f\n",
                    counts.blocks ? double(counts.handlerNs) / 1e3 / double(counts.blocks) : 0.0);
        std::printf("handler_longest_ms=%.2f\n", double(counts.longestNs) / 1e6);
        std::printf("busy_drops=%lld\n", static_cast<long long>(counts.busyDrops));
        std::printf("driver_lost_bytes=%llu\n", static_cast<unsigned long long>(driver.lostBytes()));
        std::printf("presents_per_second=%.1f\n", span > 0 ? double(presents.presents) / span : 0.0);
        std::printf("refresh_hz=%.1f\n", form1.screen() ? form1.screen()->refreshRate() : 0.0);
        if (ages.spectrogram) {
            const quavera::meter::Spectrogram& s = *ages.spectrogram;
            std::printf("spectrogram_hop=%d\n", s.timing().hop());
            std::printf("spectrogram_frames_analysed=%llu\n", static_cast<unsigned long long>(s.framesAnalysed()));
            const std::uint64_t delivered = options.floatInput ? countedFloat.frames : std::uint64_t(counts.bytes);
            std::printf("spectrogram_samples_delivered=%llu\n", static_cast<unsigned long long>(delivered));
            std::printf("spectrogram_rate=%.0f\n", s.timing().sampleRateHz);
            std::printf("spectrogram_channels=%d\n", s.channelCount());
            std::printf("spectrogram_frames_expected=%llu\n", static_cast<unsigned long long>(delivered / std::uint64_t(s.timing().hop())));
            std::printf("spectrogram_history_bytes=%zu\n", s.history().bytesHeld());
            std::printf("spectrogram_paints_per_second=%.1f\n", span > 0 ? double(ages.paints) / span : 0.0);
            std::vector<double> sorted = ages.agesMs;
            std::sort(sorted.begin(), sorted.end());
            std::printf("spectrogram_age_median_ms=%.1f\n", sorted.empty() ? 0.0 : sorted[sorted.size() / 2]);
            std::printf("spectrogram_age_max_ms=%.1f\n", sorted.empty() ? 0.0 : sorted.back());
        }
        std::fflush(stdout);
        if (!options.arrivals.empty()) {
            if (std::FILE* f = std::fopen(options.arrivals.c_str(), "w")) {
                for (const std::int64_t t : counts.arrivals)
                    std::fprintf(f, "%lld\n", static_cast<long long>(t - counts.firstNs));
                std::fclose(f);
            }
        }
        form1.close();
    });
    const int status = application.exec();
    quavera::Form2 = nullptr;
    quavera::Form1 = nullptr;
    return status;
}
