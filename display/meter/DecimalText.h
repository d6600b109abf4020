#pragma once
// Numbers as the measuring view writes them: a point for the decimal mark whatever the
// locale (the application sets the user's), shortest forms for labels.

#include <string>

namespace quavera::meter {

// value with exactly `decimals` decimals: "5.383", "-200.00".
std::string fixedDecimal(double value, int decimals);
// The same with trailing zeros and a bare point dropped, never "-0": "1.5", "22.05", "0".
std::string shortDecimal(double value, int decimals);

} // namespace quavera::meter
