#pragma once
// The markers a user sets on the measuring view's spectrum, up to four, each numbered and
// reading the frequency, level and note of the trace there, the others also their
// difference from the first; where the crosshair and a click land (on a peak within a few
// pixels of the mouse); and the steps keys move a marker by. In the view's own units:
// frequencies, and pixels through the view's FrequencyAxis, so that whatever span the axis
// shows, the pixels are its pixels.

#include <optional>
#include <span>
#include <vector>

#include "analysis/meter/Readouts.h"
#include "analysis/meter/WindowFunction.h"
#include "display/meter/MeterAxes.h"

namespace quavera::meter {

inline constexpr int kMostMarkers = 4;
// How near to the mouse, in pixels, a peak catches the crosshair and a marker is picked up.
inline constexpr double kSnapPixels = 6;

struct Marker {
    int number;  // 1 to kMostMarkers
    double frequencyHz;
};

class MarkerSet {
public:
    // In the order of their numbers.
    const std::vector<Marker>& markers() const { return markers_; }
    bool empty() const { return markers_.empty(); }
    const Marker* find(int number) const;
    // The marker keys and drags move: the one last placed or picked; 0 while none is set.
    int active() const { return active_; }

    // A new marker at hz, numbered with the lowest number free, and active; with every
    // marker set, the active one moves to hz instead. Its number.
    int place(double hz);
    void move(int number, double hz);
    // The active marker's going makes the lowest numbered one left active.
    void remove(int number);
    void clear();
    // Removes the markers above highHz (a new recording's band ends lower): a marker there
    // would read a level the trace does not have.
    void keepUpTo(double highHz);
    // Whether a marker of that number is set (and now active).
    bool activate(int number);
    // The marker whose line lies within reach pixels of x, the nearest; 0 for none.
    int markerNear(const FrequencyAxis& axis, double x, double reach) const;

private:
    std::vector<Marker> markers_;
    int active_ = 0;
};

// Where the crosshair or a click at x lands on a trace (powers, bins binHz apart, through
// window): on the peak (prominentPeaks) whose frequency between bins lies nearest to x
// within reach pixels, else on the frequency at x.
struct Landing {
    double frequencyHz;
    std::optional<Peak> peak;
};
Landing landingAt(std::span<const double> powers, double binHz, WindowFunction window, const FrequencyAxis& axis,
                  double x, double reach);

// hz moved by pixels along the axis, kept within it.
double steppedFrequency(const FrequencyAxis& axis, double hz, double pixels);
// The nearest peak of the trace on the axis above hz (direction > 0) or below it (< 0), more
// than half a bin away; none past the last.
std::optional<Peak> nextPeak(std::span<const double> powers, double binHz, WindowFunction window,
                             const FrequencyAxis& axis, double hz, int direction);

struct MarkerReading {
    int number;
    double frequencyHz;
    double levelDb;  // kSilenceDb where the trace holds nothing
    bool onPeak;     // read from a peak between bins
    std::optional<Note> note;
    // The difference from the first marker (the lowest numbered): this one's frequency and
    // level less the first's; no level difference where either reads silence.
    struct Difference {
        int from;
        double hz;
        std::optional<double> db;
    };
    std::optional<Difference> difference;  // none for the first
};

// The markers as the trace shows them now: with peaksAreTones, a marker within a bin of a
// peak reads that peak between bins (so it reads the level the tone has, not the level a
// bin beside it shows); another, and every one on a trace whose peaks are no tones (the
// difference of two spectra), reads the trace's level at its frequency as the crosshair does
// (levelAtFrequency).
std::vector<MarkerReading> readMarkers(const MarkerSet& markers, std::span<const double> powers, double binHz,
                                       WindowFunction window, const FrequencyAxis& axis, bool peaksAreTones);

} // namespace quavera::meter
