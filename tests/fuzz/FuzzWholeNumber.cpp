// The whole-number reader against a reference written here from the rules alone: leading
// spaces; then an optional sign and decimal digits within the signed 32-bit range, or "$"
// and one to eight hexadecimal digits of either case taken as a 32-bit pattern in two's
// complement; nothing after. The reference works on the text as a whole (an exact decimal
// value held as a digit string, compared with the bounds as strings), not digit by digit.
#include "base/text/WholeNumber.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c)
{
    return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// a <= b for two runs of decimal digits without leading zeros.
bool notGreater(const std::string& a, const std::string& b)
{
    return a.size() != b.size() ? a.size() < b.size() : a <= b;
}

std::optional<std::int32_t> reference(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt; // empty, or spaces only
    std::string_view body = text.substr(start);

    if (body.front() == '$') {
        const std::string_view digits = body.substr(1);
        if (digits.empty() || digits.size() > 8)
            return std::nullopt;
        for (char c : digits)
            if (!isHexDigit(c))
                return std::nullopt;
        const unsigned long pattern = std::strtoul(std::string(digits).c_str(), nullptr, 16);
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(pattern));
    }

    bool negative = false;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body.empty())
        return std::nullopt;
    for (char c : body)
        if (!isDecimalDigit(c))
            return std::nullopt;
    const std::string_view stripped = body.substr(std::min(body.find_first_not_of('0'), body.size()));
    const std::string magnitude = stripped.empty() ? std::string(1, '0') : std::string(stripped);
    if (!notGreater(magnitude, negative ? "2147483648" : "2147483647"))
        return std::nullopt;
    const long long value = std::stoll(magnitude);
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> expected = reference(text);
    const std::optional<std::int32_t> actual = quavera::readWholeNumber(text);
    if (expected != actual)
        std::abort();
    return 0;
}
