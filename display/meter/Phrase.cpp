/*
 * Fills a phrase's numbered places in one pass over the pattern, so a "%1" inside a value is
 * copied as it stands, not replaced again.
 */
#include "display/meter/Phrase.h"

namespace quavera::meter {

std::string Phrase::english() const
{
    std::string text;
    for (const char* at = pattern; *at != '\0'; ++at) {
        const std::size_t place = at[0] == '%' && at[1] >= '1' && at[1] <= '9' ? std::size_t(at[1] - '1') : values.size();
        if (place < values.size()) {
            text += values[place];
            ++at;
        } else {
            text += *at;
        }
    }
    return text;
}

} // namespace quavera::meter
