/*
 * Estimates a stream's backlog between server counts from elapsed time and bytes taken, and at
 * each count compares the new indexes with the snapshot of the one before to find what was lost.
 * reckon() reads that snapshot before replacing it, so its assignments must stay last.
 */
#include "platform/backend/StreamCount.h"

#include <algorithm>

namespace quavera {

StreamCount::StreamCount(std::uint64_t bytesPerSecond, std::uint64_t serverRoom)
    : rate_(bytesPerSecond), room_(static_cast<std::int64_t>(serverRoom))
{
}

std::int64_t StreamCount::backlog(std::uint64_t nowUs) const
{
    if (!reckoned_)
        return 0;
    return backlogThen_ + recordedBetween(reckonedAt_, nowUs) - static_cast<std::int64_t>(taken_ - takenThen_);
}

void StreamCount::noteBacklog(std::uint64_t nowUs)
{
    peak_ = std::max(peak_, backlog(nowUs));
}

std::uint64_t StreamCount::reckon(std::int64_t writeIndex, std::int64_t readIndex, std::uint64_t countedAtUs)
{
    std::int64_t dropped = 0;
    // Only growth of this lead since the last count is loss: from 100 to 400 it means 300 bytes
    // dropped.
    const std::int64_t skipped = readIndex - static_cast<std::int64_t>(taken_);
    if (reckoned_) {
        dropped = std::max<std::int64_t>(skipped - skipped_, 0);
        if (std::max(peak_, backlog(countedAtUs)) > room_) {
            // If the clock allows 8000 bytes and the write index moved 5000, 3000 were refused.
            const std::int64_t refused = recordedBetween(reckonedAt_, countedAtUs) - (writeIndex - writtenThen_);
            dropped += std::max<std::int64_t>(refused, 0);
        }
    }
    reckoned_ = true;
    reckonedAt_ = countedAtUs;
    takenThen_ = taken_;
    writtenThen_ = writeIndex;
    skipped_ = skipped;
    backlogThen_ = peak_ = writeIndex - readIndex;
    return static_cast<std::uint64_t>(dropped);
}

void StreamCount::restart()
{
    taken_ = 0;
    reckoned_ = false;
    peak_ = 0;
}

std::int64_t StreamCount::recordedBetween(std::uint64_t fromUs, std::uint64_t toUs) const
{
    // A time before the count gives 0 instead of wrapping round.
    const std::uint64_t elapsed = toUs > fromUs ? toUs - fromUs : 0;
    return static_cast<std::int64_t>(elapsed * rate_ / 1'000'000);
}

} // namespace quavera
