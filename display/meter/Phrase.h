#pragma once
// A text the measuring window's core makes, handed out as its English pattern with numbered
// places ("No audio for %1 s") and the values that go into them, so that a front end can
// translate the pattern before it puts the values in; english() puts them into the pattern
// as it is.
//
// QUAVERA_PHRASE(context, pattern) is the pattern; it marks the pattern for the
// translators' tools, which read it as Qt's QT_TRANSLATE_NOOP (cmake/Translations.cmake).

#include <string>
#include <vector>

#define QUAVERA_PHRASE(context, pattern) pattern

namespace quavera::meter {

struct Phrase {
    const char* pattern = "";
    std::vector<std::string> values; // %1, %2, ... in order

    bool empty() const { return pattern[0] == '\0'; }
    // The pattern with %1 to %9 replaced by the values; a place without a value stays.
    std::string english() const;
};

} // namespace quavera::meter
