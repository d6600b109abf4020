/*
 * Keeps the numbered markers on the spectrum and finds the peaks they land on, step to and read.
 * MarkerSet holds its markers sorted by number, with one of them active, and place, remove, clear
 * and keepUpTo maintain both. The free functions get their peaks through peaksBetween, which
 * searches only the bins near the wanted frequencies. Nearness to the pointer is measured in
 * pixels along the axis, nearness of a reading to its peak in Hz.
 */
#include "display/meter/Markers.h"

#include "analysis/meter/PeakList.h"

#include <algorithm>
#include <cmath>

namespace quavera::meter {

namespace {

// The peaks whose largest bin lies from lowHz to highHz, and a bin more either side: a
// peak's frequency between bins lies up to half a bin from its largest bin.
std::vector<Peak> peaksBetween(std::span<const double> powers, double binHz, WindowFunction window, double lowHz,
                               double highHz)
{
    // Written as negated comparisons so that NaN is refused too.
    if (powers.empty() || !(binHz > 0) || !(lowHz <= highHz))
        return {};
    const double last = static_cast<double>(powers.size());
    // For 1000 Hz at both ends and bins of 10 Hz, first is 99 and end is 102. Clamping comes
    // before the cast because a negative double cannot be converted to size_t.
    const auto first = static_cast<std::size_t>(std::clamp(std::floor(lowHz / binHz) - 1, 0.0, last));
    const auto end = static_cast<std::size_t>(std::clamp(std::ceil(highHz / binHz) + 2, 0.0, last));
    return prominentPeaks(powers, binHz, window, first, end);
}

} // namespace

const Marker* MarkerSet::find(int number) const
{
    const auto found = std::find_if(markers_.begin(), markers_.end(), [&](const Marker& m) { return m.number == number; });
    return found == markers_.end() ? nullptr : &*found;
}

// Returns the number of the marker now at hz. A full set moves its active marker there instead of
// adding one.
int MarkerSet::place(double hz)
{
    if (markers_.size() >= static_cast<std::size_t>(kMostMarkers)) {
        move(active_, hz);
        return active_;
    }
    // Takes the lowest free number, so with 1 and 3 in use the new marker is 2.
    int number = 1;
    while (find(number))
        ++number;
    markers_.push_back({number, hz});
    // The sort keeps the lowest number in front, which remove relies on when it picks a new active
    // marker.
    std::sort(markers_.begin(), markers_.end(), [](const Marker& a, const Marker& b) { return a.number < b.number; });
    active_ = number;
    return number;
}

void MarkerSet::move(int number, double hz)
{
    for (Marker& marker : markers_)
        if (marker.number == number)
            marker.frequencyHz = hz;
}

void MarkerSet::remove(int number)
{
    std::erase_if(markers_, [&](const Marker& m) { return m.number == number; });
    // Removing the active marker hands over to the lowest one left, or 0 for none.
    if (number == active_)
        active_ = markers_.empty() ? 0 : markers_.front().number;
}

void MarkerSet::clear()
{
    markers_.clear();
    active_ = 0;
}

void MarkerSet::keepUpTo(double highHz)
{
    while (!markers_.empty()) {
        // The search starts afresh after each removal, as erasing invalidates the iterators. Going
        // through remove also keeps active_ on a marker that exists.
        const auto beyond = std::find_if(markers_.begin(), markers_.end(), [&](const Marker& m) { return m.frequencyHz > highHz; });
        if (beyond == markers_.end())
            break;
        remove(beyond->number);
    }
}

bool MarkerSet::activate(int number)
{
    if (!find(number))
        return false;
    active_ = number;
    return true;
}

int MarkerSet::markerNear(const FrequencyAxis& axis, double x, double reach) const
{
    int nearest = 0;
    double best = reach;
    for (const Marker& marker : markers_) {
        const double distance = std::abs(axis.xOf(marker.frequencyHz) - x);
        // A marker exactly at reach still counts, and of two equally near the higher number wins.
        // With none in reach the result is 0, which place never gives out.
        if (distance <= best) {
            best = distance;
            nearest = marker.number;
        }
    }
    return nearest;
}

Landing landingAt(std::span<const double> powers, double binHz, WindowFunction window, const FrequencyAxis& axis,
                  double x, double reach)
{
    // The answer when no peak is in reach: the plain frequency under x, with no peak attached.
    Landing landing{axis.frequencyAt(x), std::nullopt};
    double best = reach;
    for (const Peak& peak : peaksBetween(powers, binHz, window, axis.frequencyAt(x - reach), axis.frequencyAt(x + reach))) {
        const double distance = std::abs(axis.xOf(peak.frequencyHz) - x);
        if (distance <= best) {
            best = distance;
            landing = {peak.frequencyHz, peak};
        }
    }
    return landing;
}

double steppedFrequency(const FrequencyAxis& axis, double hz, double pixels)
{
    // Stepping past an edge stops at that edge of the axis.
    const double x = std::clamp(axis.xOf(hz) + pixels, axis.left, axis.left + axis.width);
    return axis.frequencyAt(x);
}

std::optional<Peak> nextPeak(std::span<const double> powers, double binHz, WindowFunction window,
                             const FrequencyAxis& axis, double hz, int direction)
{
    std::optional<Peak> next;
    for (const Peak& peak : peaksBetween(powers, binHz, window, axis.lowHz, axis.highHz)) {
        // Needed because peaksBetween looks a bin beyond each end and can return a peak outside
        // the axis.
        if (peak.frequencyHz < axis.lowHz || peak.frequencyHz > axis.highHz)
            continue;
        const double ahead = direction > 0 ? peak.frequencyHz - hz : hz - peak.frequencyHz;
        // The half bin keeps a marker that already sits on a peak from finding the same peak
        // again: with 10 Hz bins and a marker at 1000 Hz, a peak at 1004 is passed over and one at
        // 1006 is taken.
        if (ahead > binHz / 2 && (!next || ahead < std::abs(next->frequencyHz - hz)))
            next = peak;
    }
    return next;
}

std::vector<MarkerReading> readMarkers(const MarkerSet& markers, std::span<const double> powers, double binHz,
                                       WindowFunction window, const FrequencyAxis& axis, bool peaksAreTones)
{
    std::vector<MarkerReading> readings;
    for (const Marker& marker : markers.markers()) {
        const double hz = marker.frequencyHz;
        MarkerReading reading{marker.number, hz, levelAtFrequency(powers, binHz, hz, axis), false, std::nullopt,
                              std::nullopt};
        // A peak within one bin replaces the marker's own frequency and level in the reading, the
        // nearest one winning; the marker itself is not moved. When peaksAreTones is false the
        // reading keeps the level at the marker's frequency.
        double nearest = binHz;
        for (const Peak& peak : peaksAreTones ? peaksBetween(powers, binHz, window, hz, hz) : std::vector<Peak>{}) {
            if (std::abs(peak.frequencyHz - hz) <= nearest) {
                nearest = std::abs(peak.frequencyHz - hz);
                reading.frequencyHz = peak.frequencyHz;
                reading.levelDb = peak.levelDb;
                reading.onPeak = true;
            }
        }
        // Taken after the peak search, so the note belongs to the frequency reported.
        reading.note = noteOf(reading.frequencyHz);
        if (!readings.empty()) {
            // This refers into readings, so it must be done with before the push_back below, which
            // may move the elements.
            const MarkerReading& first = readings.front();
            // A level difference needs both markers above silence; the frequency difference is
            // given regardless.
            const bool heard = reading.levelDb > kSilenceDb && first.levelDb > kSilenceDb;
            reading.difference = MarkerReading::Difference{
                first.number, reading.frequencyHz - first.frequencyHz,
                heard ? std::optional(reading.levelDb - first.levelDb) : std::nullopt};
        }
        readings.push_back(reading);
    }
    return readings;
}

} // namespace quavera::meter
