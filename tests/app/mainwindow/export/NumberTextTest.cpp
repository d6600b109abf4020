#include "app/mainwindow/export/NumberText.h"
#include "app/mainwindow/export/PowersOfTen.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <vector>

using namespace quavera;

namespace {

// glibc's strtold rounds exact decimal text correctly: an independent route to the nearest
// extended value of 10^n.
long double NearestByStrtold(int n)
{
    std::string digits(static_cast<std::size_t>(n) + 1, '0');
    digits[0] = '1';
    return std::strtold(digits.c_str(), nullptr);
}

TEST(PowersOfTen, AreTheNearestExtendedValues)
{
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(kTensUnits[k], NearestByStrtold(k)) << "10^" << k;
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ(kTensThirtyTwos[j], NearestByStrtold(32 * j)) << "10^" << 32 * j;
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ(kTensFiveTwelves[j], NearestByStrtold(512 * j)) << "10^" << 512 * j;
}

struct TextCase {
    const char* name;
    long double value;
    const char* text;
};

TEST(NumberText, DigitsExponentAndRounding)
{
    const TextCase cases[] = {
        {"zero", 0.0, " 0.00000000000000E+0000"},
        {"one", 1.0, " 1.00000000000000E+0000"},
        {"12.5", 12.5, " 1.25000000000000E+0001"},
        {"0.375", 0.375, " 3.75000000000000E-0001"},
        {"1234.5", 1234.5, " 1.23450000000000E+0003"},
        // D begins with "1": digit 15 of D decides, and rounds ...4656|6 up.
        {"10 + 2^-31", 10.0 + std::ldexp(1.0, -31), " 1.00000000004657E+0001"},
        {"a scaled into [10, 16)", 15.0, " 1.50000000000000E+0001"},
        {"negative", -12.5, "-1.25000000000000E+0001"},
        {"negative zero keeps its sign", -0.0, "-0.00000000000000E+0000"},
        {"the double nearest 1/3", 1.0 / 3.0, " 3.33333333333333E-0001"},
        {"a 5 after the fifteenth digit rounds up", 1.000000000000005, " 1.00000000000001E+0000"},
        // Rounding carries into a new leading digit, and the exponent grows by one.
        {"carry to 10", 9.999999999999999, " 1.00000000000000E+0001"},
        {"carry to 1 from below", 0.9999999999999999, " 1.00000000000000E+0000"},
        {"carry to 100000", 99999.99999999999, " 1.00000000000000E+0005"},
        {"largest double", DBL_MAX, " 1.79769313486232E+0308"},
        {"smallest normal double", DBL_MIN, " 2.22507385850720E-0308"},
        {"smallest subnormal double", std::ldexp(1.0, -1074), " 4.94065645841247E-0324"},
        // Wider than any spectrum slot: the scaling by 10^(512 j).
        {"10^1000", 1e1000L, " 1.00000000000000E+1000"},
        {"largest extended", LDBL_MAX, " 1.18973149535723E+4932"},
        {"10^-4000", 1e-4000L, " 1.00000000000000E-4000"},
        {"infinity", HUGE_VALL, "                    Inf"},
        {"negative infinity", -HUGE_VALL, "                   -Inf"},
        {"not a number", std::nanl(""), "                    NaN"},
    };
    for (const auto& c : cases) {
        const std::string text = NumberText(c.value);
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(text.size(), kNumberTextLength) << c.name;
    }
}

// The 15 significant digits of the text hold the value to half a unit of the fifteenth
// digit; the extended scaling and strtod's own rounding add a few units of the double.
void ExpectReadsBack(double value)
{
    static const std::regex layout(R"([ -][0-9]\.[0-9]{14}E[+-][0-9]{4})");
    const std::string text = NumberText(value);
    ASSERT_TRUE(std::regex_match(text, layout)) << text;
    const double back = std::strtod(text.c_str(), nullptr);
    const int exponent = std::stoi(text.substr(18));
    const long double halfUnit = 0.5L * std::pow(10.0L, exponent - 14);
    const long double slack = 4.0L * DBL_EPSILON * std::fabs(value) + DBL_TRUE_MIN;
    EXPECT_LE(std::fabs(static_cast<long double>(back) - value), halfUnit + slack)
        << text << " for " << value;
    if (value != 0) {
        EXPECT_GE(std::fabs(value), 0.999999 * std::pow(10.0L, exponent)) << text;
    }
}

TEST(NumberText, ASpectrumReadsBackWithinFifteenDigits)
{
    // The magnitudes of an 8-bit tone's 512-point transform, bins 0 to 255: a large line,
    // its leakage and the quantisation floor span several decades.
    std::vector<double> samples(512);
    for (int n = 0; n < 512; ++n) {
        const double tone = 100.0 * std::sin(2 * M_PI * 1000.0 * n / 22050.0);
        samples[n] = std::round(128.0 + tone) - 128.0;
    }
    for (int bin = 0; bin < 256; ++bin) {
        double re = 0, im = 0;
        for (int n = 0; n < 512; ++n) {
            re += samples[n] * std::cos(2 * M_PI * bin * n / 512.0);
            im -= samples[n] * std::sin(2 * M_PI * bin * n / 512.0);
        }
        ExpectReadsBack(std::hypot(re, im));
    }

    // And doubles of every exponent, so that each scaling power is used.
    std::mt19937_64 random(20261220);
    std::uniform_int_distribution<int> exponent(-1074, 1023);
    std::uniform_real_distribution<double> fraction(1.0, 2.0);
    for (int i = 0; i < 20000; ++i)
        ExpectReadsBack(std::ldexp(fraction(random), exponent(random)));
}

} // namespace
