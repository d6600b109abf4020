#include "platform/wavein/QtAudioWaveInDriver.h"

#include "platform/wavein/WaveInBufferQueue.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QPointer>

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

// Runs f on the capture thread and waits for it.
template <typename F>
void runOn(QObject* captureContext, F f)
{
    QMetaObject::invokeMethod(captureContext, std::move(f), Qt::BlockingQueuedConnection);
}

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

QtAudioWaveInDriver::QtAudioWaveInDriver() : captureContext_(new QObject)
{
    captureThread_.setObjectName("wave-input capture");
    captureContext_->moveToThread(&captureThread_);
    captureThread_.start();
}

QtAudioWaveInDriver::~QtAudioWaveInDriver()
{
    for (auto& [id, device] : devices_) {
        stopCapture(*device);
        device->queue.returnAll();
    }
    devices_.clear();
    captureThread_.quit();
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
    runOn(captureContext_, [this, &device, bufferBytes, &ok] {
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
    runOn(captureContext_, [&device] {
        device.drain();
        device.source->stop();
        device.source.reset(); // takes the stream and its connection with it
        device.stream = nullptr;
    });
    device.capturing = false;
    lastStreamEnd_ = std::chrono::steady_clock::now();
}

} // namespace quavera
