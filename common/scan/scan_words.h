// Byte and word arithmetic on digits that every form of the scanners
// uses: the C locale's white space, up to eight digits in a 64-bit word,
// the first in the lowest byte, and counts of bits.
#pragma once

#include <cstdint>

#include "word.h"

namespace smalltools {

// isspace() in the C locale, without the locale lookup.  What starts a
// number (a digit or a sign) lies above ' ', as does most of what is not
// white space, so one compare settles it.
inline bool is_c_space(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' && (byte == ' ' || (byte >= '\t' && byte <= '\r'));
}

constexpr std::uint64_t every_byte(std::uint8_t b)
{
    return 0x0101010101010101 * b;
}

// The value of eight digits, the first in the lowest byte, each already
// 0 to 9: neighbours into pairs with one multiply, then pairs into quads
// and quads into the whole with one more each (the method fast_float
// uses).  No lane ever exceeds its field, so nothing carries between them.
inline std::uint64_t eight_digit_value(std::uint64_t digits)
{
    constexpr std::uint64_t mask = 0x000000FF000000FF;
    constexpr std::uint64_t by_100_and_10e6 = 100 + (std::uint64_t{1000000} << 32);
    constexpr std::uint64_t by_1_and_10e4 = 1 + (std::uint64_t{10000} << 32);
    digits = digits * 10 + (digits >> 8);
    return ((digits & mask) * by_100_and_10e6 + ((digits >> 16) & mask) * by_1_and_10e4) >> 32;
}

// The first count (1 to 8) digits at p as a word of eight with leading
// zeros: the shift pushes out the bytes past them, and with them anything
// the subtraction borrowed from those bytes (digits never borrow).
inline std::uint64_t leading_digits(const char* p, unsigned count)
{
    return (load_le64(p) - every_byte('0')) << (8 * (8 - count));
}

// How many bits of x (below 2^16) are set, in a few instructions where
// std::popcount would be a call to libgcc's __popcountdi2 (x86-64
// without -mpopcnt).
inline unsigned ones_in_16(unsigned x)
{
    x -= (x >> 1) & 0x5555;
    x = (x & 0x3333) + ((x >> 2) & 0x3333);
    x = (x + (x >> 4)) & 0x0F0F;
    return (x + (x >> 8)) & 0x1F;
}

// How many bits of x are set, as ones_in_16 counts them.
inline unsigned ones_in_64(std::uint64_t x)
{
    x -= (x >> 1) & 0x5555555555555555;
    x = (x & 0x3333333333333333) + ((x >> 2) & 0x3333333333333333);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<unsigned>((x * 0x0101010101010101) >> 56);
}

}  // namespace smalltools
