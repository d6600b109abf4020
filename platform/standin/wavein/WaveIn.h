#pragma once
// The wave-input API: records, result codes, messages and the calls a recording component
// makes. Every call goes to the driver passed in (the real one on the sound server, or the
// simulated one of the tests); there is no global device.
//
// What every driver does, as a sound card's driver does:
// - waveInOpen checks the device and the format; on success it writes the handle and posts
//   MM_WIM_OPEN to the callback window; on failure it returns an error and posts nothing.
//   WAVE_MAPPER may open while the system has no input to give yet: recording then starts
//   when one appears, and until then no buffer fills.
// - waveInPrepareHeader marks a header prepared (again with success when it already is);
//   waveInAddBuffer queues a prepared header; recording fills the queued buffers in the
//   order they were added. A full buffer comes back with MM_WIM_DATA (lParam: the header,
//   wParam: the handle), WHDR_DONE set and dwBytesRecorded = its length.
// - waveInStop ends recording and hands back the buffer being filled if it holds any bytes;
//   waveInReset also hands back every other queued buffer (dwBytesRecorded may be 0).
// - waveInClose fails with WAVERR_STILLPLAYING while buffers are queued; on success it posts
//   MM_WIM_CLOSE and the handle becomes invalid. Handles are never reused.
// - Audio that arrives while no buffer is queued waits for the next buffer when the driver
//   can hold it back, else it is lost; lost bytes are counted (WaveInDriver::lostBytes).
// All calls belong to the GUI thread; the messages reach the window through its event loop.
#include "platform/standin/winmsg/WinMsg.h"

#include <cstdint>

namespace quavera {

class WaveInDriver;

using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using DWORD_PTR = std::uintptr_t;
using MMRESULT = UINT;
struct HWAVEIN__;
using HWAVEIN = HWAVEIN__*; // opaque, pointer-sized; small whole numbers in practice

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

struct WAVEHDR {
    char* lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};

inline constexpr WORD WAVE_FORMAT_PCM = 1;
inline constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu; // -1: the system's default input
inline constexpr DWORD CALLBACK_NULL = 0x00000;
inline constexpr DWORD CALLBACK_WINDOW = 0x10000;

inline constexpr DWORD WHDR_DONE = 0x01;
inline constexpr DWORD WHDR_PREPARED = 0x02;
inline constexpr DWORD WHDR_INQUEUE = 0x10;

inline constexpr UINT MM_WIM_OPEN = 0x3BE;
inline constexpr UINT MM_WIM_CLOSE = 0x3BF;
inline constexpr UINT MM_WIM_DATA = 0x3C0;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;

// dwCallback is the callback window's handle (CALLBACK_WINDOW) or 0 (CALLBACK_NULL);
// dwInstance is not used with a window. Any other flag gives MMSYSERR_INVALFLAG.
MMRESULT waveInOpen(WaveInDriver& driver, HWAVEIN* phwi, UINT uDeviceID,
                    const WAVEFORMATEX* pwfx, DWORD_PTR dwCallback, DWORD_PTR dwInstance,
                    DWORD fdwOpen);
// cbwh must be sizeof(WAVEHDR), else MMSYSERR_INVALPARAM.
MMRESULT waveInPrepareHeader(WaveInDriver& driver, HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh);
MMRESULT waveInUnprepareHeader(WaveInDriver& driver, HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh);
MMRESULT waveInAddBuffer(WaveInDriver& driver, HWAVEIN hwi, WAVEHDR* pwh, UINT cbwh);
MMRESULT waveInStart(WaveInDriver& driver, HWAVEIN hwi);
MMRESULT waveInStop(WaveInDriver& driver, HWAVEIN hwi);
MMRESULT waveInReset(WaveInDriver& driver, HWAVEIN hwi);
MMRESULT waveInClose(WaveInDriver& driver, HWAVEIN hwi);
UINT waveInGetNumDevs(WaveInDriver& driver);

} // namespace quavera
