/*
 * Checks readWholeNumber against a table of texts, each paired with its value or with an empty
 * optional where the text must be refused, and then checks that a view is read no further than its
 * own length.
 */
#include "base/text/WholeNumber.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quavera {
namespace {

struct Case {
    const char* text;
    // An empty optional means the text is refused as a whole, which keeps "$g" apart from "0",
    // whose value really is 0.
    std::optional<std::int32_t> expected;
};

// Every form the cursor fields meet: signs, bounds, spaces, hexadecimal, rubbish.
const Case kCases[] = {
    {"0", 0},
    {"46", 46},
    {"+93", 93},
    {"-7", -7},
    {"007", 7},
    {"   128", 128},
    {"  -5", -5},
    {"2147483647", 2147483647},
    {"-2147483648", INT32_MIN},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999999999999", std::nullopt},
    {"$0", 0},
    {"$ff", 255},
    {"$FF", 255},
    {"$7FFFFFFF", 2147483647},
    {"$80000000", INT32_MIN},
    {"$FFFFFFFF", -1},
    {"  $1a", 26},
    {"$100000000", std::nullopt},
    {"$", std::nullopt},
    {"$g", std::nullopt},
    {"$-1", std::nullopt},
    {"-$1", std::nullopt},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"46 ", std::nullopt},
    {"4 6", std::nullopt},
    {"+-4", std::nullopt},
    {"\t46", std::nullopt},
    {"abc", std::nullopt},
    {"1.5", std::nullopt},
    {"1e3", std::nullopt},
    {"0x10", std::nullopt},
};

TEST(WholeNumber, ReadsEveryCaseOfTheTable)
{
    for (const Case& c : kCases) {
        // The quotes make an empty text or one with spaces visible in a failure message.
        EXPECT_EQ(readWholeNumber(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(WholeNumber, StopsAtTheEndOfTheView)
{
    // A view into a longer string: the digits past its end are not read.
    const std::string text = "12345";
    // Reading on to the string's terminating null would give 12345 here.
    EXPECT_EQ(readWholeNumber(std::string_view(text).substr(0, 2)), 12);
}

} // namespace
} // namespace quavera
