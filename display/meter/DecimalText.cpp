#include "display/meter/DecimalText.h"

#include <charconv>

namespace quavera::meter {

std::string fixedDecimal(double value, int decimals)
{
    char text[400];   // the longest double in fixed notation, with room for the decimals
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

std::string shortDecimal(double value, int decimals)
{
    std::string out = fixedDecimal(value, decimals);
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    if (out == "-0") out = "0";
    return out;
}

} // namespace quavera::meter
