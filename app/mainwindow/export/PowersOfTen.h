#pragma once
// The powers of ten that scale a value into one decimal digit before its digits are taken:
// 10^k for k < 32, 10^(32 j) for j < 16 and 10^(512 j) for j < 10, enough for every
// finite 80-bit extended value. Each is the extended value nearest to the exact power
// (ties to even), worked out at compile time from the exact integer 10^n.

#include <array>
#include <limits>

namespace quavera {

static_assert(std::numeric_limits<long double>::radix == 2 &&
                  std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "the spectrum file's number text is defined in the 80-bit extended format: "
              "long double must be that format (x86 / x86-64 with GCC or Clang)");

// kTensUnits[k] = 10^k, kTensThirtyTwos[j] = 10^(32 j), kTensFiveTwelves[j] = 10^(512 j).
extern const std::array<long double, 32> kTensUnits;
extern const std::array<long double, 16> kTensThirtyTwos;
extern const std::array<long double, 10> kTensFiveTwelves;

} // namespace quavera
