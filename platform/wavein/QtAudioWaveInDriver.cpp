#include "platform/wavein/QtAudioWaveInDriver.h"

#include "platform/wavein/WaveInBufferQueue.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QCoreApplication>
#include <QEvent>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quavera {

struct QtAudioWaveInDriver::Device {
    Device(HWAVEIN handle, HWND window, std::atomic<std::uint64_t>& lost,
           const QAudioDevice& input, const QAudioFormat& format)
        : queue(handle, window, lost), input(input), format(format)
    {
    }

    WaveInBufferQueue queue;
    const QAudioDevice input;
    const QAudioFormat format;
    // GUI thread: whether recording was started, and whether it waits for a first buffer.
    bool started = false;
    bool startPending = false;
    bool capturing = false;
    // Capture thread only (made and destroyed there while the GUI thread waits).
    // The source deletes its stream itself when the device or the server fails.
    std::unique_ptr<QAudioSource> source;
    QPointer<QIODevice> stream;
    std::vector<char> chunk = std::vector<char>(4096);

    // On the capture thread: moves what the source holds into the queued buffers.
    void drain()
    {
        while (stream) {
            const qint64 n = stream->read(chunk.data(), static_cast<qint64>(chunk.size()));
            if (n <= 0)
                return;
            queue.record(chunk.data(), static_cast<std::size_t>(n));
        }
    }
};

namespace {

constexpr auto kStreamEndSettle = std::chrono::milliseconds(250);

std::optional<QAudioFormat::SampleFormat> sampleFormatOf(WORD bits)
{
    switch (bits) {
    case 8: return QAudioFormat::UInt8;
    case 16: return QAudioFormat::Int16;
    case 32: return QAudioFormat::Int32;
    default: return std::nullopt;
    }
}

} // namespace

// Runs tasks on the capture thread for the GUI thread, one at a time, and lets it wait for
// each. The task and its results pass under a lock of our own, so what either thread wrote
// before is visible to the other; Qt's event only wakes the capture thread up.
class QtAudioWaveInDriver::CaptureContext : public QObject {
public:
    ~CaptureContext() override
    {
        // The capture thread has finished; taking the lock once more orders its last
        // notification before the lock and the condition go.
        std::lock_guard guard(lock_);
    }

    void run(std::function<void()> task)
    {
        {
            std::lock_guard guard(lock_);
            task_ = std::move(task);
            done_ = false;
        }
        QCoreApplication::postEvent(this, new QEvent(wakeUpType()));
        std::unique_lock guard(lock_);
        finished_.wait(guard, [this] { return done_; });
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != wakeUpType())
            return QObject::event(e);
        std::function<void()> task;
        {
            std::lock_guard guard(lock_);
            task = std::move(task_);
        }
        task();
        std::lock_guard guard(lock_);
        done_ = true;
        finished_.notify_all();
        return true;
    }

private:
    static QEvent::Type wakeUpType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    std::mutex lock_;
    std::condition_variable finished_;
    std::function<void()> task_;
    bool done_ = false;
};

QtAudioWaveInDriver::QtAudioWaveInDriver() : captureContext_(new CaptureContext)
{
    captureThread_.setObjectName("wave-input capture");
    captureContext_->moveToThread(&captureThread_);
    // Wait until the thread has made its event loop, so that the loop's wake-up exists
    // before the first post to it (and the thread checker sees it made before use).
    std::mutex lock;
    std::condition_variable running;
    bool started = false;
    QObject::connect(
        &captureThread_, &QThread::started, captureContext_,
        [&] {
            std::lock_guard guard(lock);
            started = true;
            running.notify_one();
        },
        Qt::DirectConnection);
    std::unique_lock caller(lock);
    captureThread_.start();
    running.wait(caller, [&] { return started; });
    QObject::disconnect(&captureThread_, &QThread::started, captureContext_, nullptr);
}

QtAudioWaveInDriver::~QtAudioWaveInDriver()
{
    for (auto& [id, device] : devices_) {
        stopCapture(*device);
        device->queue.returnAll();
    }
    devices_.clear();
    // The loop is told to end from its own thread, which then closes the loop's wake-up.
    captureContext_->run([this] { captureThread_.quit(); });
    captureThread_.wait();
    delete captureContext_;
    if (lastStreamEnd_)
        std::this_thread::sleep_until(*lastStreamEnd_ + kStreamEndSettle);
}

QtAudioWaveInDriver::Device* QtAudioWaveInDriver::find(HWAVEIN handle)
{
    auto it = devices_.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == devices_.end() ? nullptr : it->second.get();
}

UINT QtAudioWaveInDriver::deviceCount()
{
    return static_cast<UINT>(QMediaDevices::audioInputs().size());
}

