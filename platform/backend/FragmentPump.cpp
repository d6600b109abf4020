#include "platform/backend/FragmentPump.h"

namespace quavera {

FragmentPump::FragmentPump(std::uint64_t& lostBytes, std::uint64_t bytesPerSecond, std::uint64_t bound)
    : lost_(lostBytes), rate_(bytesPerSecond), bound_(bound)
{
}

void FragmentPump::pump(RecordedFragments& stream, WaveInBufferQueue& buffers, std::uint64_t nowUs)
{
    const char* bytes = nullptr;
    std::size_t length = 0;
    const auto bound = static_cast<std::int64_t>(bound_);
    while (stream.waiting() > bound_ + placed_ || backlog(nowUs) > bound) {
        if (!stream.front(bytes, length))
            break;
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
    taken_ += length;
    stream.dropFront();
    placed_ = 0;
}

void FragmentPump::reckon(std::int64_t serverWriteIndex, std::uint64_t nowUs)
{
    reckoned_ = true;
    reckonedAt_ = nowUs;
    takenThen_ = taken_;
    backlogThen_ = serverWriteIndex - static_cast<std::int64_t>(taken_);
}

std::int64_t FragmentPump::backlog(std::uint64_t nowUs) const
{
    if (!reckoned_)
        return 0;
    const std::uint64_t elapsed = nowUs > reckonedAt_ ? nowUs - reckonedAt_ : 0;
    const auto recorded = static_cast<std::int64_t>(elapsed * rate_ / 1'000'000);
    return backlogThen_ + recorded - static_cast<std::int64_t>(taken_ - takenThen_);
}

void FragmentPump::restart()
{
    placed_ = 0;
    taken_ = 0;
    reckoned_ = false;
}

} // namespace quavera
