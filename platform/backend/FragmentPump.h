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
//   it waits: at each count of the server's (its write index) it is that count less what
//   was taken; in between it grows with the time that passes and shrinks with what is
//   taken. Before the first count there is none.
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
    // the backlog's bound in bytes. Times are microseconds on one monotonic clock.
    FragmentPump(std::uint64_t& lostBytes, std::uint64_t bytesPerSecond, std::uint64_t bound);

    // Moves what the stream holds into the queued buffers, by the rules above.
    void pump(RecordedFragments& stream, WaveInBufferQueue& buffers, std::uint64_t nowUs);
    // The server's count: the bytes it has written into the stream since it began.
    void reckon(std::int64_t serverWriteIndex, std::uint64_t nowUs);
    // The reckoned backlog at nowUs, in bytes (0 before the first count).
    std::int64_t backlog(std::uint64_t nowUs) const;
    // A new stream: nothing placed, taken or reckoned.
    void restart();

private:
    void drop(RecordedFragments& stream, std::size_t length);

    std::uint64_t& lost_;
    const std::uint64_t rate_;
    const std::uint64_t bound_;
    std::size_t placed_ = 0;     // bytes of the oldest fragment already in buffers
    std::uint64_t taken_ = 0;    // bytes taken from the stream: placed, dropped, gaps
    bool reckoned_ = false;
    std::int64_t backlogThen_ = 0;
    std::uint64_t reckonedAt_ = 0;
    std::uint64_t takenThen_ = 0;
};

} // namespace quavera