MMRESULT QtAudioWaveInDriver::open(HWAVEIN* handle, UINT deviceId, const WAVEFORMATEX& format,
                                   HWND callbackWindow)
{
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    if (inputs.isEmpty())
        return MMSYSERR_NODRIVER;
    QAudioDevice input;
    if (deviceId == WAVE_MAPPER)
        input = QMediaDevices::defaultAudioInput();
    else if (deviceId < static_cast<UINT>(inputs.size()))
        input = inputs[static_cast<qsizetype>(deviceId)];
    if (input.isNull())
        return deviceId == WAVE_MAPPER ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;

    const auto sampleFormat = sampleFormatOf(format.wBitsPerSample);
    if (!isConsistentPcm(format) || !sampleFormat)
        return WAVERR_BADFORMAT;
    QAudioFormat qtFormat;
    qtFormat.setSampleRate(static_cast<int>(format.nSamplesPerSec));
    qtFormat.setChannelCount(format.nChannels);
    qtFormat.setSampleFormat(*sampleFormat);
    if (!input.isFormatSupported(qtFormat))
        return WAVERR_BADFORMAT;

    auto h = reinterpret_cast<HWAVEIN>(++lastHandle_);
    auto device = std::make_unique<Device>(h, callbackWindow, lost_, input, qtFormat);
    device->queue.post(MM_WIM_OPEN);
    devices_.emplace(reinterpret_cast<std::uintptr_t>(h), std::move(device));
    *handle = h;
    return MMSYSERR_NOERROR;
}

MMRESULT QtAudioWaveInDriver::prepare(HWAVEIN handle, WAVEHDR& header)
{
    Device* device = find(handle);
    return device ? device->queue.prepare(header) : MMSYSERR_INVALHANDLE;
}

MMRESULT QtAudioWaveInDriver::unprepare(HWAVEIN handle, WAVEHDR& header)
{
    Device* device = find(handle);
    return device ? device->queue.unprepare(header) : MMSYSERR_INVALHANDLE;
}

MMRESULT QtAudioWaveInDriver::addBuffer(HWAVEIN handle, WAVEHDR& header)
{
    Device* device = find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    const MMRESULT result = device->queue.add(header);
    if (result == MMSYSERR_NOERROR && device->startPending) {
        // A source that cannot start now shows as a device without data.
        device->startPending = false;
        startCapture(*device, header.dwBufferLength);
    }
    return result;
}

MMRESULT QtAudioWaveInDriver::start(HWAVEIN handle)
{
    Device* device = find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (device->started)
        return MMSYSERR_NOERROR;
    const DWORD firstLength = device->queue.firstBufferLength();
    if (firstLength == 0) {
        device->startPending = true;
    } else if (!startCapture(*device, firstLength)) {
        return MMSYSERR_ERROR;
    }
    device->started = true;
    return MMSYSERR_NOERROR;
}

MMRESULT QtAudioWaveInDriver::stop(HWAVEIN handle)
{
    Device* device = find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    stopCapture(*device);
    device->queue.returnCurrent(false);
    return MMSYSERR_NOERROR;
}

MMRESULT QtAudioWaveInDriver::reset(HWAVEIN handle)
{
    Device* device = find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    stopCapture(*device);
    device->queue.returnAll();
    return MMSYSERR_NOERROR;
}

MMRESULT QtAudioWaveInDriver::close(HWAVEIN handle)
{
    Device* device = find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (device->queue.queuedCount() > 0)
        return WAVERR_STILLPLAYING;
    stopCapture(*device);
    device->queue.post(MM_WIM_CLOSE);
    devices_.erase(reinterpret_cast<std::uintptr_t>(handle));
    return MMSYSERR_NOERROR;
}

bool QtAudioWaveInDriver::startCapture(Device& device, DWORD bufferBytes)
{
    bool ok = false;
    captureContext_->run([this, &device, bufferBytes, &ok] {
        device.source = std::make_unique<QAudioSource>(device.input, device.format);
        device.source->setBufferSize(static_cast<qsizetype>(bufferBytes));
        device.stream = device.source->start();
        ok = device.stream && device.source->error() == QAudio::NoError;
        if (!ok) {
            device.source.reset();
            device.stream = nullptr;
            return;
        }
        QObject::connect(device.stream, &QIODevice::readyRead, captureContext_,
                         [&device] { device.drain(); });
    });
    device.capturing = ok;
    return ok;
}

void QtAudioWaveInDriver::stopCapture(Device& device)
{
    device.started = false;
    device.startPending = false;
    if (!device.capturing)
        return;
    captureContext_->run([&device] {
        device.drain();
        device.source->stop();
        device.source.reset(); // takes the stream and its connection with it
        device.stream = nullptr;
    });
    device.capturing = false;
    lastStreamEnd_ = std::chrono::steady_clock::now();
}

} // namespace quavera
