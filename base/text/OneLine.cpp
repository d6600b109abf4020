#include "base/text/OneLine.h"

namespace quavera {

std::string OneLine(std::string_view text)
{
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7f) {
            line += ' ';
        } else if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) {
            line += ' '; // a control character of the second set, in its two UTF-8 bytes
            ++i;
        } else {
            line += static_cast<char>(byte);
        }
    }
    return line;
}

} // namespace quavera
