// A text from outside on one line of ours: control characters become spaces, the rest stays.
#include "base/text/OneLine.h"

#include <gtest/gtest.h>

namespace quavera {
namespace {

TEST(OneLine, ControlCharactersBecomeSpacesAndTheRestStays)
{
    struct Case {
        std::string_view text;
        std::string_view line;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"Built-in Audio Analog Stereo", "Built-in Audio Analog Stereo"},
        {"First line\nSecond line\r\n9999.000,0.00", "First line Second line  9999.000,0.00"},
        {"name\tdescription", "name description"},
        {"\x1b]0;title\x07 and \x1b[2J", " ]0;title  and  [2J"},
        {"nul\0here\x7f"sv, "nul here "},
        {"next line\xc2\x85 and \xc2\x9f", "next line  and  "},
        // Letters of two UTF-8 bytes around the second set stay: é, U+00A0, ð.
        {"caf\xc3\xa9\xc2\xa0\xc3\xb0", "caf\xc3\xa9\xc2\xa0\xc3\xb0"},
        // Not UTF-8: a lone lead byte at the end, a byte that leads nothing.
        {"end\xc2", "end\xc2"},
        {"\xff\xfe<b>Bold</b> &amp;", "\xff\xfe<b>Bold</b> &amp;"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OneLine(c.text), c.line) << c.text;
}

} // namespace
} // namespace quavera
