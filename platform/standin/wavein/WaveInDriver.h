#pragma once
// A wave-input driver: the device side of the wave-input API (WaveIn.h states the behaviour
// every implementation keeps). The API checks its arguments and forwards here, so headers
// and formats arrive non-null and headers of the right size.
#include "platform/standin/wavein/WaveIn.h"

#include <cstdint>

namespace quavera {

class WaveInDriver {
public:
    virtual ~WaveInDriver() = default;

    virtual UINT deviceCount() = 0;
    // callbackWindow may be 0: then nothing is posted.
    virtual MMRESULT open(HWAVEIN* handle, UINT deviceId, const WAVEFORMATEX& format,
                          HWND callbackWindow) = 0;
    virtual MMRESULT prepare(HWAVEIN handle, WAVEHDR& header) = 0;
    virtual MMRESULT unprepare(HWAVEIN handle, WAVEHDR& header) = 0;
    virtual MMRESULT addBuffer(HWAVEIN handle, WAVEHDR& header) = 0;
    virtual MMRESULT start(HWAVEIN handle) = 0;
    virtual MMRESULT stop(HWAVEIN handle) = 0;
    virtual MMRESULT reset(HWAVEIN handle) = 0;
    virtual MMRESULT close(HWAVEIN handle) = 0;

    // Bytes recorded that never reached a buffer, over the driver's life.
    virtual std::uint64_t lostBytes() const = 0;
};

// Whether the record describes plain PCM that a driver can take: format tag PCM, 1 to 8
// channels, 8, 16 or 32 bits, a rate above 0, and nBlockAlign and nAvgBytesPerSec that
// agree with them.
bool isConsistentPcm(const WAVEFORMATEX& format);

} // namespace quavera
