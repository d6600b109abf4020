#pragma once
// The measurement cursor's arithmetic: column 0 stands for 0 and column 256 for the full-scale
// value n shown under the plot's right end. Both directions round the exact quotient to the
// nearest whole number, a tie going to the even neighbour.

#include <cstdint>
#include <optional>

namespace quavera {

// n * cursorPos / 256, the readout of the cursor at column cursorPos.
std::int64_t readoutOf(std::int32_t n, std::int32_t cursorPos);

// v * 256 / n, the column of a typed value v; nullopt when that lies outside the signed 32-bit
// range or n is 0 (the caller reports "Invalid floating point operation").
std::optional<std::int32_t> cursorPosOf(std::int32_t v, std::int32_t n);

} // namespace quavera
