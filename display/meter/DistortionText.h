#pragma once
// The distortion figures as text: the limits a test bench sets on them ("thdn-db=-80"), and
// one JSON object or one CSV line of a measurement. A point is the decimal mark whatever the
// locale; a figure there is none of (no tone found) is null in JSON and empty in CSV.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/meter/Distortion.h"

namespace quavera::meter {

// A bound on one figure. The distortion figures (thd-percent, thd-db, thdn-percent, thdn-db)
// take a maximum, the others (sinad-db, snr-db, sfdr-db, enob-bits) a minimum.
struct FigureBound {
    std::string name;
    double value;
};

// The names a bound may take, in the order the texts list them.
std::span<const std::string_view> boundNames();

// "NAME=VALUE"; none, with why in one line, for an unknown name or a value that is no number.
std::optional<FigureBound> readFigureBound(std::string_view text, std::string& why);

// The names of the bounds the figures break, in the order given; a figure there is none of
// breaks every bound on it.
std::vector<std::string> brokenBounds(const DistortionFigures& figures, std::span<const FigureBound> bounds);

// The marks of FigureLimit bits: "input-floor", "clipping", "band-past-nyquist", "few-periods",
// "lost-audio".
std::vector<std::string_view> limitNames(unsigned limits);

// What a measurement was made of, for its text.
struct MeasuredInput {
    std::string source;     // the source's name
    double rateHz = 0;
    int channels = 1;
    std::string format;     // "8-bit", "32-bit float"
    int channel = 0;        // the one measured, from 0
    double seconds = 0;     // of sound
    int transformSize = 0;
    int transforms = 0;     // in the mean
};

// One JSON object on one line, ending in a newline.
std::string distortionJson(const DistortionFigures& figures, const MeasuredInput& input,
                           std::span<const std::string> broken);

// One CSV line ending in a newline, its columns as distortionCsvColumns() names them.
std::string distortionCsvLine(const DistortionFigures& figures, std::span<const std::string> broken);
std::string_view distortionCsvColumns();

// The same as two comment lines for the measuring window's CSV, ending in CR LF:
// "# distortion columns: ..." and "# distortion: <the line>" with its method.
std::string distortionCsvComments(const DistortionFigures& figures);

// The measuring window's readouts: "1000.00 Hz", "-1.00 dBFS", "0.1049 %  -59.59 dB", ...
// each followed by its marks in words ("8-bit input" or "instrument floor" for the input's
// floor, "clipping", "band cut at 24000 Hz", "few periods"), "-" for each while no tone is
// found; a table row per harmonic, its levels after "< " for one under the noise (a ceiling).
struct DistortionReadouts {
    std::string fundamentalHz;
    std::string fundamentalLevel;
    std::string thd;
    std::string thdn;
    std::string sinad;
    std::string snr;
    std::string sfdr;
    std::string enob;
    std::string method;  // "20-20000 Hz, A-weighted, Blackman-Harris 7-term"
    struct Row {
        std::string order;
        std::string frequency;
        std::string dbfs;
        std::string dbc;
    };
    std::vector<Row> harmonics;
};
DistortionReadouts distortionReadouts(const DistortionFigures& figures);

} // namespace quavera::meter
