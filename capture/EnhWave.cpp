#include "capture/EnhWave.h"

#include "platform/standin/wavein/WaveInDriver.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace quavera {

TEnhWaveIn::TEnhWaveIn(QObject* owner, WaveInDriver& driver)
    : QObject(owner),
      FWindow(AllocateHWnd([this](TMessage& message) { WndProc(message); })),
      Fchannels(1),
      Fsamples(8000),
      FSampleBits(8),
      FMaxBuffers(2),
      FBufferSize(2048),
      Fdevice(wvMapper),
      FOpen(false),
      FStarted(false),
      FAwaitingOpen(false),
      FWaveIn(nullptr),
      FBufferCount(0),
      FHeaders{},
      FDriver(driver)
{
}

TEnhWaveIn::~TEnhWaveIn()
{
    Close();
    // Notifications still on their way to the window are dropped with it.
    DeallocateHWnd(FWindow);
}

std::int32_t TEnhWaveIn::DeviceID() const
{
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(FWaveIn));
}

void TEnhWaveIn::setChannels(std::int32_t value)
{
    if (value != Fchannels)
        Fchannels = value;
}

void TEnhWaveIn::setSamples(std::int32_t value)
{
    if (value != Fsamples)
        Fsamples = value;
}

void TEnhWaveIn::setSampleBits(std::int32_t value)
{
    if (value != FSampleBits)
        FSampleBits = value;
}

void TEnhWaveIn::setMaxBuffers(int value)
{
    const auto clamped = static_cast<TEWIBuffers>(std::clamp(value, 1, kMaxHeaders));
    if (clamped != FMaxBuffers)
        FMaxBuffers = clamped;
}

void TEnhWaveIn::setBufferSize(std::int64_t value)
{
    const auto clamped = static_cast<TEWIBufferSize>(std::clamp<std::int64_t>(
        value, kMinBufferSize, std::numeric_limits<TEWIBufferSize>::max()));
    if (clamped != FBufferSize)
        FBufferSize = clamped;
}

void TEnhWaveIn::setDevice(TEWDev value)
{
    if (value != Fdevice)
        Fdevice = value;
}

void TEnhWaveIn::Open()
{
    const UINT deviceId = Fdevice == wvMapper ? WAVE_MAPPER : UINT(Fdevice) - 1;

    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(Fchannels & 0xFFFF);
    format.nSamplesPerSec = static_cast<DWORD>(Fsamples);
    format.wBitsPerSample = static_cast<WORD>(FSampleBits & 0xFFFF);
    format.nBlockAlign = static_cast<WORD>((format.nChannels * format.wBitsPerSample) / 8);
    format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
    format.cbSize = 0;

    FOpen = waveInOpen(FDriver, &FWaveIn, deviceId, &format,
                       reinterpret_cast<DWORD_PTR>(FWindow), 0, CALLBACK_WINDOW) ==
            MMSYSERR_NOERROR;
    FAwaitingOpen = FOpen;
    // Started whatever the open returned: a failed open leaves a handle that the driver
    // refuses (handles are never reused), so this only records the refusal.
    FStarted = waveInStart(FDriver, FWaveIn) == MMSYSERR_NOERROR;
}

void TEnhWaveIn::Close()
{
    // Even when the device refuses to close below, the open it reports later must not
    // queue buffers: after Close nothing is queued again until the next Open.
    FAwaitingOpen = false;
    const bool wasStarted = FStarted;
    if (FStarted && waveInStop(FDriver, FWaveIn) == MMSYSERR_NOERROR)
        FStarted = false;
    // Reset whenever the device is open, started or not, so that the driver holds none of
    // the buffers freed below.
    if (wasStarted || FOpen)
        waveInReset(FDriver, FWaveIn);
    if (!FOpen)
        return;
    while (FBufferCount > 0) {
        WAVEHDR& header = FHeaders[FBufferCount - 1];
        waveInUnprepareHeader(FDriver, FWaveIn, &header, sizeof(WAVEHDR));
        delete[] header.lpData;
        header.lpData = nullptr;
        --FBufferCount;
    }
    if (waveInClose(FDriver, FWaveIn) == MMSYSERR_NOERROR)
        FOpen = false;
}

void TEnhWaveIn::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case MM_WIM_OPEN:
        // Only the open that the last Open asked for, and only once: an open reported after
        // Close, or a second report, would queue buffers that nobody frees in time.
        if (FAwaitingOpen && FOpen && FBufferCount == 0) {
            FAwaitingOpen = false;
            QueueBuffers();
            if (OnOpen)
                OnOpen(this);
        }
        message.Result = 0;
        break;
    case MM_WIM_DATA:
        TakeBack(reinterpret_cast<WAVEHDR*>(message.LParam));
        message.Result = 0;
        break;
    case MM_WIM_CLOSE:
        if (OnClose)
            OnClose(this);
        message.Result = 0;
        break;
    default:
        message.Result = DefWindowProcA(FWindow, message.Msg, message.WParam, message.LParam);
    }
}

void TEnhWaveIn::QueueBuffers()
{
    FBufferCount = 0;
    const int buffers = std::min<int>(FMaxBuffers, kMaxHeaders);
    while (FBufferCount < buffers) {
        WAVEHDR& header = FHeaders[FBufferCount];
        header.lpData = new char[static_cast<std::size_t>(FBufferSize)]; // may throw bad_alloc
        header.dwBufferLength = static_cast<DWORD>(FBufferSize);
        header.dwFlags = 0;
        header.lpNext = nullptr;
        header.reserved = 0;
        if (waveInPrepareHeader(FDriver, FWaveIn, &header, sizeof(WAVEHDR)) !=
            MMSYSERR_NOERROR) {
            delete[] header.lpData;
            header.lpData = nullptr;
            return;
        }
        ++FBufferCount;
        if (waveInAddBuffer(FDriver, FWaveIn, &header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
            return;
    }
}

int TEnhWaveIn::HeaderIndex(const WAVEHDR* header) const
{
    for (int i = 0; i < FBufferCount; ++i)
        if (header == &FHeaders[i])
            return i;
    return -1;
}

void TEnhWaveIn::TakeBack(WAVEHDR* header)
{
    // A late notification (its buffer freed by Close) or one for a buffer that the driver
    // holds again is dropped: only a header in use and handed back is touched.
    auto handedBack = [this, header] {
        return FOpen && HeaderIndex(header) >= 0 && (header->dwFlags & WHDR_DONE) &&
               !(header->dwFlags & WHDR_INQUEUE);
    };
    if (!handedBack())
        return;
    const auto recorded = static_cast<std::int32_t>(header->dwBytesRecorded);
    if (recorded > 0 && OnData) {
        OnData(this, header->lpData,
               std::min(recorded, static_cast<std::int32_t>(header->dwBufferLength)));
        // The handler may have closed the component, freeing this buffer.
        if (!handedBack())
            return;
    }
    if (waveInPrepareHeader(FDriver, FWaveIn, header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR)
        waveInAddBuffer(FDriver, FWaveIn, header, sizeof(WAVEHDR));
}

} // namespace quavera
