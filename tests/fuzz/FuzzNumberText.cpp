// The spectrum file's number text, for any double, against a reference written here from
// the rules alone. The reference does not use long double or the production's table of
// powers: it carries the 80-bit extended format itself (a 64-bit significand m and a binary
// exponent, value m * 2^exp), rounds every multiplication and division to 64 significant
// bits, to nearest with ties to even, from the exact 128-bit result, and makes each power
// of ten it needs from the exact integer 10^k (or from 10^-k's exact binary expansion) by
// the same rounding. Then it forms the digits as the rules state. Infinities and NaNs,
// which a spectrum never holds, are checked only for their length.
#include "app/mainwindow/export/NumberText.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using u128 = unsigned __int128;

struct Extended {
    std::uint64_t m = 0; // 0 for zero, else the top bit is set
    int exp = 0;         // value m * 2^exp
};

// Rounds keep + (rest / 2^restBits) to an integer, ties to even; keep may then reach 2^64,
// which the caller renormalises.
u128 roundNearestEven(u128 keep, u128 rest, int restBits)
{
    if (restBits == 0)
        return keep;
    const u128 half = u128{1} << (restBits - 1);
    if (rest > half || (rest == half && (keep & 1)))
        ++keep;
    return keep;
}

Extended normalised(u128 keep, int exp)
{
    if (keep >> 64) { // a carry out of the top: 2^64 exactly
        keep >>= 1;
        ++exp;
    }
    return {static_cast<std::uint64_t>(keep), exp};
}

Extended multiply(Extended a, Extended b)
{
    if (a.m == 0 || b.m == 0)
        return {};
    const u128 p = u128{a.m} * b.m; // 2^126 <= p < 2^128
    const int shift = (p >> 127) ? 64 : 63;
    const u128 keep = p >> shift;
    const u128 rest = p & ((u128{1} << shift) - 1);
    return normalised(roundNearestEven(keep, rest, shift), a.exp + b.exp + shift);
}

Extended divide(Extended a, Extended b)
{
    if (a.m == 0)
        return {};
    const u128 num = u128{a.m} << 64;
    u128 q = num / b.m; // 2^63 <= q < 2^65
    u128 r = num % b.m;
    int exp = a.exp - b.exp - 64;
    if (q >> 64) { // 65 bits: one bit and the remainder decide
        const bool roundBit = q & 1;
        q >>= 1;
        ++exp;
        if (roundBit && (r != 0 || (q & 1)))
            ++q;
    } else {
        const u128 twice = r * 2;
        if (twice > b.m || (twice == b.m && (q & 1)))
            ++q;
    }
    return normalised(q, exp);
}

// Arbitrary-size unsigned integers, little-endian 32-bit limbs.
using Big = std::vector<std::uint32_t>;

void multiplySmall(Big& x, std::uint32_t factor)
{
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : x) {
        const std::uint64_t t = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    if (carry)
        x.push_back(static_cast<std::uint32_t>(carry));
}

int bitLength(const Big& x)
{
    for (int i = static_cast<int>(x.size()) - 1; i >= 0; --i)
        if (x[static_cast<std::size_t>(i)])
            return i * 32 + 32 - __builtin_clz(x[static_cast<std::size_t>(i)]);
    return 0;
}

bool bit(const Big& x, int i)
{
    const auto limb = static_cast<std::size_t>(i / 32);
    return limb < x.size() && ((x[limb] >> (i % 32)) & 1);
}

// The extended value nearest to the integer x.
Extended nearest(const Big& x)
{
    const int length = bitLength(x);
    const int drop = std::max(0, length - 64);
    u128 keep = 0;
    for (int i = length - 1; i >= drop; --i)
        keep = (keep << 1) | (bit(x, i) ? 1 : 0);
    bool roundBit = drop > 0 && bit(x, drop - 1);
    bool sticky = false;
    for (int i = 0; i < drop - 1 && !sticky; ++i)
        sticky = bit(x, i);
    if (roundBit && (sticky || (keep & 1)))
        ++keep;
    // Left-align to 64 bits when x is short.
    int exp = drop;
    while (!(keep >> 63) && !(keep >> 64)) {
        keep <<= 1;
        --exp;
    }
    return normalised(keep, exp);
}

