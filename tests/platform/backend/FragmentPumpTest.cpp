// How a recording stream's fragments reach the queued buffers: order, partly placed
// fragments, gaps, the backlog's bound and what the server dropped, with fragments and a
// clock of the test's own.
#include "platform/backend/FragmentPump.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace quavera {
namespace {

// A stream holding the fragments the test gives it; a gap is a fragment without bytes.
class TestFragments : public RecordedFragments {
public:
    void add(std::vector<char> bytes) { fragments_.push_back({std::move(bytes), 0}); }
    void addGap(std::size_t length) { fragments_.push_back({{}, length}); }
    // Fragments first, second, ... of `length` bytes, each byte the fragment's number.
    void addNumbered(int first, int count, std::size_t length)
    {
        for (int n = first; n < first + count; ++n)
            add(std::vector<char>(length, static_cast<char>(n)));
    }
    bool front(const char*& bytes, std::size_t& length) override
    {
        if (fragments_.empty())
            return false;
        const Fragment& f = fragments_.front();
        bytes = f.bytes.empty() ? nullptr : f.bytes.data();
        length = f.bytes.empty() ? f.gap : f.bytes.size();
        return true;
    }
    void dropFront() override { fragments_.pop_front(); }
    std::size_t waiting() const override
    {
        std::size_t total = 0;
        for (const Fragment& f : fragments_)
            total += f.bytes.empty() ? f.gap : f.bytes.size();
        return total;
    }

private:
    struct Fragment {
        std::vector<char> bytes;
        std::size_t gap;
    };
    std::deque<Fragment> fragments_;
};

constexpr std::uint64_t kSecond = 1'000'000; // microseconds

class FragmentRoad : public ::testing::Test {
protected:
    // Queues `count` buffers of `length` bytes.
    void queueBuffers(int count, DWORD length)
    {
        for (int i = 0; i < count; ++i) {
            storage.push_back(std::make_unique<std::vector<char>>(length));
            headers.push_back(std::make_unique<WAVEHDR>());
            WAVEHDR& h = *headers.back();
            h.lpData = storage.back()->data();
            h.dwBufferLength = length;
            ASSERT_EQ(buffers.prepare(h), MMSYSERR_NOERROR);
            ASSERT_EQ(buffers.add(h), MMSYSERR_NOERROR);
        }
    }
    // The bytes recorded into buffer `index`, in the order the buffers were queued.
    std::vector<char> recorded(std::size_t index) const
    {
        const WAVEHDR& h = *headers.at(index);
        return {h.lpData, h.lpData + h.dwBytesRecorded};
    }

