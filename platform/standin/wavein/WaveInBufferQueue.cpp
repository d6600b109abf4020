/*
 * Keeps pointers to the caller's headers in first-in, first-out order and tracks progress in the
 * headers themselves: dwBytesRecorded is the write position, dwFlags the state. A header is
 * prepared, added, filled at the front of the queue, and leaves only through handBack. The queue
 * owns neither headers nor their memory, so both must stay valid until then.
 */
#include "platform/standin/wavein/WaveInBufferQueue.h"

#include <algorithm>
#include <cstring>

namespace quavera {

WaveInBufferQueue::WaveInBufferQueue(HWAVEIN handle, HWND window,
                                     std::uint64_t& lostBytes)
    : handle_(handle), window_(window), lostBytes_(lostBytes)
{
}

MMRESULT WaveInBufferQueue::prepare(WAVEHDR& header)
{
    header.dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveInBufferQueue::unprepare(WAVEHDR& header)
{
    if (header.dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header.dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveInBufferQueue::add(WAVEHDR& header)
{
    if (!(header.dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (header.dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    if (!header.lpData || header.dwBufferLength == 0)
        return MMSYSERR_INVALPARAM;
    // WHDR_PREPARED stays set, so a returned header can be added again without another prepare.
    header.dwFlags = (header.dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    header.dwBytesRecorded = 0;
    queue_.push_back(&header);
    return MMSYSERR_NOERROR;
}

std::size_t WaveInBufferQueue::record(const char* bytes, std::size_t count)
{
    const std::size_t placed = fill(bytes, count);
    lostBytes_ += count - placed;
    return placed;
}

std::size_t WaveInBufferQueue::fill(const char* bytes, std::size_t count)
{
    std::size_t placed = 0;
    while (placed < count && !queue_.empty()) {
        WAVEHDR& header = *queue_.front();
        // Never 0: add refuses empty buffers and full ones leave at once, so each pass advances.
        // With two 100-byte buffers and 150 bytes, the first goes back full and the second stays
        // in front holding 50.
        const std::size_t room = header.dwBufferLength - header.dwBytesRecorded;
        const std::size_t chunk = std::min(room, count - placed);
        std::memcpy(header.lpData + header.dwBytesRecorded, bytes + placed, chunk);
        header.dwBytesRecorded += static_cast<DWORD>(chunk);
        placed += chunk;
        if (header.dwBytesRecorded == header.dwBufferLength)
            handBack();
    }
    return placed;
}

void WaveInBufferQueue::returnCurrent(bool evenIfEmpty)
{
    if (!queue_.empty() && (evenIfEmpty || queue_.front()->dwBytesRecorded > 0))
        handBack();
}

void WaveInBufferQueue::returnAll()
{
    // Posting only queues messages, so no window procedure can add buffers during this loop.
    while (!queue_.empty())
        handBack();
}

std::size_t WaveInBufferQueue::queuedCount() const
{
    return queue_.size();
}

DWORD WaveInBufferQueue::firstBufferLength() const
{
    return queue_.empty() ? 0 : queue_.front()->dwBufferLength;
}

void WaveInBufferQueue::post(UINT message) const
{
    if (window_)
        PostMessageA(window_, message, reinterpret_cast<WPARAM>(handle_), 0);
}

void WaveInBufferQueue::handBack()
{
    WAVEHDR* header = queue_.front();
    queue_.pop_front();
    // WHDR_INQUEUE must be cleared before the window handles the message, or adding the header
    // again there would give WAVERR_STILLPLAYING.
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    if (window_)
        PostMessageA(window_, MM_WIM_DATA, reinterpret_cast<WPARAM>(handle_),
                     reinterpret_cast<LPARAM>(header));
}

} // namespace quavera
