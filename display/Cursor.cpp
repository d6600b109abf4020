#include "display/Cursor.h"

#include "display/Plots.h"

#include <limits>

namespace quavera {

namespace {

using Wide = __int128;

// num / den rounded to nearest, ties to even, exactly; den != 0.
Wide divideRoundingHalfEven(Wide num, Wide den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    Wide quotient = num / den;
    Wide rest = num % den;
    if (rest < 0) {   // make it the floor: num = quotient * den + rest, 0 <= rest < den
        rest += den;
        --quotient;
    }
    const Wide twice = 2 * rest;
    if (twice > den || (twice == den && quotient % 2 != 0)) ++quotient;
    return quotient;
}

} // namespace

std::int64_t readoutOf(std::int32_t n, std::int32_t cursorPos)
{
    return static_cast<std::int64_t>(
        divideRoundingHalfEven(Wide{n} * cursorPos, kPlotWidth));
}

std::optional<std::int32_t> cursorPosOf(std::int32_t v, std::int32_t n)
{
    if (n == 0) return std::nullopt;
    const Wide column = divideRoundingHalfEven(Wide{v} * kPlotWidth, n);
    if (column < std::numeric_limits<std::int32_t>::min() ||
        column > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(column);
}

} // namespace quavera
