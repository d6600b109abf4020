#pragma once
// The options of `quavera --measure` and what they ask: the tone, the band, the weighting,
// the text and the bounds a test bench sets on the figures.

#include "analysis/meter/Distortion.h"
#include "display/meter/DistortionText.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <optional>
#include <vector>

namespace quavera {

// Exit status of a measurement with a figure outside its --limit (or no tone at all).
inline constexpr int kStatusOutsideLimits = 3;

// How long --measure records without --seconds.
inline constexpr double kMeasureSeconds = 1.0;

struct MeasureRequest {
    enum class Format { Json, Csv };

    meter::DistortionSettings settings;  // --fundamental, --band, --weighting
    Format format = Format::Json;
    std::vector<meter::FigureBound> bounds;  // --limit, in the order given
};

// The options, in the order --help lists them.
struct MeasureOptions {
    QCommandLineOption measure;
    QCommandLineOption fundamental;
    QCommandLineOption band;
    QCommandLineOption weighting;
    QCommandLineOption format;
    QCommandLineOption limit;

    MeasureOptions();
    std::vector<const QCommandLineOption*> all() const;
};

// Why a start is refused: a text marked for translation in the "CommandLine" context, %1 in
// it standing for what was refused.
struct MeasureRefusal {
    const char* text;
    QString refused;
};

// What the parsed options ask of --measure (given or not: the others go with it only); the
// refusal, or none.
std::optional<MeasureRefusal> ReadMeasureOptions(const QCommandLineParser& parser, const MeasureOptions& options,
                                                 MeasureRequest& request);

} // namespace quavera
