#include "platform/backend/FragmentPump.h"

#include <algorithm>

namespace quavera {

FragmentPump::FragmentPump(std::uint64_t& lostBytes, std::uint64_t bytesPerSecond, std::uint64_t bound,
                           std::uint64_t serverRoom)
    : lost_(lostBytes), rate_(bytesPerSecond), bound_(bound), room_(static_cast<std::int64_t>(serverRoom))
{
}

void FragmentPump::pump(RecordedFragments& stream, WaveInBufferQueue& buffers, std::uint64_t nowUs)
{
    const char* bytes = nullptr;
    std::size_t length = 0;
    const auto bound = static_cast<std::int64_t>(bound_);
    peak_ = std::max(peak_, backlog(nowUs));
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

void FragmentPump::reckon(std::int64_t writeIndex, std::int64_t readIndex, std::uint64_t countedAtUs)
{
    const std::int64_t skipped = readIndex - static_cast<std::int64_t>(taken_);
    if (reckoned_) {
        lost_ += static_cast<std::uint64_t>(std::max<std::int64_t>(skipped - skipped_, 0));
        if (std::max(peak_, backlog(countedAtUs)) > room_) {
            const std::int64_t recorded = recordedBetween(reckonedAt_, countedAtUs);
            lost_ += static_cast<std::uint64_t>(std::max<std::int64_t>(recorded - (writeIndex - writtenThen_), 0));
        }
    }
    reckoned_ = true;
    reckonedAt_ = countedAtUs;
    takenThen_ = taken_;
    writtenThen_ = writeIndex;
    skipped_ = skipped;
    backlogThen_ = peak_ = writeIndex - readIndex;
}

std::int64_t FragmentPump::recordedBetween(std::uint64_t fromUs, std::uint64_t toUs) const
{
    const std::uint64_t elapsed = toUs > fromUs ? toUs - fromUs : 0;
    return static_cast<std::int64_t>(elapsed * rate_ / 1'000'000);
}

std::int64_t FragmentPump::backlog(std::uint64_t nowUs) const
{
    if (!reckoned_)
        return 0;
    return backlogThen_ + recordedBetween(reckonedAt_, nowUs) - static_cast<std::int64_t>(taken_ - takenThen_);
}

void FragmentPump::restart()
{
    placed_ = 0;
    taken_ = 0;
    reckoned_ = false;
    peak_ = 0;
}

} // namespace quavera
