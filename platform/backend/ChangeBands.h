#pragma once
// Where a canvas changed, gathered for a present: the bounds of the changed pieces within
// each band of columns (32, a plot's 256 columns in 8), neighbours joined where their bounds
// waste little. A thin trace then costs a few rectangles to copy and to hand over, not one
// for each of its pieces, nor the bounds of the whole.

#include "base/canvas/Canvas.h"

#include <QRect>

#include <initializer_list>
#include <vector>

namespace quavera {

class ChangeBands {
public:
    // The bands of `changes` (canvas coordinates) on a canvas `width` pixels wide; valid
    // until the next call.
    const std::vector<QRect>& Of(int width, std::initializer_list<const std::vector<CanvasArea>*> changes);

private:
    std::vector<QRect> bands_;
};

} // namespace quavera
