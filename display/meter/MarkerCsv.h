#pragma once
// The peak list and the markers in the measuring window's CSV, as comment lines after the
// lines naming the settings, before the column header: a reader of the file skips "#" lines
// already (the settings are in them), so the bins' columns stay exactly as they were for
// every reader, and the lists travel in the same file. Each list is a line naming its
// columns, then a line for each entry, its values comma-separated:
//
//   # peak columns: rank,frequency_hz,level_dbfs,note,cents
//   # peak: 1,1000.031,-6.02,B5,21
//   # marker columns: marker,frequency_hz,level_dbfs,note,cents,delta_from,delta_hz,delta_db
//   # marker: 2,1500.000,-30.10,F#6,2,1,499.969,-24.08
//
// A point is the decimal mark whatever the locale; a value there is none of (no note, no
// difference for the first marker or from silence) is empty. Lines end in CR LF.

#include <span>
#include <string>
#include <string_view>

#include "analysis/meter/Readouts.h"
#include "display/meter/Markers.h"

namespace quavera::meter {

// Nothing for no peaks, no markers.
std::string peakCsvComments(std::span<const Peak> peaks);
std::string markerCsvComments(std::span<const MarkerReading> readings);

// csv with lines put after its first run of comment lines.
std::string withCommentLines(std::string_view csv, std::string_view lines);

} // namespace quavera::meter
