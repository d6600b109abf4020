/*
 * Moves a recording stream's fragments into the queued buffers, oldest first, and adds what is
 * dropped or missing to the caller's loss count; a partly placed fragment stays at the stream's
 * front, its offset kept between calls.
 */
#include "platform/backend/FragmentPump.h"

namespace quavera {

FragmentPump::FragmentPump(std::uint64_t& lostBytes, std::uint64_t bytesPerSecond, std::uint64_t bound,
                           std::uint64_t serverRoom)
    : lost_(lostBytes), bound_(bound), count_(bytesPerSecond, serverRoom)
{
}

void FragmentPump::pump(RecordedFragments& stream, WaveInBufferQueue& buffers, std::uint64_t nowUs)
{
    const char* bytes = nullptr;
    std::size_t length = 0;
    const auto bound = static_cast<std::int64_t>(bound_);
    count_.noteBacklog(nowUs);
    // waiting() still includes the front fragment's placed bytes, so they are allowed on top of
    // the bound.
    while (stream.waiting() > bound_ + placed_ || backlog(nowUs) > bound) {
        if (!stream.front(bytes, length))
            break;
        // Placed bytes have reached a buffer: dropping 4096 bytes with 1000 placed loses 3096.
        lost_ += length - (bytes ? placed_ : 0);
        drop(stream, length);
    }
    while (buffers.queuedCount() > 0 && stream.front(bytes, length)) {
        if (!bytes) {
            lost_ += length;
        } else {
            placed_ += buffers.fill(bytes + placed_, length - placed_);
            if (placed_ < length)
                return; // every buffer is full: the rest of the fragment waits
        }
        drop(stream, length);
    }
}

void FragmentPump::drop(RecordedFragments& stream, std::size_t length)
{
    // Counted whole as the fragment leaves, not at each partial fill.
    count_.take(length);
    stream.dropFront();
    placed_ = 0;
}

void FragmentPump::reckon(std::int64_t writeIndex, std::int64_t readIndex, std::uint64_t countedAtUs)
{
    lost_ += count_.reckon(writeIndex, readIndex, countedAtUs);
}

void FragmentPump::restart()
{
    // A leftover offset would skip the new stream's first bytes.
    placed_ = 0;
    count_.restart();
}

} // namespace quavera
