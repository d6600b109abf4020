#pragma once
// A second reader of what the capture component records. It chains after the handlers the
// main window gave the component (OnOpen, OnData, OnClose): the window's own handler runs
// first, exactly as without the tap, and then the listener hears of the same event. The
// listener gets every block the component delivers, in either display mode and at every
// rate, the ones the window drops while it is busy included, with the bytes the window's
// handler was given. It never sees the window's analysis state.

#include "capture/EnhWave.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quavera {

class CaptureListener {
public:
    virtual ~CaptureListener() = default;
    // The component opened the device and queued its buffers; blocks follow at this rate.
    virtual void recordingOpened(std::int32_t samplesPerSecond) = 0;
    // One recorded block, 8-bit unsigned mono samples, valid during the call only.
    virtual void blockArrived(const std::uint8_t* bytes, std::size_t count) = 0;
    // The device is closed: no block follows until the next open.
    virtual void recordingClosed() = 0;
};

class CaptureTap {
public:
    // Chains after the component's present handlers; both must outlive the tap. What the
    // listener raises goes to the application's error handling, like a handler's error.
    CaptureTap(TEnhWaveIn& component, CaptureListener& listener);
    // Gives the component back the handlers it had.
    ~CaptureTap();
    CaptureTap(const CaptureTap&) = delete;
    CaptureTap& operator=(const CaptureTap&) = delete;

private:
    void deliver(QObject* sender, char* data, std::int32_t size);

    TEnhWaveIn& component_;
    CaptureListener& listener_;
    const TNotifyEvent previousOpen_;
    const TEWDataEvent previousData_;
    const TNotifyEvent previousClose_;
    // The block as it came, kept apart from the component's buffer: the window's handler
    // may show an error box, whose event loop may let the buffer be freed meanwhile.
    std::vector<std::uint8_t> copy_;
};

} // namespace quavera
