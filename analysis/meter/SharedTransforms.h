#pragma once
// One transform for the analysers of one recording: the spectrum view's and the spectrogram's
// each transform the last N samples at times of their own, and where both reach the same
// frame (the same last N samples, the same size, window and channels) the first leaves its
// powers here and the second takes them instead of transforming again. Each keeps its own
// history, freeze, average and hold; only the powers of a frame they share are handed over.
//
// Frames are placed by their position in the recording: the feed counts here every block of
// the recording the analysers are given (recorded()), whether each takes it or not, and each
// analyser knows from where its history is unbroken (a block that does not follow its last,
// after a freeze or while it was not fed, starts a new run). Two analysers hold the same
// last N samples at a position when both are unbroken over all of them, or both started from
// silence (a reset) at the same position.

#include "analysis/meter/WindowFunction.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quavera::meter {

// Where an analyser's history stands in the recording.
struct HistoryRun {
    std::uint64_t start = 0; // the first position of the unbroken run
    std::uint64_t end = 0;   // the position after its newest sample
    bool fromSilence = true; // silence before start: the run began at a reset
    bool floats = false;     // float samples, or 8-bit ones
};

// A transform of the last `size` samples of a run at its end.
struct FrameKey {
    HistoryRun run;
    int size = 0;
    WindowFunction window = WindowFunction::Hann;
    int channels = 1;
};

// Whether the two keys' frames are of the same samples under the same transform.
bool sameFrame(const FrameKey& a, const FrameKey& b);

class SharedTransforms {
public:
    // A block of this many frames arrived for the analysers.
    void recorded(std::size_t frames) { delivered_ += frames; }
    // Frames recorded so far: the position after the newest.
    std::uint64_t delivered() const { return delivered_; }

    // The analyser `who` asks for this frame's powers before it transforms: copied into
    // `powers` if they were left here (true), false otherwise.
    bool take(const FrameKey& key, std::span<double> powers, const void* who);
    // Leaves a frame's powers (every channel's, one after the other) that `who` transformed,
    // where another analyser has asked lately: with one view shown, nothing is copied. Where
    // the frames have not met for a while (the float recording's fragments end between the
    // spectrogram's hops), only every kTryEvery-th frame is left, until one is taken again.
    void keep(const FrameKey& key, std::span<const double> powers, const void* who);
    // Frames handed over instead of transformed again.
    std::uint64_t framesShared() const { return framesShared_; }

private:
    // An analyser's last question, as the count of frames kept then.
    struct Asker {
        const void* who = nullptr;
        std::uint64_t atKeep = 0;
    };
    static constexpr std::uint64_t kLatelyKept = 16;
    static constexpr std::uint64_t kTryEvery = 64;

    std::uint64_t delivered_ = 0;
    std::uint64_t framesShared_ = 0;
    std::uint64_t keeps_ = 0;
    std::uint64_t keptSinceTaken_ = 0;
    std::array<Asker, 2> askers_{};
    bool kept_ = false;
    FrameKey key_;
    std::vector<double> powers_;
};

} // namespace quavera::meter
