#include "analysis/meter/PeakList.h"

#include "analysis/meter/PeakFit.h"

#include <algorithm>
#include <cmath>

namespace quavera::meter {

namespace {

// The middle of the powers around bin (itself among them), as a level.
double neighbourhoodDb(std::span<const double> powers, std::size_t bin, std::vector<double>& scratch)
{
    const std::size_t first = bin > kPeakNeighbourBins ? bin - kPeakNeighbourBins : 0;
    const std::size_t end = std::min(powers.size(), bin + kPeakNeighbourBins + 1);
    scratch.assign(powers.begin() + std::ptrdiff_t(first), powers.begin() + std::ptrdiff_t(end));
    const auto middle = scratch.begin() + std::ptrdiff_t(scratch.size() / 2);
    std::nth_element(scratch.begin(), middle, scratch.end());
    return levelDb(*middle);
}

} // namespace

std::vector<Peak> prominentPeaks(std::span<const double> powers, double binHz, WindowFunction window,
                                 std::size_t firstBin, std::size_t endBin)
{
    std::vector<Peak> peaks;
    if (powers.size() < 3 || !(binHz > 0))
        return peaks;
    const std::size_t first = std::max<std::size_t>(firstBin, 1);
    const std::size_t end = std::min(endBin, powers.size() - 1);
    // A tone's top spans the bins the fit reads (the flat-top window's five): noise may dent
    // it, but it stays one peak.
    const auto reach = static_cast<std::size_t>(fittedNeighbours(window));
    const auto largestAround = [&](std::size_t k) {
        for (std::size_t j = k > reach ? k - reach : 0; j < k; ++j)
            if (!(powers[k] > powers[j]))
                return false;
        for (std::size_t j = k + 1; j <= k + reach && j < powers.size(); ++j)
            if (powers[k] < powers[j])
                return false;
        return true;
    };
    std::vector<double> scratch;
    for (std::size_t k = first; k < end; ++k) {
        if (!largestAround(k))
            continue;
        if (levelDb(powers[k]) < neighbourhoodDb(powers, k, scratch) + kPeakProminenceDb)
            continue;
        // The strongest peak of this one bin, read through its neighbours.
        const double at = static_cast<double>(k) * binHz;
        if (const auto peak = strongestPeakBetween(powers, binHz, window, at - binHz / 4, at + binHz / 4))
            peaks.push_back(*peak);
    }
    return peaks;
}

std::vector<Peak> strongestPeaks(std::span<const double> powers, double binHz, WindowFunction window,
                                 std::size_t count)
{
    std::vector<Peak> peaks = prominentPeaks(powers, binHz, window, 0, powers.size());
    std::stable_sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) { return a.levelDb > b.levelDb; });
    if (peaks.size() > count)
        peaks.resize(count);
    return peaks;
}

} // namespace quavera::meter
