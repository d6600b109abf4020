#pragma once
// The measuring window's figures as it shows them, in the user's language and in the form
// of the user's locale (its decimal sign, no group separators), the same in every readout,
// spin box and description; a true minus sign. The CSV export keeps its own C-locale text.
// And the plot in words, for screen readers: what it shows and what it reads.

#include "analysis/meter/Readouts.h"
#include "analysis/meter/SpectrumAnalyser.h"
#include "display/meter/FrequencySpan.h"
#include "display/meter/Phrase.h"

#include <QString>

#include <optional>
#include <vector>

namespace quavera {

QString decimalText(double value, int decimals);
// An axis tick's label of the core ("-24", "1.5k") as the window shows numbers: the locale's
// decimal sign, a true minus.
QString tickLabelText(const std::string& label);
// "999.92 Hz" below 1 kHz, "1461.2 Hz" above.
QString frequencyText(double hz);
// "+500.00 Hz", "−1200.0 Hz": a difference of frequencies, its decimals as frequencyText's.
QString frequencyDifferenceText(double hz);
// "−5.9 dBFS"; "silence" at and below meter::kSilenceDb.
QString levelText(double db);
// "+3.2 dB", "−0.5 dB", "0.0 dB": a difference of levels.
QString differenceText(double db);
// "B5 +21 cents"
QString noteText(const meter::Note& note);

// A phrase of the core's status line in the user's language, its values put in.
QString translated(const meter::Phrase& phrase);

// Plain text as rich text that reads the same, line for line and never wrapped, with each
// web address in it a link to itself.
QString linkedText(const QString& plain);

// What the plot shows, for its description.
struct PlotFacts {
    struct Reading {
        QString name;
        double frequencyHz;
        double levelDb;
    };
    bool traced = false; // a spectrum is drawn
    double nyquistHz = 11025;
    bool logarithmic = true;
    double rangeDb = 96;
    std::optional<meter::FrequencySpan> span; // zoomed in: the part of the band shown
    double topDb = 0;                         // the level at the top
    meter::Averaging averaging;
    bool hold = false;
    bool reference = false;  // a reference is drawn beside the trace
    bool difference = false; // the trace is shown as its difference from the reference, rangeDb across
    std::optional<Reading> peak;      // the strongest peak; its name is not read
    std::vector<Reading> markers;     // each read by its name
};

// "Spectrum from 0 to 11025 Hz, logarithmic frequency axis, 96 dB range, last block.
// Strongest peak at 999.92 Hz, −5.9 dBFS." and a sentence for each marker; zoomed: "Spectrum
// from 900.00 Hz to 1100.0 Hz, ..., 96 dB range below −20.0 dBFS, ...".
QString describePlot(const PlotFacts& facts);

} // namespace quavera
