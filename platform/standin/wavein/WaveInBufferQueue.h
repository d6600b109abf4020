#pragma once
// The buffers queued with one open wave-input device, and the header rules every driver
// keeps: prepare and unprepare flags, queueing, filling in order, handing buffers back with
// MM_WIM_DATA, counting bytes that find no buffer. Both drivers use it, so they behave
// alike. Everything runs on the GUI thread.
#include "platform/standin/wavein/WaveIn.h"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace quavera {

class WaveInBufferQueue {
public:
    // Messages go to `window` (none when it is 0); lost bytes are added to `lostBytes`.
    WaveInBufferQueue(HWAVEIN handle, HWND window, std::uint64_t& lostBytes);

    MMRESULT prepare(WAVEHDR& header);   // sets WHDR_PREPARED, also when already set
    MMRESULT unprepare(WAVEHDR& header); // WAVERR_STILLPLAYING while queued
    MMRESULT add(WAVEHDR& header);       // WAVERR_UNPREPARED unless prepared

    // Copies the bytes into the queued buffers in order, handing back each one that fills;
    // what finds no buffer is counted as lost. Returns the bytes placed in buffers.
    std::size_t record(const char* bytes, std::size_t count);
    // The same, but what finds no buffer is left to the caller: nothing is counted.
    std::size_t fill(const char* bytes, std::size_t count);
    // Hands back the buffer being filled: only if it holds bytes, unless evenIfEmpty.
    void returnCurrent(bool evenIfEmpty);
    // Hands back every queued buffer, the one being filled first.
    void returnAll();

    std::size_t queuedCount() const;
    DWORD firstBufferLength() const; // 0 when none is queued
    void post(UINT message) const;   // MM_WIM_OPEN or MM_WIM_CLOSE to the window

private:
    void handBack(); // the first queued buffer

    const HWAVEIN handle_;
    const HWND window_;
    std::uint64_t& lostBytes_;
    std::deque<WAVEHDR*> queue_;
};

} // namespace quavera
