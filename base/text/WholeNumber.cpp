/*
 * Turns text into a signed 32-bit number, or into no value when it is malformed or out of range:
 * leading spaces are dropped, then a dollar sign selects the hexadecimal reader and anything else
 * the decimal one.
 */
#include "base/text/WholeNumber.h"

namespace quavera {

namespace {

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::int32_t> readHex(std::string_view digits)
{
    // Eight digits fill the 32 bits exactly; a ninth, even after leading zeros, is refused.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    std::uint32_t pattern = 0;
    for (char c : digits) {
        const int value = hexDigitValue(c);
        if (value < 0)
            return std::nullopt;
        pattern = (pattern << 4) | static_cast<std::uint32_t>(value);
    }
    // The pattern is read as two's complement, so FFFFFFFF gives -1.
    return static_cast<std::int32_t>(pattern);
}

std::optional<std::int32_t> readDecimal(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    // The magnitude is kept in 64 bits and checked digit by digit, so long digit runs
    // cannot wrap around.
    const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // With a minus 2147483648 passes; without one it fails at its last digit.
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

} // namespace

std::optional<std::int32_t> readWholeNumber(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    // A sign before the dollar sign goes to readDecimal, which refuses it.
    if (!text.empty() && text.front() == '$')
        return readHex(text.substr(1));
    return readDecimal(text);
}

} // namespace quavera
