#include "app/mainwindow/export/NumberText.h"

#include "app/mainwindow/export/PowersOfTen.h"

#include <cmath>
#include <cstdint>

namespace quavera {
namespace {

// floor(b * 19728 / 65536): 19728 / 65536 is log10(2) to 16 bits, so this estimates the
// decimal exponent from the binary one b.
int DecimalExponentEstimate(int b)
{
    const long product = static_cast<long>(b) * 19728;
    return static_cast<int>(product >= 0 ? product / 65536 : -((-product + 65535) / 65536));
}

// a * 10^k or a / 10^k for k > 0, as at most three rounded steps with the tabled powers.
long double ScaleByPowerOfTen(long double a, int k, bool divide)
{
    const auto step = [&](long double power) { a = divide ? a / power : a * power; };
    step(kTensUnits[static_cast<std::size_t>(k % 32)]);
    if ((k / 32) % 16 != 0)
        step(kTensThirtyTwos[static_cast<std::size_t>((k / 32) % 16)]);
    if (k / 512 != 0)
        step(kTensFiveTwelves[static_cast<std::size_t>(k / 512)]);
    return a;
}

std::string NonFiniteText(bool negative, const char* name)
{
    std::string text(kNumberTextLength, ' ');
    std::string word = std::string(negative ? "-" : "") + name;
    text.replace(kNumberTextLength - word.size(), word.size(), word);
    return text;
}

} // namespace

std::string NumberText(long double x)
{
    const bool negative = std::signbit(x);
    if (std::isnan(x))
        return NonFiniteText(negative, "NaN");
    if (std::isinf(x))
        return NonFiniteText(negative, "Inf");

    // Bring a into 1 <= a < 16; e counts the powers of ten taken out.
    long double a = std::fabs(x);
    int e = 0;
    while (a != 0) {
        const int d = DecimalExponentEstimate(std::ilogb(a));
        if (d == 0)
            break;
        e += d;
        a = d > 0 ? ScaleByPowerOfTen(a, d, true) : ScaleByPowerOfTen(a, -d, false);
    }

    // N = a * 10^17 to a whole number, ties to even; a < 16 keeps it below 2^63, and the
    // fraction of a product below 2^64 is exact.
    const long double product = a * kTensUnits[17];
    const long double whole = std::trunc(product);
    const long double fraction = product - whole;
    auto n = static_cast<std::uint64_t>(whole);
    if (fraction > 0.5L || (fraction == 0.5L && (n & 1u) != 0))
        ++n;

    // D: a lead digit ("1" when a reached 10), then N's remaining 18 digits.
    constexpr std::uint64_t kTenToThe18 = 1'000'000'000'000'000'000u;
    char digits[19];
    digits[0] = '0';
    if (n >= kTenToThe18) {
        digits[0] = '1';
        n -= kTenToThe18;
    }
    for (int i = 18; i >= 1; --i) {
        digits[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }

    // Round at the fifteenth significant digit, looking at the one digit after it only.
    const int first = digits[0] == '0' ? 1 : 0;
    const int fifteenth = first + 14;
    if (digits[fifteenth + 1] >= '5') {
        int i = fifteenth;
        while (digits[i] == '9')
            digits[i--] = '0';
        ++digits[i];
    }
    int lead = 1;
    if (digits[0] != '0') {
        lead = 0;
        ++e;
    }

    std::string text;
    text.reserve(kNumberTextLength);
    text += negative ? '-' : ' ';
    text += digits[lead];
    text += '.';
    text.append(digits + lead + 1, 14);
    text += 'E';
    text += e < 0 ? '-' : '+';
    const int magnitude = e < 0 ? -e : e;
    text += static_cast<char>('0' + magnitude / 1000 % 10);
    text += static_cast<char>('0' + magnitude / 100 % 10);
    text += static_cast<char>('0' + magnitude / 10 % 10);
    text += static_cast<char>('0' + magnitude % 10);
    return text;
}

} // namespace quavera
