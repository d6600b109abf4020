#pragma once
// Reading a whole number the way the window's text fields hold one: any number of leading
// spaces, then an optional sign and decimal digits within the signed 32-bit range, or "$"
// and one to eight hexadecimal digits (either case) taken as a 32-bit two's complement
// pattern. Nothing may follow, not even a space.

#include <cstdint>
#include <optional>
#include <string_view>

namespace quavera {

std::optional<std::int32_t> readWholeNumber(std::string_view text);

} // namespace quavera
