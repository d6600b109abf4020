#pragma once
// The wave-input driver on the system's audio inputs, through Qt Multimedia's QAudioSource.
//
// Devices: WAVE_MAPPER is the system's default input, device n is entry n of the system's
// list of inputs (QMediaDevices). Opening fails, with no message, when that device does not
// exist (MMSYSERR_BADDEVICEID), when there is no input at all (MMSYSERR_NODRIVER), or when
// the device refuses the format (WAVERR_BADFORMAT).
//
// Audio is received on a capture thread of the driver's own: it copies what arrives into
// the queued buffers and posts one MM_WIM_DATA per full buffer, so a slow GUI thread costs
// buffers (counted as lost bytes), never a stalled device. The source's buffer is set to
// the length of the first queued buffer, so a block reaches the window about one block
// duration after its last sample. Recording starts at waveInStart, or, while no buffer is
// queued yet, when the first one is added.
//
// When the device disappears or the audio server goes away while recording, data simply
// stops; stop, reset and close go on working and a later open reports what it finds.
// The calls belong to one thread (the GUI thread), never the capture thread.
#include "platform/wavein/WaveInDriver.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <map>
#include <memory>

namespace quavera {

class QtAudioWaveInDriver : public WaveInDriver {
public:
    QtAudioWaveInDriver();
    // Resets and closes whatever is still open. If a stream ended less than a quarter of a
    // second before, it waits for the rest of that time: Qt Multimedia 6.4 drops its server
    // connection at process exit without locking it, and a server reply to the stream's
    // end arriving just then aborts the process.
    ~QtAudioWaveInDriver() override;

    UINT deviceCount() override;
    MMRESULT open(HWAVEIN* handle, UINT deviceId, const WAVEFORMATEX& format,
                  HWND callbackWindow) override;
    MMRESULT prepare(HWAVEIN handle, WAVEHDR& header) override;
    MMRESULT unprepare(HWAVEIN handle, WAVEHDR& header) override;
    MMRESULT addBuffer(HWAVEIN handle, WAVEHDR& header) override;
    MMRESULT start(HWAVEIN handle) override;
    MMRESULT stop(HWAVEIN handle) override;
    MMRESULT reset(HWAVEIN handle) override;
    MMRESULT close(HWAVEIN handle) override;
    std::uint64_t lostBytes() const override { return lost_; }

private:
    struct Device;
    class CaptureContext;
    Device* find(HWAVEIN handle);
    bool startCapture(Device& device, DWORD bufferBytes);
    void stopCapture(Device& device);

    QThread captureThread_;
    CaptureContext* captureContext_; // lives on the capture thread, runs tasks there
    std::atomic<std::uint64_t> lost_{0};
    std::map<std::uintptr_t, std::unique_ptr<Device>> devices_;
    std::uintptr_t lastHandle_ = 0;
    std::optional<std::chrono::steady_clock::time_point> lastStreamEnd_;
};

} // namespace quavera
