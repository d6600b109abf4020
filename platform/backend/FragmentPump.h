#pragma once
// How a recording stream's fragments reach the queued buffers, apart from libpulse, so that
// its rules can be tried with any sequence of fragments (gaps included) and any clock.
//
// - Fragments go into the queued buffers in order; a fragment that finds the buffers full
//   waits, partly placed, for the next buffer.
// - A gap the server left in the stream (a fragment without bytes) is lost, counted.
// - The backlog is bounded: what waits in the stream beyond the bound is dropped, the
//   oldest first, and counted; and so is what arrives while the reckoned backlog (below)
//   is beyond it, before it reaches a buffer.
// - The reckoned backlog and what the server dropped are the stream's count (StreamCount):
//   what the server dropped is lost too, counted at its next count.
#include "platform/backend/StreamCount.h"
#include "platform/standin/wavein/WaveInBufferQueue.h"

#include <cstddef>
#include <cstdint>

namespace quavera {

// The fragments a stream holds for reading, the oldest first.
class RecordedFragments {
public:
    virtual ~RecordedFragments() = default;
    // The oldest fragment: false when there is none. `bytes` is null for a gap.
    virtual bool front(const char*& bytes, std::size_t& length) = 0;
    virtual void dropFront() = 0;
    virtual std::size_t waiting() const = 0; // bytes held, all fragments
};

class FragmentPump {
public:
    // Lost bytes are added to `lostBytes`; `bytesPerSecond` is the stream's rate, `bound`
    // the backlog's bound and `serverRoom` what the server keeps for the stream, in bytes.
    // Times are microseconds on one monotonic clock.
    FragmentPump(std::uint64_t& lostBytes, std::uint64_t bytesPerSecond, std::uint64_t bound,
                 std::uint64_t serverRoom);

    // Moves what the stream holds into the queued buffers, by the rules above.
    void pump(RecordedFragments& stream, WaveInBufferQueue& buffers, std::uint64_t nowUs);
    // The server's count, as it stood at countedAtUs: the bytes it has written into the
    // stream since it began, and the stream's position of the next byte to be taken here.
    void reckon(std::int64_t writeIndex, std::int64_t readIndex, std::uint64_t countedAtUs);
    // The reckoned backlog at nowUs, in bytes (0 before the first count).
    std::int64_t backlog(std::uint64_t nowUs) const { return count_.backlog(nowUs); }
    // A new stream: nothing placed, taken or reckoned.
    void restart();

private:
    void drop(RecordedFragments& stream, std::size_t length);

    std::uint64_t& lost_;
    const std::uint64_t bound_;
    std::size_t placed_ = 0; // bytes of the oldest fragment already in buffers
    StreamCount count_;
};

} // namespace quavera
