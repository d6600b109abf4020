/*
 * Imitates a wave-input device in memory and logs each driver call with its result. A call first
 * asks injected() whether the test wants it to fail, then checks its handle or arguments, and only
 * then touches the WaveInBufferQueue, which exists from open() to close(). Sound enters through
 * feed() and feedSine(), which need open() and then start(), and fills the buffers queued by
 * addBuffer(). close() needs an empty queue, so reset() comes before it while buffers are left.
 */
#include "tests/support/SimulatedWaveInDriver.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quavera {

SimulatedWaveInDriver::SimulatedWaveInDriver(UINT devices) : devices_(devices) {}

SimulatedWaveInDriver::~SimulatedWaveInDriver() = default;

void SimulatedWaveInDriver::setDeviceCount(UINT devices) { devices_ = devices; }

void SimulatedWaveInDriver::failCall(Call call, int nth, MMRESULT result)
{
    failures_.push_back(Failure{call, nth, result});
}

// Counts down all pending failures of this kind, so each is numbered from the moment it was
// scripted: with nth 1 and nth 3 pending, the first call fails, the second passes and the third
// fails. If two fall due on the same call, both are used up and the result scripted later is
// returned.
MMRESULT SimulatedWaveInDriver::injected(Call call)
{
    MMRESULT result = MMSYSERR_NOERROR;
    for (auto it = failures_.begin(); it != failures_.end();) {
        if (it->call == call && --it->callsLeft == 0) {
            result = it->result;
            it = failures_.erase(it);
        } else {
            ++it;
        }
    }
    return result;
}

MMRESULT SimulatedWaveInDriver::log(Call call, MMRESULT result)
{
    calls_.push_back(CallRecord{call, result});
    return result;
}

std::size_t SimulatedWaveInDriver::feed(const void* bytes, std::size_t count)
{
    if (!device_ || !started_)
        return 0;
    return device_->record(static_cast<const char*>(bytes), count);
}

std::size_t SimulatedWaveInDriver::feed(const std::vector<std::uint8_t>& bytes)
{
    return feed(bytes.data(), bytes.size());
}

std::size_t SimulatedWaveInDriver::feedSine(double freqHz, double amplitude,
                                            std::size_t byteCount)
{
    if (!device_ || !started_)
        return 0;
    const WAVEFORMATEX& f = openedFormat_;
    const std::size_t bytesPerSample = f.wBitsPerSample / 8;
    // Whole frames only: 2050 bytes of 16-bit stereo (4 bytes a frame) give 512 frames, 2048
    // bytes.
    const std::size_t frames = byteCount / f.nBlockAlign;
    const double scale = std::clamp(amplitude, 0.0, 1.0);
    const double step = 2 * std::numbers::pi * freqHz / f.nSamplesPerSec;
    std::vector<char> bytes;
    bytes.reserve(frames * f.nBlockAlign);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const double s = scale * std::sin(phase_);
        // Wrapped to one turn, as the sine repeats there and a large phase would lose precision.
        phase_ = std::fmod(phase_ + step, 2 * std::numbers::pi);
        std::int64_t value;
        // 8-bit samples are unsigned, so full scale spans 1 to 255 around 128; the wider ones are
        // signed, peaking at 2^15 - 1 = 32767 for 16 bits.
        if (bytesPerSample == 1)
            value = 128 + std::lround(s * 127);
        else
            value = std::llround(s * double((std::int64_t{1} << (8 * bytesPerSample - 1)) - 1));
        for (WORD ch = 0; ch < f.nChannels; ++ch)
            for (std::size_t b = 0; b < bytesPerSample; ++b)
                bytes.push_back(static_cast<char>((value >> (8 * b)) & 0xFF));
    }
    return device_->record(bytes.data(), bytes.size());
}

void SimulatedWaveInDriver::returnCurrent()
{
    if (device_)
        device_->returnCurrent(true);
}

std::size_t SimulatedWaveInDriver::queuedBuffers() const
{
    return device_ ? device_->queuedCount() : 0;
}

std::vector<SimulatedWaveInDriver::Call> SimulatedWaveInDriver::callKinds() const
{
    std::vector<Call> kinds;
    for (const CallRecord& record : calls_)
        kinds.push_back(record.call);
    return kinds;
}

