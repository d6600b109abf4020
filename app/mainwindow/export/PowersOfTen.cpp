/*
 * Works out the three tables of powers of ten at compile time. PowerTable keeps one exact big
 * integer, multiplies it up from entry to entry and rounds its value afresh for each, so no
 * rounding error passes from one entry to the next.
 */
#include "app/mainwindow/export/PowersOfTen.h"

#include <cstddef>
#include <cstdint>

namespace quavera {
namespace {

// An unsigned integer of up to 32 x 512 bits, least significant limb first; 10^4608, the
// largest power needed, has 15 308 bits.
struct BigUnsigned {
    static constexpr std::size_t kLimbs = 512;
    std::array<std::uint32_t, kLimbs> limb{};
    std::size_t used = 1;

    constexpr void MultiplyBy(std::uint32_t factor)
    {
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < used; ++i) {
            // The sum cannot overflow: (2^32 - 1)^2 + 2^32 - 1 is below 2^64, and the carry fits
            // in 32 bits again.
            const std::uint64_t product = std::uint64_t{limb[i]} * factor + carry;
            limb[i] = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0)
            limb[used++] = static_cast<std::uint32_t>(carry);
    }

    constexpr bool Bit(long index) const
    {
        return index >= 0 && ((limb[static_cast<std::size_t>(index / 32)] >> (index % 32)) & 1u);
    }

    constexpr long BitLength() const
    {
        std::uint32_t top = limb[used - 1];
        long length = static_cast<long>(used - 1) * 32;
        while (top != 0) {
            ++length;
            top >>= 1;
        }
        return length;
    }

    constexpr void MultiplyByPowerOfTen(int n)
    {
        // 10^9 is the largest power of ten that fits a 32-bit factor; a step of 32 takes three of
        // these and then five tens.
        for (; n >= 9; n -= 9)
            MultiplyBy(1'000'000'000u);
        for (; n > 0; --n)
            MultiplyBy(10u);
    }
};

// The exact integer rounded to the 64-bit significand, to nearest with ties to even.
constexpr long double NearestExtended(const BigUnsigned& value)
{
    const long length = value.BitLength();
    const long dropped = length > 64 ? length - 64 : 0;
    std::uint64_t significand = 0;
    for (long i = length - 1; i >= dropped; --i)
        significand = (significand << 1) | (value.Bit(i) ? 1u : 0u);
    long double scale = 1.0L;
    if (dropped > 0) {
        // The highest dropped bit alone makes a tie; a set bit below it puts the value past the
        // middle. 10^20 has 67 bits, so three are dropped.
        const bool half = value.Bit(dropped - 1);
        bool below = false;
        for (long i = 0; i < dropped - 1 && !below; ++i)
            below = value.Bit(i);
        if (half && (below || (significand & 1u) != 0)) {
            // 2^64 - 1 + 1 keeps the value: the conversion below is exact for any
            // 64-bit significand, and 2^64 is exact too.
            if (significand == std::numeric_limits<std::uint64_t>::max()) {
                significand = std::uint64_t{1} << 63;
                scale = 2.0L;
            } else {
                ++significand;
            }
        }
        // Doubling is exact, and the largest entry drops 15 244 bits, which stays inside the
        // format's exponent range.
        for (long i = 0; i < dropped; ++i)
            scale *= 2.0L;
    }
    return static_cast<long double>(significand) * scale;
}

// 10^(j step) for j = 0 .. Count - 1.
template <std::size_t Count>
constexpr std::array<long double, Count> PowerTable(int step)
{
    std::array<long double, Count> table{};
    BigUnsigned power;
    power.limb[0] = 1;
    for (std::size_t j = 0; j < Count; ++j) {
        table[j] = NearestExtended(power);
        // The power after the last entry must not be formed: 10^5120 would need 17 009 bits, more
        // than the 16 384 the limbs hold.
        if (j + 1 < Count)
            power.MultiplyByPowerOfTen(step);
    }
    return table;
}

} // namespace

constexpr std::array<long double, 32> kTensUnits =
    PowerTable<32>(1);
constexpr std::array<long double, 16> kTensThirtyTwos =
    PowerTable<16>(32);
constexpr std::array<long double, 10> kTensFiveTwelves =
    PowerTable<10>(512);

} // namespace quavera
