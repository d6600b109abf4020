#pragma once
// The number text of the spectrum file: always 23 characters,
//   sign ("-" or a space), first significant digit, ".", 14 digits, "E", exponent sign,
//   four exponent digits,
// e.g. " 1.25000000000000E+0001" for 12.5. The digits come from the value widened exactly
// to the 80-bit extended format and scaled there, so the digits past a double's precision
// are those of that arithmetic; they are not the shortest round-trip digits.

#include <string>

namespace quavera {

inline constexpr std::size_t kNumberTextLength = 23;

// Any double (a spectrum slot) converts to long double exactly. Infinities and NaNs, which
// no spectrum holds, give their sign and "Inf" or "NaN" right-aligned in the 23 characters,
// so that a reader such as strtod still takes them.
std::string NumberText(long double x);

} // namespace quavera
