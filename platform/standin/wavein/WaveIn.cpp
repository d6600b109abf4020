/*
 * Checks the arguments of the wave input calls and passes them on to the WaveInDriver the caller
 * supplies. Nothing is kept here between calls: the handle, the headers and the device state are
 * the driver's concern, and its result is returned unchanged.
 */
#include "platform/standin/wavein/WaveIn.h"

#include "platform/standin/wavein/WaveInDriver.h"

namespace quavera {

// The derived fields must agree with the basic ones: 2 channels of 16 bits at 44100 Hz need a
// block of 4 bytes and 176400 bytes a second.
bool isConsistentPcm(const WAVEFORMATEX& f)
{
    const bool bitsOk = f.wBitsPerSample == 8 || f.wBitsPerSample == 16 || f.wBitsPerSample == 32;
    return f.wFormatTag == WAVE_FORMAT_PCM && f.nChannels >= 1 && f.nChannels <= 8 && bitsOk &&
           f.nSamplesPerSec > 0 && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 &&
           f.nAvgBytesPerSec == f.nBlockAlign * f.nSamplesPerSec;
}

MMRESULT waveInOpen(WaveInDriver& driver, HWAVEIN* phwi, UINT uDeviceID,
                    const WAVEFORMATEX* pwfx, DWORD_PTR dwCallback, DWORD_PTR,
                    DWORD fdwOpen)
{
    if (!phwi || !pwfx)
        return MMSYSERR_INVALPARAM;
    // The whole flag word is compared, so either callback kind combined with another flag bit is
    // refused.
    if (fdwOpen != CALLBACK_WINDOW && fdwOpen != CALLBACK_NULL)
        return MMSYSERR_INVALFLAG;
    // dwCallback counts only with CALLBACK_WINDOW; under CALLBACK_NULL it is ignored and the
    // driver gets a null window.
    HWND window = fdwOpen == CALLBACK_WINDOW ? reinterpret_cast<HWND>(dwCallback) : nullptr;
    if (fdwOpen == CALLBACK_WINDOW && !IsWindow(window))
        return MMSYSERR_INVALPARAM;
    return driver.open(phwi, uDeviceID, *pwfx, window);
}

MMRESULT waveInPrepareHeader(WaveInDriver& driver, HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh)
{
    // The size shows that the caller was built with the same WAVEHDR layout; the pointer is tested
    // before it is dereferenced for the driver.
    if (!pwh || cbwh != sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    return driver.prepare(hwi, *pwh);
}

MMRESULT waveInUnprepareHeader(WaveInDriver& driver, HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh)
{
    if (!pwh || cbwh != sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    return driver.unprepare(hwi, *pwh);
}

MMRESULT waveInAddBuffer(WaveInDriver& driver, HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh)
{
    if (!pwh || cbwh != sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    return driver.addBuffer(hwi, *pwh);
}

MMRESULT waveInStart(WaveInDriver& driver, HWAVEIN hwi) { return driver.start(hwi); }
MMRESULT waveInStop(WaveInDriver& driver, HWAVEIN hwi) { return driver.stop(hwi); }
MMRESULT waveInReset(WaveInDriver& driver, HWAVEIN hwi) { return driver.reset(hwi); }
MMRESULT waveInClose(WaveInDriver& driver, HWAVEIN hwi) { return driver.close(hwi); }
UINT waveInGetNumDevs(WaveInDriver& driver) { return driver.deviceCount(); }

} // namespace quavera