MMRESULT SimulatedWaveInDriver::open(HWAVEIN* handle, UINT deviceId, const WAVEFORMATEX& format,
                                     HWND callbackWindow)
{
    // An injected failure outranks the real checks and leaves the handle, the format and any open
    // device untouched.
    if (MMRESULT r = injected(Call::Open))
        return log(Call::Open, r);
    if (devices_ == 0)
        return log(Call::Open, MMSYSERR_NODRIVER);
    if (deviceId != WAVE_MAPPER && deviceId >= devices_)
        return log(Call::Open, MMSYSERR_BADDEVICEID);
    if (!isConsistentPcm(format))
        return log(Call::Open, WAVERR_BADFORMAT);
    if (device_)
        return log(Call::Open, MMSYSERR_ALLOCATED);
    // Each open gets a new non-null handle, so one kept from an earlier open fails isCurrent() and
    // gets MMSYSERR_INVALHANDLE.
    handle_ = reinterpret_cast<HWAVEIN>(++lastHandle_);
    *handle = handle_;
    openedDevice_ = deviceId;
    openedFormat_ = format;
    window_ = callbackWindow;
    started_ = false;
    phase_ = 0;
    device_ = std::make_unique<WaveInBufferQueue>(handle_, callbackWindow, lost_);
    device_->post(MM_WIM_OPEN);
    return log(Call::Open, MMSYSERR_NOERROR);
}

MMRESULT SimulatedWaveInDriver::prepare(HWAVEIN handle, WAVEHDR& header)
{
    if (MMRESULT r = injected(Call::Prepare))
        return log(Call::Prepare, r);
    if (!isCurrent(handle))
        return log(Call::Prepare, MMSYSERR_INVALHANDLE);
    return log(Call::Prepare, device_->prepare(header));
}

MMRESULT SimulatedWaveInDriver::unprepare(HWAVEIN handle, WAVEHDR& header)
{
    if (MMRESULT r = injected(Call::Unprepare))
        return log(Call::Unprepare, r);
    if (!isCurrent(handle))
        return log(Call::Unprepare, MMSYSERR_INVALHANDLE);
    return log(Call::Unprepare, device_->unprepare(header));
}

MMRESULT SimulatedWaveInDriver::addBuffer(HWAVEIN handle, WAVEHDR& header)
{
    if (MMRESULT r = injected(Call::Add))
        return log(Call::Add, r);
    if (!isCurrent(handle))
        return log(Call::Add, MMSYSERR_INVALHANDLE);
    return log(Call::Add, device_->add(header));
}

MMRESULT SimulatedWaveInDriver::start(HWAVEIN handle)
{
    if (MMRESULT r = injected(Call::Start))
        return log(Call::Start, r);
    if (!isCurrent(handle))
        return log(Call::Start, MMSYSERR_INVALHANDLE);
    started_ = true;
    return log(Call::Start, MMSYSERR_NOERROR);
}

MMRESULT SimulatedWaveInDriver::stop(HWAVEIN handle)
{
    if (MMRESULT r = injected(Call::Stop))
        return log(Call::Stop, r);
    if (!isCurrent(handle))
        return log(Call::Stop, MMSYSERR_INVALHANDLE);
    started_ = false;
    // Only the buffer being filled goes back here; later ones stay queued, so a close() right
    // after can still give WAVERR_STILLPLAYING.
    device_->returnCurrent(false);
    return log(Call::Stop, MMSYSERR_NOERROR);
}

MMRESULT SimulatedWaveInDriver::reset(HWAVEIN handle)
{
    if (MMRESULT r = injected(Call::Reset))
        return log(Call::Reset, r);
    if (!isCurrent(handle))
        return log(Call::Reset, MMSYSERR_INVALHANDLE);
    started_ = false;
    device_->returnAll();
    return log(Call::Reset, MMSYSERR_NOERROR);
}

MMRESULT SimulatedWaveInDriver::close(HWAVEIN handle)
{
    if (MMRESULT r = injected(Call::Close))
        return log(Call::Close, r);
    if (!isCurrent(handle))
        return log(Call::Close, MMSYSERR_INVALHANDLE);
    if (device_->queuedCount() > 0)
        return log(Call::Close, WAVERR_STILLPLAYING);
    // Posted through the queue, so it must come before device_ is destroyed. handle_ keeps its
    // value, yet isCurrent() refuses it from here on because device_ is null.
    device_->post(MM_WIM_CLOSE);
    device_.reset();
    started_ = false;
    return log(Call::Close, MMSYSERR_NOERROR);
}

} // namespace quavera
