/*
 * Places the legend in a corner of the grid. legendCorner tries out the box legendBox gives for
 * each corner and measures how much of the marks it would cover.
 */
#include "display/meter/LegendPlace.h"

namespace quavera::meter {

Box legendBox(Box grid, Extent legend, Corner corner, int inset)
{
    const bool right = corner == Corner::TopRight || corner == Corner::BottomRight;
    const bool top = corner == Corner::TopRight || corner == Corner::TopLeft;
    return {right ? grid.right() - inset - legend.width : grid.x + inset,
            top ? grid.y + inset : grid.bottom() - inset - legend.height, legend.width, legend.height};
}

Corner legendCorner(Box grid, Extent legend, int inset, std::span<const Box> keepClear, Corner current)
{
    const auto covered = [&](Corner corner) {
        long long area = 0;
        // Areas are summed per mark, so a spot where two marks overlap counts twice.
        for (const Box& box : keepClear)
            area += overlapArea(legendBox(grid, legend, corner, inset), box);
        return area;
    };
    if (covered(current) == 0)
        return current;
    Corner best = current;
    for (const Corner corner : {Corner::TopRight, Corner::TopLeft, Corner::BottomRight, Corner::BottomLeft}) {
        if (covered(corner) == 0)
            return corner;
        // Strictly less, so on a tie the current corner stays, then the earlier one in the list.
        if (covered(corner) < covered(best))
            best = corner;
    }
    return best;
}

} // namespace quavera::meter
