#pragma once
// Where the plot's legend stands in its grid: in a corner that leaves the marks drawn on the
// plot (harmonics, the strongest peak) in view.

#include "display/meter/WindowPlacement.h"

#include <span>

namespace quavera::meter {

enum class Corner { TopRight, TopLeft, BottomRight, BottomLeft };

// The legend's box, `inset` pixels in from the grid's edges at that corner.
Box legendBox(Box grid, Extent legend, Corner corner, int inset);

// The corner for a legend of that extent: the current one while nothing of keepClear lies
// under it (a legend does not wander as marks come and go), else the first clear one of top
// right, top left, bottom right, bottom left; where none is, the one that covers least.
Corner legendCorner(Box grid, Extent legend, int inset, std::span<const Box> keepClear, Corner current);

} // namespace quavera::meter
