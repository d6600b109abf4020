/*
 * Checks two conversions that run in opposite directions on a scale where column 256 stands for
 * the full value n. readoutOf turns a column into n * column / 256, and cursorPosOf turns a value
 * into the column 256 * v / n. Both round to the nearest integer with ties going to the even one,
 * and cursorPosOf gives nullopt when no 32-bit column exists.
 */
#include "display/Cursor.h"

#include <gtest/gtest.h>

#include <limits>

namespace quavera {
namespace {

TEST(CursorReadout, RoundsTheExactQuotientHalfToEven)
{
    const struct { std::int32_t n, column; std::int64_t readout; } cases[] = {
        {93, 128, 46},      // 46.5
        {93, 2, 1},         // 0.73
        {93, 192, 70},      // 69.75
        {93, 256, 93},
        {93, 300, 109},     // typed past the right end
        {11025, 128, 5512}, // 5512.5
        {11025, 1, 43},
        {11025, 256, 11025},
        {93, 0, 0},
        {93, -128, -46},    // -46.5
        {128, 3, 2},        // 1.5
        {128, 5, 2},        // 2.5
        {93, std::numeric_limits<std::int32_t>::max(), 780140544},   // 780140543.64
    };
    for (const auto& c : cases) EXPECT_EQ(readoutOf(c.n, c.column), c.readout) << c.n << " at " << c.column;
}

TEST(CursorTyped, RoundsTheExactQuotientHalfToEven)
{
    const struct { std::int32_t v, n, column; } cases[] = {
        {46, 93, 127},      // 126.6
        {93, 93, 256},
        {0, 93, 0},
        {5512, 11025, 128}, // 127.99
        {-46, 93, -127},
        {1, 512, 0},        // 0.5
        {3, 512, 2},        // 1.5
        {-1, 512, 0},       // -0.5
        {-3, 512, -2},      // -1.5
    };
    for (const auto& c : cases) EXPECT_EQ(cursorPosOf(c.v, c.n), c.column) << c.v << " at n = " << c.n;
}

TEST(CursorTyped, ColumnsOutsideThe32BitRangeAreRefused)
{
    // At n = 93, v = 780140543 gives column 2147483645.2; one more gives exactly 2^31.
    EXPECT_EQ(cursorPosOf(780140543, 93), 2147483645);
    EXPECT_EQ(cursorPosOf(780140544, 93), std::nullopt);
    EXPECT_EQ(cursorPosOf(-780140543, 93), -2147483645);
    // -780140544 would land exactly on -2^31, which still fits in 32 bits, so the first negative
    // value refused is one further out.
    EXPECT_EQ(cursorPosOf(-780140545, 93), std::nullopt);
    EXPECT_EQ(cursorPosOf(std::numeric_limits<std::int32_t>::max(), 93), std::nullopt);
    // The same v fits here because the larger n brings the quotient down to 49864472.89, though
    // 256 * v itself needs more than 32 bits.
    EXPECT_EQ(cursorPosOf(std::numeric_limits<std::int32_t>::max(), 11025), 49864473);
    EXPECT_EQ(cursorPosOf(5, 0), std::nullopt);
}

} // namespace
} // namespace quavera
