#pragma once
// What the capture tests share: a component on a simulated driver that counts its events.
#include "capture/EnhWave.h"
#include "tests/support/SimulatedWaveInDriver.h"

#include <QCoreApplication>
#include <QObject>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quavera::test {

inline void dispatchPosted() { QCoreApplication::sendPostedEvents(); }

// Records what a component fired, in order.
struct EventLog {
    std::vector<std::string> events;    // "open", "data", "close"
    std::vector<std::vector<std::uint8_t>> blocks;
    std::vector<QObject*> senders;

    void attach(TEnhWaveIn& w)
    {
        w.OnOpen = [this](QObject* sender) { note("open", sender); };
        w.OnClose = [this](QObject* sender) { note("close", sender); };
        w.OnData = [this](QObject* sender, char* data, std::int32_t size) {
            note("data", sender);
            blocks.emplace_back(reinterpret_cast<std::uint8_t*>(data),
                                reinterpret_cast<std::uint8_t*>(data) + size);
        };
    }
    void note(const char* what, QObject* sender)
    {
        events.emplace_back(what);
        senders.push_back(sender);
    }
    int count(const std::string& what) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e == what;
        return n;
    }
};

// Bytes 0, 1, 2, ... (mod 256) from `first` on, so that order and gaps show.
inline std::vector<std::uint8_t> ramp(std::size_t count, std::size_t first = 0)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

using Call = SimulatedWaveInDriver::Call;

class SimulatedCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        waveIn = new TEnhWaveIn(&owner, driver);
        log.attach(*waveIn);
    }
    // Opens and dispatches the open notification, so that the buffers are queued.
    void openAndQueue()
    {
        waveIn->Open();
        dispatchPosted();
    }
    std::vector<Call> callsSince(std::size_t from) const
    {
        auto kinds = driver.callKinds();
        return {kinds.begin() + static_cast<std::ptrdiff_t>(from), kinds.end()};
    }

    SimulatedWaveInDriver driver{10};
    QObject owner;
    TEnhWaveIn* waveIn = nullptr; // owned by `owner`
    EventLog log;
};

} // namespace quavera::test
