#pragma once
// A wave-input driver for tests: deterministic, driven step by step by the test, on the
// calling thread. It keeps every rule of WaveIn.h (messages posted to the callback window,
// buffers filled in order, stop and reset hand buffers back, close refuses while buffers
// are queued, bytes without a buffer are counted as lost). Messages arrive when the test
// runs the event loop (QCoreApplication::sendPostedEvents, QTest::qWait).
//
// One device is open at a time (a second open gives MMSYSERR_ALLOCATED). Audio is what the
// test feeds, and only while the device is open and started; fed bytes go into the queued
// buffers as the device delivers them.
//
// Typical use:
//     SimulatedWaveInDriver driver;             // one input device
//     TEnhWaveIn waveIn(&owner, driver);
//     waveIn.Open(); QCoreApplication::sendPostedEvents();   // MM_WIM_OPEN: buffers queued
//     driver.feedSine(1000, 0.5, 2048);          // one full buffer -> MM_WIM_DATA
//     driver.failNext(SimulatedWaveInDriver::Call::Stop);
#include "platform/standin/wavein/WaveInBufferQueue.h"
#include "platform/standin/wavein/WaveInDriver.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quavera {

class SimulatedWaveInDriver : public WaveInDriver {
public:
    enum class Call { Open, Prepare, Unprepare, Add, Start, Stop, Reset, Close };
    struct CallRecord {
        Call call;
        MMRESULT result;
    };

    explicit SimulatedWaveInDriver(UINT devices = 1);
    ~SimulatedWaveInDriver() override;

    // --- Scripting ---
    // Device numbers 0 .. devices-1 exist; with 0 devices even WAVE_MAPPER fails
    // (MMSYSERR_NODRIVER).
    void setDeviceCount(UINT devices);
    // The nth call of that kind from now on (1 = the next one) fails with `result` and has
    // no effect. Several failures may be pending at once.
    void failCall(Call call, int nth, MMRESULT result = MMSYSERR_ERROR);
    void failNext(Call call, MMRESULT result = MMSYSERR_ERROR) { failCall(call, 1, result); }
    // Records exact bytes; returns how many went into buffers (the rest is lost). While
    // the device is not open and started it hears nothing: returns 0, counts nothing.
    std::size_t feed(const void* bytes, std::size_t count);
    std::size_t feed(const std::vector<std::uint8_t>& bytes);
    // Records a sine of freqHz at `amplitude` (0..1 of full scale) in the opened format,
    // the same value on every channel: 8-bit samples around 128, 16- and 32-bit signed
    // little-endian around 0. byteCount is rounded down to whole frames. The phase goes on
    // from one call to the next and restarts at each open.
    std::size_t feedSine(double freqHz, double amplitude, std::size_t byteCount);
    // Hands back the buffer being filled now with what it holds, even 0 bytes: a buffer cut
    // short. Nothing happens when none is queued.
    void returnCurrent();

    // --- Observation ---
    bool isOpen() const { return device_ != nullptr; }
    bool isStarted() const { return started_; }
    HWAVEIN handle() const { return handle_; }           // of the last successful open
    UINT openedDevice() const { return openedDevice_; }  // as passed, WAVE_MAPPER included
    const WAVEFORMATEX& openedFormat() const { return openedFormat_; }
    HWND callbackWindow() const { return window_; }
    std::size_t queuedBuffers() const;
    const std::vector<CallRecord>& calls() const { return calls_; }
    std::vector<Call> callKinds() const;
    void clearCalls() { calls_.clear(); }

    // --- WaveInDriver ---
    UINT deviceCount() override { return devices_; }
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
    struct Failure {
        Call call;
        int callsLeft;
        MMRESULT result;
    };
    // Logs the call; the injected failure's result if one is due, else 0.
    MMRESULT injected(Call call);
    MMRESULT log(Call call, MMRESULT result);
    bool isCurrent(HWAVEIN handle) const { return device_ && handle == handle_; }

    UINT devices_;
    std::vector<Failure> failures_;
    std::vector<CallRecord> calls_;
    std::uint64_t lost_ = 0;
    std::unique_ptr<WaveInBufferQueue> device_;
    bool started_ = false;
    std::uintptr_t lastHandle_ = 0;
    HWAVEIN handle_ = nullptr;
    UINT openedDevice_ = 0;
    WAVEFORMATEX openedFormat_{};
    HWND window_ = nullptr;
    double phase_ = 0;
};

} // namespace quavera
