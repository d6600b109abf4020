#pragma once
// TEnhWaveIn: records PCM from a wave-input device and hands every filled buffer to its
// owner as an OnData event, on the GUI thread.
//
// It keeps a ring of MaxBuffers buffers of BufferSize bytes queued with the driver. The
// driver reports the open, each returned buffer and the close as messages to the
// component's hidden window; on the open it queues the buffers, on each returned buffer it
// fires OnData with the recorded bytes and queues the same buffer again at once. The bytes
// passed to OnData are valid only until the handler returns.
//
// Property changes take effect at the next Open. Audio-device failures raise nothing and
// show nothing: they show as missing data. A buffer that cannot be allocated raises
// std::bad_alloc out of the message handler, to the application's error handling.
#include "platform/standin/wavein/WaveIn.h"
#include "platform/standin/winmsg/WinMsg.h"

#include <QObject>

#include <cstdint>
#include <functional>

namespace quavera {

class WaveInDriver;

enum TEWDev : std::uint8_t {
    wvMapper,
    wvDevice0,
    wvDevice1,
    wvDevice2,
    wvDevice3,
    wvDevice4,
    wvDevice5,
    wvDevice6,
    wvDevice7,
    wvDevice8,
    wvDevice9
};
using TEWIBuffers = std::uint8_t;    // 1 to 9
using TEWIBufferSize = std::int32_t; // 16 to 2147483647
using TEWDataEvent = std::function<void(QObject* sender, char* data, std::int32_t size)>;
using TNotifyEvent = std::function<void(QObject* sender)>;

class TEnhWaveIn : public QObject {
public:
    static constexpr int kMaxHeaders = 9;
    static constexpr TEWIBufferSize kMinBufferSize = 16;

    // Owned, and destroyed, by `owner`. The driver must outlive the component.
    TEnhWaveIn(QObject* owner, WaveInDriver& driver);
    ~TEnhWaveIn() override; // closes the device first; no event fires afterwards

    std::int32_t channels() const { return Fchannels; }
    std::int32_t samples() const { return Fsamples; }
    std::int32_t SampleBits() const { return FSampleBits; }
    TEWIBuffers MaxBuffers() const { return FMaxBuffers; }
    TEWIBufferSize BufferSize() const { return FBufferSize; }
    TEWDev device() const { return Fdevice; }
    // The wave-input handle that the last successful open wrote; 0 before the first one.
    std::int32_t DeviceID() const;

    void setChannels(std::int32_t value);
    void setSamples(std::int32_t value);
    void setSampleBits(std::int32_t value);
    // Clamped to 1..9, so that no more than nine headers are ever used.
    void setMaxBuffers(int value);
    // Raised to 16 when below it.
    void setBufferSize(std::int64_t value);
    void setDevice(TEWDev value);

    // Opens the device with the current properties and starts recording; the buffers are
    // queued when the driver reports the open.
    void Open();
    // Stops recording, takes the buffers back, frees them and closes the device. With
    // nothing open it does nothing.
    void Close();

private:
    void WndProc(TMessage& message);
    void QueueBuffers();
    void TakeBack(WAVEHDR* header);
    int HeaderIndex(const WAVEHDR* header) const; // 0-based among those in use, or -1

    HWND FWindow;
    std::int32_t Fchannels;
    std::int32_t Fsamples;
    std::int32_t FSampleBits;
    TEWIBuffers FMaxBuffers;
    TEWIBufferSize FBufferSize;
    TEWDev Fdevice;
    bool FOpen;
    bool FStarted;
    // Set by a successful open until its notification queues the buffers, or Close.
    bool FAwaitingOpen;
    HWAVEIN FWaveIn;

public:
    TNotifyEvent OnOpen;
    TEWDataEvent OnData;
    TNotifyEvent OnClose;

private:
    std::int32_t FBufferCount;
    WAVEHDR FHeaders[kMaxHeaders];
    WaveInDriver& FDriver;
};

} // namespace quavera
