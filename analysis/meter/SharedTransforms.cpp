/*
 * Keeps one frame's powers and two askers, so that either analyser can copy what the other
 * transformed. A caller asks with take() first and, on false, transforms and calls keep(); take()
 * also registers the caller, and keep() stores nothing unless another caller has registered
 * lately.
 */
#include "analysis/meter/SharedTransforms.h"

#include <algorithm>
#include <cstring>

namespace quavera::meter {

namespace {

bool unbrokenOver(const HistoryRun& run, int size)
{
    // Added to start, because end - size would wrap below zero on a short run: start 0, end 4096,
    // size 8192 gives false.
    return run.start + static_cast<std::uint64_t>(size) <= run.end;
}

} // namespace

bool sameFrame(const FrameKey& a, const FrameKey& b)
{
    if (a.run.end != b.run.end || a.size != b.size || a.window != b.window || a.channels != b.channels ||
        a.run.floats != b.run.floats)
        return false;
    // Silence before both runs' equal starts is the same silence; anything else before a
    // run's start is what that analyser alone kept.
    return (unbrokenOver(a.run, a.size) && unbrokenOver(b.run, b.size)) ||
           (a.run.start == b.run.start && a.run.fromSilence && b.run.fromSilence);
}

bool SharedTransforms::take(const FrameKey& key, std::span<double> powers, const void* who)
{
    Asker* slot = &askers_[0];
    // The caller's own slot wins; otherwise the one that asked longest ago is replaced.
    for (Asker& asker : askers_)
        if (asker.who == who || (slot->who != who && asker.atKeep < slot->atKeep)) slot = &asker;
    *slot = {who, keeps_};
    if (!kept_ || !sameFrame(key, key_) || powers.size() != powers_.size())
        return false;
    std::memcpy(powers.data(), powers_.data(), powers_.size() * sizeof(double));
    ++framesShared_;
    keptSinceTaken_ = 0;
    return true;
}

void SharedTransforms::keep(const FrameKey& key, std::span<const double> powers, const void* who)
{
    ++keeps_;
    const bool askedLately = std::any_of(askers_.begin(), askers_.end(), [&](const Asker& asker) {
        return asker.who && asker.who != who && keeps_ - asker.atKeep <= kLatelyKept;
    });
    // With 64 frames left untaken, counts 64 and 128 still store while 65 to 127 do not.
    const bool metLately = keptSinceTaken_ < kTryEvery || keptSinceTaken_ % kTryEvery == 0;
    kept_ = askedLately && metLately;
    if (askedLately) ++keptSinceTaken_;
    if (!kept_)
        return;
    key_ = key;
    powers_.resize(powers.size());
    std::memcpy(powers_.data(), powers.data(), powers.size() * sizeof(double));
}

} // namespace quavera::meter
