#pragma once
// A text from outside the program (a source's description, its name) written where a line
// of our own holds it: a file's header line, a field of a listing, a line on stderr. Every
// control character (U+0000 to U+001F, U+007F and, in UTF-8, U+0080 to U+009F) becomes a
// space, so that the text can neither end the line, nor start a field, nor move a
// terminal's cursor. Everything else, bytes that are not UTF-8 included, stays as it was.

#include <string>
#include <string_view>

namespace quavera {

std::string OneLine(std::string_view text);

} // namespace quavera
