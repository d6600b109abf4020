#include "analysis/meter/SharedTransforms.h"

#include <cstring>

namespace quavera::meter {

namespace {

bool unbrokenOver(const HistoryRun& run, int size)
{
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

void SharedTransforms::keep(const FrameKey& key, std::span<const double> powers)
{
    key_ = key;
    powers_.resize(powers.size());
    std::memcpy(powers_.data(), powers.data(), powers.size() * sizeof(double));
    kept_ = true;
}

bool SharedTransforms::take(const FrameKey& key, std::span<double> powers)
{
    if (!kept_ || !sameFrame(key, key_) || powers.size() != powers_.size())
        return false;
    std::memcpy(powers.data(), powers_.data(), powers_.size() * sizeof(double));
    ++framesShared_;
    return true;
}

} // namespace quavera::meter
