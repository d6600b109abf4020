#pragma once
// A float capture for tests: start and stop are recorded, and the test plays the server's
// part step by step, on the calling thread: the stream starting in a format, frames (exact
// ones, or a tone on each channel), a problem.
#include "platform/backend/FloatCapture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quavera {

class SimulatedFloatCapture : public FloatCapture {
public:
    void start(const std::string& sourceName, FloatCaptureListener& listener) override
    {
        listener_ = &listener;
        startedWith = sourceName;
        ++starts;
    }
    void stop() override
    {
        listener_ = nullptr;
        startedWith.reset();
    }
    bool started() const override { return listener_ != nullptr; }
    std::uint64_t lostFrames() const override { return lost; }

    // --- The server's part; each does nothing while not started. ---
    void begin(const FloatFormat& format, const std::string& name = "line", const std::string& description = "Line In");
    void feed(const std::vector<float>& samples);
    // frames of a sine on each channel: hz and dBFS per channel (1.0 = 0 dBFS); a level at
    // or below -200 is silence. The phase goes on from one call to the next.
    void feedTones(const std::vector<double>& hz, const std::vector<double>& dbfs, int frames);
    void fail(const std::string& why);

    std::optional<std::string> startedWith; // the source asked for, while started
    int starts = 0;
    std::uint64_t lost = 0;

private:
    FloatCaptureListener* listener_ = nullptr;
    std::optional<FloatFormat> format_;
    long frame_ = 0;
};

} // namespace quavera