Extended powerOfTen(int k) // 10^k nearest, k >= 0
{
    Big x{1};
    for (int i = 0; i < k; ++i)
        multiplySmall(x, 10);
    return nearest(x);
}

// a * 10^k or a / 10^k, k > 0, in the three rounded steps of the rules.
Extended scale(Extended a, int k, bool down)
{
    const auto step = [&](int power) {
        const Extended p = powerOfTen(power);
        a = down ? divide(a, p) : multiply(a, p);
    };
    step(k % 32);
    if ((k / 32) % 16 != 0)
        step(32 * ((k / 32) % 16));
    if (k / 512 != 0)
        step(512 * (k / 512));
    return a;
}

int floorDiv(long n, long d) { return static_cast<int>(n >= 0 ? n / d : -((-n + d - 1) / d)); }

std::string reference(double x)
{
    const bool negative = std::signbit(x);
    Extended a;
    if (x != 0) {
        int e2 = 0;
        const double f = std::frexp(std::fabs(x), &e2); // exact: f in [0.5, 1)
        a = {static_cast<std::uint64_t>(std::ldexp(f, 64)), e2 - 64};
    }
    int e = 0;
    while (a.m != 0) {
        const int b = a.exp + 63; // 2^b <= a < 2^(b+1)
        const int d = floorDiv(static_cast<long>(b) * 19728, 65536);
        if (d == 0)
            break;
        e += d;
        a = d > 0 ? scale(a, d, true) : scale(a, -d, false);
    }

    // N = a * 10^17 (rounded to extended), then to a whole number, ties to even.
    const Extended product = multiply(a, powerOfTen(17));
    std::uint64_t n = 0;
    if (product.m != 0) {
        if (product.exp >= 0) {
            n = product.m << product.exp; // cannot happen below 16 * 10^17, kept for safety
        } else {
            const int shift = -product.exp;
            const u128 keep = shift >= 64 ? 0 : product.m >> shift;
            const u128 rest = shift >= 64 ? product.m : product.m & ((std::uint64_t{1} << shift) - 1);
            n = static_cast<std::uint64_t>(roundNearestEven(keep, rest, std::min(shift, 64)));
        }
    }
    std::string digits(19, '0');
    const std::uint64_t tenTo18 = 1000000000000000000ull;
    if (n >= tenTo18) {
        digits[0] = '1';
        n -= tenTo18;
    }
    for (int i = 18; i >= 1; --i, n /= 10)
        digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + n % 10);

    const int fifteenth = digits[0] == '0' ? 15 : 14;
    if (digits[static_cast<std::size_t>(fifteenth + 1)] >= '5') {
        for (int i = fifteenth;; --i) {
            char& c = digits[static_cast<std::size_t>(i)];
            if (c == '9') {
                c = '0';
            } else {
                ++c;
                break;
            }
        }
    }
    std::string significant;
    if (digits[0] == '0') {
        significant = digits.substr(1, 15);
    } else {
        significant = digits.substr(0, 15);
        ++e;
    }
    std::string exponent = std::to_string(e < 0 ? -e : e);
    exponent.insert(0, 4 - exponent.size(), '0');
    return std::string(negative ? "-" : " ") + significant[0] + "." + significant.substr(1) +
           "E" + (e < 0 ? "-" : "+") + exponent;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size != sizeof(double))
        return -1; // only eight bytes make a value
    double x;
    std::memcpy(&x, data, sizeof x);
    const std::string actual = quavera::NumberText(x);
    if (actual.size() != quavera::kNumberTextLength)
        std::abort();
    if (std::isfinite(x) && actual != reference(x))
        std::abort();
    return 0;
}
