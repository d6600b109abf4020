#pragma once
// A recording stream's backlog and what the server dropped of it, reckoned from the
// server's counts, apart from libpulse, so that the rules can be tried with any counts and
// any clock.
//
// - The backlog is what the server has recorded and not handed over yet, wherever it
//   waits: at each count of the server's it is its write index less its read index (the
//   position of the next byte to be taken here); in between it grows with the time that
//   passes and shrinks with what is taken. Before the first count there is none.
// - What the server dropped is lost, told at its next count. A server short of room for a
//   stream that is not read either moves its read index on past what it drops (the read
//   index then runs ahead of what was taken), or refuses what it records (its write index
//   then falls behind the time that passed). The second is told apart from a source that
//   records nothing (suspended, say) by the backlog: it counts only when the backlog has
//   outgrown the server's room since the last count.
#include <cstdint>

namespace quavera {

class StreamCount {
public:
    // `bytesPerSecond` is the stream's rate, `serverRoom` what the server keeps for the
    // stream, in bytes. Times are microseconds on one monotonic clock.
    StreamCount(std::uint64_t bytesPerSecond, std::uint64_t serverRoom);

    // Bytes taken from the stream: handed on, dropped here, gaps.
    void take(std::uint64_t bytes) { taken_ += bytes; }
    // The backlog at nowUs, in bytes (0 before the first count).
    std::int64_t backlog(std::uint64_t nowUs) const;
    // Keeps the backlog at nowUs if it is the largest since the last count: called as the
    // stream is read, when a held-up reader's backlog is at its largest.
    void noteBacklog(std::uint64_t nowUs);
    // The server's count, as it stood at countedAtUs: the bytes it has written into the
    // stream since it began, and the stream's position of the next byte to be taken here.
    // Returns the bytes it dropped since its last count.
    std::uint64_t reckon(std::int64_t writeIndex, std::int64_t readIndex, std::uint64_t countedAtUs);
    // A new stream: nothing taken or reckoned.
    void restart();

private:
    std::int64_t recordedBetween(std::uint64_t fromUs, std::uint64_t toUs) const; // bytes

    const std::uint64_t rate_;
    const std::int64_t room_;
    std::uint64_t taken_ = 0;
    bool reckoned_ = false;
    std::uint64_t reckonedAt_ = 0;
    std::int64_t backlogThen_ = 0;
    std::uint64_t takenThen_ = 0;
    std::int64_t writtenThen_ = 0; // the write index at the last count
    std::int64_t skipped_ = 0;     // the read index less what was taken, at the last count
    std::int64_t peak_ = 0;        // the largest backlog noted since the last count
};

} // namespace quavera
