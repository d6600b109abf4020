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
// - The reckoned backlog is what the server has recorded and not handed over yet, wherever
//   it waits: at each count of the server's it is its write index less its read index (the
//   position of the next byte to be taken here); in between it grows with the time that
//   passes and shrinks with what is taken. Before the first count there is none.
// - What the server dropped is lost too, counted at its next count. A server short of room
//   for a stream that is not read either moves its read index on past what it drops (the
//   read index then runs ahead of what was taken), or refuses what it records (its write
//   index then falls behind the time that passed). The second is told apart from a source
//   that records nothing (suspended, say) by the reckoned backlog: it counts only when the
//   backlog has outgrown the server's room since the last count.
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
    std::int64_t backlog(std::uint64_t nowUs) const;
    // A new stream: nothing placed, taken or reckoned.
    void restart();

private:
    void drop(RecordedFragments& stream, std::size_t length);
    std::int64_t recordedBetween(std::uint64_t fromUs, std::uint64_t toUs) const; // bytes

    std::uint64_t& lost_;
    const std::uint64_t rate_;
    const std::uint64_t bound_;
    const std::int64_t room_;
    std::size_t placed_ = 0;     // bytes of the oldest fragment already in buffers
    std::uint64_t taken_ = 0;    // bytes taken from the stream: placed, dropped, gaps
    bool reckoned_ = false;
    std::int64_t backlogThen_ = 0;
    std::uint64_t reckonedAt_ = 0;
    std::uint64_t takenThen_ = 0;
    std::int64_t writtenThen_ = 0; // the write index at the last count
    std::int64_t skipped_ = 0;     // the read index less what was taken, at the last count
    std::int64_t peak_ = 0;        // the largest backlog reckoned since the last count
};

} // namespace quavera
