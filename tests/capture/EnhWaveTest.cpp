// TEnhWaveIn on the simulated driver: properties, the ring of buffers, Close and the
// handling of every driver failure.
#include "CaptureTestSupport.h"

#include <cstdlib>
#include <limits>
#include <new>

using namespace quavera;
using namespace quavera::test;

// Allocation failure on demand: the nth array allocation of exactly failSize bytes throws.
namespace {
// Zero means that no failure is armed. A test sets this last, just before the allocations it wants
// to hit.
std::size_t failSize = 0;
// Counts down over the matching allocations only: with 2, the first match lowers it to 1 and
// succeeds, the second reaches 0 and throws.
int failCountdown = 0;
} // namespace

// This replaces the global array new for the whole test program, not just for the component.
// Matching on the exact size is what keeps unrelated arrays out of the count, so a test has to
// pick a size that nothing else is likely to use.
void* operator new[](std::size_t size)
{
    if (failSize != 0 && size == failSize && --failCountdown == 0) {
        // Disarmed before the throw, so later arrays of the same size are allocated normally.
        failSize = 0;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like a failure here, while new[] of size 0 must
    // return a pointer. One byte is requested instead.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The memory comes from malloc, so both the plain and the sized form of delete[] have to hand it
// to free.
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST_F(SimulatedCapture, DefaultsAndSetters)
{
    EXPECT_EQ(waveIn->channels(), 1);
    EXPECT_EQ(waveIn->samples(), 8000);
    EXPECT_EQ(waveIn->SampleBits(), 8);
    EXPECT_EQ(waveIn->MaxBuffers(), 2);
    EXPECT_EQ(waveIn->BufferSize(), 2048);
    EXPECT_EQ(waveIn->device(), wvMapper);
    EXPECT_EQ(waveIn->DeviceID(), 0);
    EXPECT_EQ(waveIn->parent(), &owner);

    waveIn->setChannels(2);
    waveIn->setSamples(22050);
    waveIn->setSampleBits(16);
    waveIn->setDevice(wvDevice9);
    EXPECT_EQ(waveIn->channels(), 2);
    EXPECT_EQ(waveIn->samples(), 22050);
    EXPECT_EQ(waveIn->SampleBits(), 16);
    EXPECT_EQ(waveIn->device(), wvDevice9);
    EXPECT_TRUE(driver.calls().empty()) << "setters do not touch the device";
}

TEST_F(SimulatedCapture, OutOfRangeRingSizesAreClamped)
{
    struct Case {
        // 64 bits wide so that the buffer sizes below can include 2^40, which does not fit in 32
        // bits.
        std::int64_t asked;
        int expected;
    };
    // The ring holds 1 to 9 buffers: 0 and -3 are raised to 1, while 10 and 256 are lowered to 9.
    for (Case c : {Case{0, 1}, Case{-3, 1}, Case{1, 1}, Case{9, 9}, Case{10, 9}, Case{256, 9}}) {
        waveIn->setMaxBuffers(static_cast<int>(c.asked));
        EXPECT_EQ(waveIn->MaxBuffers(), c.expected) << "MaxBuffers " << c.asked;
    }
    // The smallest buffer is 16 bytes, so 15 becomes 16, and 2^40 is cut to 2147483647 rather than
    // wrapping to 0 in 32 bits.
    for (Case c : {Case{15, 16}, Case{0, 16}, Case{-1, 16}, Case{16, 16}, Case{512, 512},
                   Case{std::int64_t{1} << 40, std::numeric_limits<std::int32_t>::max()}}) {
        waveIn->setBufferSize(c.asked);
        EXPECT_EQ(waveIn->BufferSize(), c.expected) << "BufferSize " << c.asked;
    }

    // The getters above show only the stored value. Opening with 200 asked for shows that the
    // clamped count is also what reaches the driver.
    waveIn->setMaxBuffers(200);
    waveIn->setBufferSize(16);
    openAndQueue();
    EXPECT_EQ(driver.queuedBuffers(), 9u) << "never more than nine headers";
}

TEST_F(SimulatedCapture, DeviceNumbers)
{
    struct Case {
        TEWDev dev;
        UINT id;
    };
    // The mapper has to arrive as WAVE_MAPPER and not as a plain number, while wvDevice0 maps to 0
    // and the others follow their digit.
    for (Case c : {Case{wvMapper, WAVE_MAPPER}, Case{wvDevice0, 0}, Case{wvDevice3, 3},
                   Case{wvDevice9, 9}}) {
        waveIn->setDevice(c.dev);
        openAndQueue();
        EXPECT_TRUE(driver.isOpen());
        EXPECT_EQ(driver.openedDevice(), c.id) << "device ordinal " << int(c.dev);
        waveIn->Close();
    }
}

TEST_F(SimulatedCapture, FormatRecord)
{
    struct Case {
        std::int32_t channels, bits, rate;
        WORD nChannels, nBlockAlign;
        DWORD nAvgBytesPerSec;
    };
    // Block align is channels times bits over 8, and bytes per second is that times the rate: 2 *
    // 16 / 8 = 4, and 4 * 44100 = 176400. The last case has 0x10001 channels, which the 16-bit
    // field cuts to 1; the expected 11025 bytes per second shows that the cut value is the one
    // that counts.
    for (Case c : {Case{1, 8, 8000, 1, 1, 8000}, Case{1, 8, 22050, 1, 1, 22050},
                   Case{2, 16, 44100, 2, 4, 176400}, Case{0x10001, 8, 11025, 1, 1, 11025}}) {
        waveIn->setChannels(c.channels);
        waveIn->setSampleBits(c.bits);
        waveIn->setSamples(c.rate);
        waveIn->Open();
        const WAVEFORMATEX& f = driver.openedFormat();
        EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(f.nChannels, c.nChannels);
        EXPECT_EQ(f.nSamplesPerSec, DWORD(c.rate));
        EXPECT_EQ(f.wBitsPerSample, c.bits);
        EXPECT_EQ(f.nBlockAlign, c.nBlockAlign);
        EXPECT_EQ(f.nAvgBytesPerSec, c.nAvgBytesPerSec);
        EXPECT_EQ(f.cbSize, 0);
        EXPECT_EQ(driver.callbackWindow() != nullptr, true);
        waveIn->Close();
        // Delivers what this round posted, so that no notification is left over for the next one.
        dispatchPosted();
    }
}

TEST_F(SimulatedCapture, BuffersAreQueuedOnTheOpenNotificationThenOnOpenFires)
{
    for (int buffers : {1, 3, 9}) {
        waveIn->setMaxBuffers(buffers);
        std::size_t queuedAtOnOpen = 0;
        int opens = 0;
        // Takes the place of the log's handler. It reads the queue from inside the event, which
        // proves that the buffers were queued before OnOpen fired and not merely by the time the
        // dispatch ended.
        waveIn->OnOpen = [&](QObject* sender) {
            EXPECT_EQ(sender, waveIn);
            queuedAtOnOpen = driver.queuedBuffers();
            ++opens;
        };
        waveIn->Open();
        // Recording is started within Open itself, ahead of the first buffer.
        EXPECT_TRUE(driver.isStarted());
        EXPECT_EQ(driver.queuedBuffers(), 0u) << "nothing is queued before the notification";
        dispatchPosted();
        EXPECT_EQ(opens, 1);
        EXPECT_EQ(queuedAtOnOpen, std::size_t(buffers));
        waveIn->Close();
        dispatchPosted();
    }
}

TEST_F(SimulatedCapture, EachFullBufferFiresOnDataAndIsQueuedAgain)
{
    for (int buffers : {1, 2, 3}) {
        waveIn->setMaxBuffers(buffers);
        waveIn->setBufferSize(64);
        // The log outlives a round, so without clearing it the second round would find 14 blocks
        // instead of 7.
        log = EventLog{};
        log.attach(*waveIn);
        openAndQueue();
        // 458 bytes: seven full blocks and 10 bytes that stay in a partly filled buffer and must
        // not fire an event.
        const auto audio = ramp(64 * 7 + 10);
        for (std::size_t at = 0; at < audio.size(); at += 32) {
            driver.feed(audio.data() + at, std::min<std::size_t>(32, audio.size() - at));
            // Dispatching after every piece gives a full buffer back to the driver before the next
            // bytes come. With a ring of one there is no spare buffer to take them, and they would
            // be lost.
            dispatchPosted();
        }
        ASSERT_EQ(log.blocks.size(), 7u);
        for (std::size_t k = 0; k < 7; ++k)
            EXPECT_EQ(log.blocks[k], ramp(64, 64 * k)) << "block " << k << ", " << buffers;
        EXPECT_EQ(log.senders.back(), waveIn);
        EXPECT_EQ(driver.queuedBuffers(), std::size_t(buffers));
        EXPECT_EQ(driver.lostBytes(), 0u);
        waveIn->Close();
        dispatchPosted();
    }
}

TEST_F(SimulatedCapture, WithoutOnDataTheBuffersStillCirculate)
{
    waveIn->OnData = nullptr;
    waveIn->setBufferSize(100);
    openAndQueue();
    for (int i = 0; i < 10; ++i) {
        // Each feed fills exactly one buffer, so ten feeds need more than the two buffers of the
        // default ring. They are accepted only if the buffers are queued again without a handler.
        EXPECT_EQ(driver.feedSine(440, 0.5, 100), 100u);
        dispatchPosted();
    }
    EXPECT_EQ(driver.queuedBuffers(), 2u);
    EXPECT_EQ(driver.lostBytes(), 0u);
}

TEST_F(SimulatedCapture, ShortAndEmptyBuffers)
{
    waveIn->setBufferSize(256);
    openAndQueue();
    driver.returnCurrent(); // nothing recorded
    dispatchPosted();
    EXPECT_EQ(log.count("data"), 0) << "0 bytes fire no event";
    EXPECT_EQ(driver.queuedBuffers(), 2u) << "and the buffer is queued again";

    // 100 bytes in a 256-byte buffer: the size passed to OnData must be the number of bytes
    // recorded, not the capacity, or the block would not equal ramp(100).
    driver.feed(ramp(100));
    driver.returnCurrent();
    dispatchPosted();
    ASSERT_EQ(log.blocks.size(), 1u);
    EXPECT_EQ(log.blocks[0], ramp(100));
    EXPECT_EQ(driver.queuedBuffers(), 2u);
}

TEST_F(SimulatedCapture, CloseStopsResetsFreesLastFirstAndClosesThenOnCloseFires)
{
    waveIn->setMaxBuffers(3);
    waveIn->setBufferSize(64);
    openAndQueue();
    driver.feed(ramp(64 + 20)); // one full buffer waiting, one partly filled
    // Remembering the number of calls so far lets the test compare only those that Close adds.
    const std::size_t before = driver.calls().size();
    waveIn->Close();
    // The reset has to come before the first unprepare: until then the driver still holds the
    // queued buffers, and their memory must not be freed under it. One unprepare follows for each
    // of the three buffers, and the device is closed last.
    EXPECT_EQ(callsSince(before), (std::vector<Call>{Call::Stop, Call::Reset, Call::Unprepare,
                                                     Call::Unprepare, Call::Unprepare,
                                                     Call::Close}));
    EXPECT_FALSE(driver.isOpen());
    EXPECT_EQ(log.count("close"), 0) << "the close is reported through the message loop";

    dispatchPosted();
    EXPECT_EQ(log.events, (std::vector<std::string>{"open", "close"}))
        << "late data notifications after Close are dropped";
    EXPECT_EQ(callsSince(before).size(), 6u) << "and nothing is queued again";
    EXPECT_EQ(waveIn->DeviceID(), reinterpret_cast<std::intptr_t>(driver.handle()))
        << "DeviceID keeps the last handle";
}

TEST_F(SimulatedCapture, CloseWithoutOpenAndTwiceDoesNothing)
{
    waveIn->Close();
    EXPECT_TRUE(driver.calls().empty());
    openAndQueue();
    waveIn->Close();
    const std::size_t before = driver.calls().size();
    waveIn->Close();
    EXPECT_EQ(driver.calls().size(), before);
    dispatchPosted();
    EXPECT_EQ(log.count("close"), 1);
}

TEST_F(SimulatedCapture, ReopeningBeforeLateNotificationsArriveKeepsTheNewRingIntact)
{
    waveIn->setBufferSize(64);
    openAndQueue();
    // Fills one buffer and part of the second, so that a data notification is already waiting when
    // Close is called.
    driver.feed(ramp(64 + 30));
    waveIn->Close();
    waveIn->Open(); // the old data and close notifications are still queued
    dispatchPosted();
    // The old data notification is delivered while the device is open again. It must not be taken
    // for a buffer of the new ring, so no "data" appears between the events.
    EXPECT_EQ(log.events, (std::vector<std::string>{"open", "close", "open"}));
    EXPECT_EQ(driver.queuedBuffers(), 2u);
    // Starting at 7 makes this block differ from the old ramp, so stale bytes could not pass for
    // new ones.
    driver.feed(ramp(64, 7));
    dispatchPosted();
    ASSERT_EQ(log.blocks.size(), 1u);
    EXPECT_EQ(log.blocks[0], ramp(64, 7));
}

TEST_F(SimulatedCapture, OpenFailsNoNotificationNoEventStartStillTried)
{
    driver.failNext(Call::Open, MMSYSERR_ALLOCATED);
    waveIn->Open();
    dispatchPosted();
    // Open does not stop at the failure: the start is still called, fails in its turn, and neither
    // result is reported to the caller.
    EXPECT_EQ(driver.callKinds(), (std::vector<Call>{Call::Open, Call::Start}));
    EXPECT_NE(driver.calls()[1].result, MMSYSERR_NOERROR);
    EXPECT_TRUE(log.events.empty());
    waveIn->Close();
    EXPECT_EQ(driver.calls().size(), 2u) << "nothing is open, so Close does nothing";

    waveIn->setDevice(wvDevice3);
    driver.setDeviceCount(2); // device 3 does not exist
    waveIn->Open();
    dispatchPosted();
    // Calls 0 and 1 are the first Open and its start, so index 2 is the second Open.
    EXPECT_EQ(driver.calls()[2].result, MMSYSERR_BADDEVICEID);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(SimulatedCapture, StartFailsBuffersQueuedOnOpenFiresNoDataCloseStillFreesSafely)
{
    driver.failNext(Call::Start);
    openAndQueue();
    EXPECT_EQ(log.events, std::vector<std::string>{"open"});
    EXPECT_EQ(driver.queuedBuffers(), 2u);
    // feed returns the number of bytes the driver took. Buffers are queued, yet none are filled,
    // because the start failed.
    EXPECT_EQ(driver.feed(ramp(4096)), 0u) << "not recording";
    dispatchPosted();
    EXPECT_EQ(log.count("data"), 0);

    const std::size_t before = driver.calls().size();
    waveIn->Close();
    // Never started, so no stop; the reset takes the queued buffers back before they go.
    EXPECT_EQ(callsSince(before),
              (std::vector<Call>{Call::Reset, Call::Unprepare, Call::Unprepare, Call::Close}));
    EXPECT_EQ(driver.calls().back().result, MMSYSERR_NOERROR);
    EXPECT_FALSE(driver.isOpen());
}

TEST_F(SimulatedCapture, QueueingFailuresPartWayLeaveASmallerRing)
{
    struct Case {
        Call failing;
        int nth;
        std::size_t queued;   // buffers the driver holds after the open
        int unprepared;       // headers that Close unprepares (those counted)
    };
    // Queueing stops at the first failure, though four buffers are asked for. A buffer is counted
    // once its header is prepared: if the third prepare fails, two are queued and two unprepared,
    // but if the second add fails, one is queued and two are unprepared, since the second header
    // was prepared before the add.
    for (Case c : {Case{Call::Prepare, 1, 0, 0}, Case{Call::Prepare, 3, 2, 2},
                   Case{Call::Add, 1, 0, 1}, Case{Call::Add, 2, 1, 2}}) {
        // A fresh driver for each case makes the nth call count from zero. It is declared before
        // the owner, so that the owner, and the component with it, is destroyed while the driver
        // still exists.
        SimulatedWaveInDriver d(1);
        QObject o;
        auto* w = new TEnhWaveIn(&o, d);
        EventLog events;
        events.attach(*w);
        w->setMaxBuffers(4);
        w->setBufferSize(32);
        d.failCall(c.failing, c.nth);
        w->Open();
        dispatchPosted();
        EXPECT_EQ(events.events, std::vector<std::string>{"open"}) << "OnOpen fires all the same";
        EXPECT_EQ(d.queuedBuffers(), c.queued);
        for (int block = 0; block < 5; ++block) {
            d.feed(ramp(32));
            dispatchPosted();
        }
        // A ring of one or two buffers still carries all five blocks, because each is dispatched
        // before the next is fed. An empty ring delivers none.
        EXPECT_EQ(events.count("data"), c.queued == 0 ? 0 : 5);

        const std::size_t before = d.calls().size();
        w->Close();
        int unprepared = 0;
        for (std::size_t i = before; i < d.calls().size(); ++i)
            unprepared += d.calls()[i].call == Call::Unprepare;
        EXPECT_EQ(unprepared, c.unprepared) << "failing call " << int(c.failing) << " #" << c.nth;
        EXPECT_FALSE(d.isOpen());
    }
}

TEST_F(SimulatedCapture, BufferThatCannotBeQueuedAgainLeavesTheRingForGood)
{
    for (Call failing : {Call::Prepare, Call::Add}) {
        SimulatedWaveInDriver d(1);
        QObject o;
        auto* w = new TEnhWaveIn(&o, d);
        EventLog events;
        events.attach(*w);
        w->setBufferSize(32);
        w->Open();
        dispatchPosted();
        d.failNext(failing); // the re-queue of the first returned buffer
        // Both buffers are filled before anything is dispatched. The first fails to be queued
        // again and the second succeeds, which gives two events but only one buffer left with the
        // driver.
        d.feed(ramp(32 * 2));
        dispatchPosted();
        EXPECT_EQ(events.count("data"), 2);
        EXPECT_EQ(d.queuedBuffers(), 1u);
        d.failNext(failing); // and of the second: none left
        d.feed(ramp(32));
        dispatchPosted();
        EXPECT_EQ(events.count("data"), 3);
        EXPECT_EQ(d.queuedBuffers(), 0u);
        d.feed(ramp(100));
        dispatchPosted();
        EXPECT_EQ(events.count("data"), 3) << "no more data until Close and Open";
        EXPECT_EQ(d.lostBytes(), 100u);

        w->Close();
        EXPECT_FALSE(d.isOpen()) << "both buffers were still counted and freed";
        // Opening again builds a full ring, so the earlier failures do not outlast the Close.
        w->Open();
        dispatchPosted();
        d.feed(ramp(32));
        dispatchPosted();
        EXPECT_EQ(events.count("data"), 4);
    }
}

TEST_F(SimulatedCapture, StopFailsThenTheNextCloseStopsAgain)
{
    openAndQueue();
    driver.failNext(Call::Stop);
    std::size_t before = driver.calls().size();
    waveIn->Close();
    EXPECT_EQ(callsSince(before), (std::vector<Call>{Call::Stop, Call::Reset, Call::Unprepare,
                                                     Call::Unprepare, Call::Close}));
    EXPECT_FALSE(driver.isOpen()) << "the reset took the buffers back, so close succeeded";
    before = driver.calls().size();
    waveIn->Close();
    // A failed stop leaves the component regarding itself as started, so the second Close tries
    // stop and reset once more. The buffers and the device are already gone, hence no unprepare
    // and no close.
    EXPECT_EQ(callsSince(before), (std::vector<Call>{Call::Stop, Call::Reset}));
}

TEST_F(SimulatedCapture, CloseFailsBuffersFreedAndTheNextCloseClosesAgain)
{
    openAndQueue();
    // The refused close comes after the buffers were taken back and freed, so the device stays
    // open with an empty queue and no close notification is posted.
    driver.failNext(Call::Close);
    waveIn->Close();
    EXPECT_TRUE(driver.isOpen());
    EXPECT_EQ(driver.queuedBuffers(), 0u);
    dispatchPosted();
    EXPECT_EQ(log.count("close"), 0);

    const std::size_t before = driver.calls().size();
    waveIn->Close();
    // The stop succeeded the first time and is not repeated. Only the reset and the close are
    // tried again.
    EXPECT_EQ(callsSince(before), (std::vector<Call>{Call::Reset, Call::Close}))
        << "no header is unprepared twice";
    EXPECT_FALSE(driver.isOpen());
    dispatchPosted();
    EXPECT_EQ(log.count("close"), 1);
}

TEST_F(SimulatedCapture, CloseRefusedBeforeTheOpenIsReportedQueuesNothingLater)
{
    waveIn->Open(); // the open notification is still on its way
    // With the close refused the device stays open, so the pending open notification still reaches
    // the component. It has to be ignored there, or buffers would be queued after Close.
    driver.failNext(Call::Close);
    waveIn->Close();
    dispatchPosted();
    EXPECT_EQ(driver.queuedBuffers(), 0u) << "no header queued after Close";
    EXPECT_EQ(log.events, std::vector<std::string>{}) << "no OnOpen after Close";
    waveIn->Close();
    EXPECT_FALSE(driver.isOpen());
}

TEST_F(SimulatedCapture, HandlerThatClosesTheComponentStopsTheRing)
{
    waveIn->setBufferSize(32);
    openAndQueue();
    // Close runs inside the event for the very buffer it frees. Once the handler returns, the
    // component must notice this and not touch or queue that buffer.
    waveIn->OnData = [this](QObject*, char*, std::int32_t) { waveIn->Close(); };
    driver.feed(ramp(32));
    dispatchPosted();
    EXPECT_FALSE(driver.isOpen());
    const auto kinds = driver.callKinds();
    EXPECT_EQ(kinds.back(), Call::Close) << "the freed buffer is not queued again";
}

TEST_F(SimulatedCapture, DestroyedWhileRecordingClosesFirstAndFiresNothingAfterwards)
{
    waveIn->setBufferSize(32);
    openAndQueue();
    driver.feed(ramp(32 + 5)); // a data notification is pending, and a partial buffer
    const std::size_t before = driver.calls().size();
    // Deleting a QObject also removes it from its parent, so the fixture's owner does not delete
    // it a second time.
    delete waveIn;
    EXPECT_EQ(callsSince(before), (std::vector<Call>{Call::Stop, Call::Reset, Call::Unprepare,
                                                     Call::Unprepare, Call::Close}));
    EXPECT_FALSE(driver.isOpen());
    dispatchPosted();
    EXPECT_EQ(log.events, std::vector<std::string>{"open"});
    EXPECT_FALSE(IsWindow(driver.callbackWindow())) << "the hidden window went with it";
}

TEST_F(SimulatedCapture, FailedAllocationRaisesFromTheHandlerAndOnOpenDoesNotFire)
{
    waveIn->setMaxBuffers(3);
    // An unusual size, so that only the ring's own buffers match failSize.
    waveIn->setBufferSize(12345);
    waveIn->Open();
    failSize = 12345;
    failCountdown = 2; // the second buffer
    // SendMessageA calls the handler directly, so the exception comes back to this line. Through
    // dispatchPosted it would have to cross Qt's event delivery, which does not support
    // exceptions.
    EXPECT_THROW(SendMessageA(driver.callbackWindow(), MM_WIM_OPEN, 0, 0), std::bad_alloc);
    EXPECT_EQ(log.count("open"), 0);
    EXPECT_EQ(driver.queuedBuffers(), 1u) << "the buffer counted so far stays in the ring";
    dispatchPosted(); // the driver's own open notification finds the ring started
    EXPECT_EQ(driver.queuedBuffers(), 1u);
    driver.feed(ramp(12345));
    dispatchPosted();
    EXPECT_EQ(log.count("data"), 1);

    const std::size_t before = driver.calls().size();
    waveIn->Close();
    // A single unprepare: the buffer whose allocation failed never joined the ring, and the third
    // was not attempted.
    EXPECT_EQ(callsSince(before),
              (std::vector<Call>{Call::Stop, Call::Reset, Call::Unprepare, Call::Close}));
}

} // namespace