    std::uint64_t lost = 0;
    WaveInBufferQueue buffers{reinterpret_cast<HWAVEIN>(1), nullptr, lost};
    TestFragments stream;
    std::vector<std::unique_ptr<std::vector<char>>> storage;
    std::vector<std::unique_ptr<WAVEHDR>> headers;
};

TEST_F(FragmentRoad, FragmentsFillTheBuffersInOrderAndAGapIsLostAndCounted)
{
    FragmentPump pump(lost, 1000, 2000, 4000);
    queueBuffers(2, 4);
    stream.add({1, 2, 3});
    stream.addGap(5);
    stream.add({4, 5, 6, 7, 8});
    pump.pump(stream, buffers, 0);
    EXPECT_EQ(recorded(0), (std::vector<char>{1, 2, 3, 4}));
    EXPECT_EQ(recorded(1), (std::vector<char>{5, 6, 7, 8}));
    EXPECT_EQ(lost, 5u) << "the gap, and nothing else";
    EXPECT_EQ(stream.waiting(), 0u);
    EXPECT_TRUE(headers[1]->dwFlags & WHDR_DONE);
}

TEST_F(FragmentRoad, AFragmentThatFindsTheBuffersFullWaitsForTheNextBuffer)
{
    FragmentPump pump(lost, 1000, 2000, 4000);
    queueBuffers(1, 4);
    stream.add({1, 2, 3, 4, 5, 6});
    pump.pump(stream, buffers, 0);
    EXPECT_EQ(recorded(0), (std::vector<char>{1, 2, 3, 4}));
    EXPECT_EQ(stream.waiting(), 6u) << "the fragment stays until all of it is placed";
    queueBuffers(1, 4);
    pump.pump(stream, buffers, 0);
    EXPECT_EQ(recorded(1), (std::vector<char>{5, 6}));
    EXPECT_EQ(stream.waiting(), 0u);
    EXPECT_EQ(lost, 0u);
}

TEST_F(FragmentRoad, WhatWaitsBeyondTheBoundIsDroppedOldestFirstAndCounted)
{
    FragmentPump pump(lost, 1000, 8, 16);
    stream.addNumbered(1, 4, 4); // 16 bytes wait, no buffer queued
    pump.pump(stream, buffers, 0);
    EXPECT_EQ(lost, 8u);
    EXPECT_EQ(stream.waiting(), 8u);
    queueBuffers(1, 8);
    pump.pump(stream, buffers, 0);
    EXPECT_EQ(recorded(0), (std::vector<char>{3, 3, 3, 3, 4, 4, 4, 4})) << "the newest are kept";
}

// The server's count says how much it recorded; with the clock that follows, how much is
// still on its way. 1000 bytes a second, a bound of 2000 bytes, fragments of 100.
TEST_F(FragmentRoad, ReckonedBacklogBeyondTheBoundDropsWhatArrivesUntilItIsWithin)
{
    struct Case {
        const char* what;
        std::optional<std::int64_t> count; // the server's write index, reckoned at time 0
        std::uint64_t pumpAt;              // when the fragments arrive
        std::uint64_t lost;
        int firstKept; // the number of the first fragment that reaches a buffer
    };
    const Case cases[] = {
        {"no count yet: nothing is reckoned", std::nullopt, 3 * kSecond, 0, 1},
        {"within the bound after 1.5 s", 100, 1500 * kSecond / 1000, 0, 1},
        // 100 + 3000 recorded, nothing taken: 1100 beyond the bound, 11 fragments.
        {"a hold-up of 3 s", 100, 3 * kSecond, 1100, 12},
        // Already 1900 on its way at the count: 1000 more in a second, 900 beyond.
        {"a large backlog at the count", 1900, kSecond, 900, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lost = 0;
        headers.clear();
        storage.clear();
        TestFragments arriving;
        FragmentPump pump(lost, 1000, 2000, 4000);
        if (c.count)
            pump.reckon(*c.count, 0, 0);
        arriving.addNumbered(1, 15, 100);
        queueBuffers(4, 100);
        pump.pump(arriving, buffers, c.pumpAt);
        EXPECT_EQ(lost, c.lost);
        EXPECT_EQ(recorded(0), std::vector<char>(100, static_cast<char>(c.firstKept)));
        buffers.returnAll();
    }
}

// What the server dropped for want of room is lost as well, told by its next count. 1000
// bytes a second, a bound of 2000, a server's room of 4000, fragments of 100; the first
// count at time 0 finds nothing recorded.
TEST_F(FragmentRoad, WhatTheServerDroppedIsCountedAtItsNextCount)
{
    struct Case {
        const char* what;
        std::size_t arriving;   // bytes the server kept and sends once the program runs
        std::uint64_t runsAt;   // when the program runs again, and the server counts
        std::int64_t written;   // the server's write index then
        std::int64_t readIndex; // its read index then, less what waits in the stream
        std::uint64_t lost;
    };
    const Case cases[] = {
        // Held up 5 s; the server kept the last second and moved its read index past the
        // rest: every byte of the 5 s is lost, 1000 of them dropped here (beyond the bound).
        {"a server that skips what it had no room for", 1000, 5 * kSecond, 5000, 5000, 5000},
        // Held up 6 s; the server kept 4 s and wrote none of the last 2: all 6 s are lost.
        {"a server that refuses what it has no room for", 4000, 6 * kSecond, 4000, 4000, 6000},
        // Held up 3 s, within the server's room: the second beyond the bound, no more.
        {"a hold-up the server had room for", 3000, 3 * kSecond, 3000, 3000, 1000},
        // A suspended source writes nothing for a second: nothing was recorded, nothing lost.
        {"a source that records nothing", 0, kSecond, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lost = 0;
        FragmentPump pump(lost, 1000, 2000, 4000);
        pump.reckon(0, 0, 0);
        TestFragments arriving;
        arriving.addNumbered(1, static_cast<int>(c.arriving / 100), 100);
        queueBuffers(1, 5000);
        pump.pump(arriving, buffers, c.runsAt);
        pump.reckon(c.written, c.readIndex, c.runsAt);
        EXPECT_EQ(lost, c.lost);
        buffers.returnAll();
    }
}

TEST_F(FragmentRoad, BacklogFollowsTheCountTheClockAndWhatIsTaken)
{
    FragmentPump pump(lost, 1000, 2000, 4000);
    EXPECT_EQ(pump.backlog(5 * kSecond), 0) << "nothing before the first count";
    stream.addNumbered(1, 3, 100);
    queueBuffers(1, 300);
    pump.pump(stream, buffers, 0); // 300 taken
    pump.reckon(500, 300, kSecond); // the server has written 500: 200 on their way
    EXPECT_EQ(pump.backlog(kSecond), 200);
    EXPECT_EQ(pump.backlog(kSecond + 250'000), 450) << "a quarter second records 250 more";
    stream.addGap(50);
    queueBuffers(1, 100);
    pump.pump(stream, buffers, kSecond + 250'000);
    EXPECT_EQ(pump.backlog(kSecond + 250'000), 400) << "a gap is taken too";
    EXPECT_EQ(lost, 50u);
    pump.restart();
    EXPECT_EQ(pump.backlog(9 * kSecond), 0) << "a new stream starts unreckoned";
}

} // namespace
} // namespace quavera
