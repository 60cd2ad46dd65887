// Writing 32-bit integers in decimal, fast, with multiplications that
// stand for divisions: up to eight digits are worked out all at once in
// one 64-bit word and stored with one 8-byte store; nine or ten come two
// at a time from a fixed-point fraction, in a 128-bit product where the
// compiler has one (every 64-bit target) and in 64 bits elsewhere.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "word.h"

namespace smalltools {

// The eight decimal digits of n < 10^8, leading zeros included, as the
// values 0 to 9 in the bytes of a word, the first digit in the lowest
// byte.  n is split into two halves of four digits, each half into two
// pairs and each pair into two digits, every split done in all lanes of
// the word at once by a multiplication that stands for a division:
// x * 10486 >> 20 is x / 100 for x < 43699 (here x < 10^4), and
// x * 103 >> 10 is x / 10 for x < 179 (here x < 100).  No lane's product
// reaches the next lane, and what a shift brings in from a higher lane is
// masked off.
inline std::uint64_t digit_word(std::uint32_t n)
{
    const std::uint64_t halves = (n / 10000) | (std::uint64_t{n % 10000} << 32);
    const std::uint64_t hundreds =
        ((halves * 10486) >> 20) & ((std::uint64_t{0x7F} << 32) | 0x7F);
    const std::uint64_t pairs = ((halves - 100 * hundreds) << 16) + hundreds;
    std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000F;
    tens += (pairs - 10 * tens) << 8;
    return tens;
}

// "00" to "99", for numbers below 100, which need no arithmetic at all.
inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536"
    "37383940414243444546474849505152535455565758596061626364656667686970717273"
    "7475767778798081828384858687888990919293949596979899";

// The top one or two digits of a number of nine or ten, n / 10^8 (at most
// 42), each text with its length above it, the first digit lowest.
inline constexpr auto top_texts = [] {
    std::array<std::uint32_t, 43> texts{};
    for (unsigned top = 1; top < texts.size(); ++top)
        texts[top] = top < 10 ? ('0' + top) | 1u << 16
                              : ('0' + top / 10) | ('0' + top % 10) << 8 | 2u << 16;
    return texts;
}();

// How far from where it starts put_decimal may store, past the end of
// what it writes: its widest stores end after a sign, the top two digits
// and four pairs (nine or ten digits), or after a sign and one 8-byte
// store (up to eight), or a sign and the top text's 4-byte store.
inline constexpr std::size_t decimal_room = 1 + 2 + 4 * 2;
static_assert(decimal_room >= 1 + sizeof(std::uint64_t) &&
              decimal_room >= 1 + sizeof(std::uint32_t));

// Writes value in decimal at at and returns the end of what it wrote.  It
// may store up to decimal_room bytes from at, past that end.
inline char* put_decimal(char* at, std::int32_t value)
{
    // Random numbers come in random signs, so the sign costs no branch:
    // the magnitude is the two's complement negation, flip and add 1,
    // done or not by the sign bit, in arithmetic that g++ does not turn
    // back into a branch as it does a conditional negation.
    const auto bits = static_cast<std::uint32_t>(value);
    const std::uint32_t negative = bits >> 31;
    std::uint32_t n = (bits ^ (0u - negative)) + negative;
    *at = '-';
    at += negative;
    if (n >= 100000000) {
        // 9 or 10 digits, from n / 10^8 in fixed point: the integer part
        // is the top one or two digits, and each multiplication of the
        // fraction by 100 brings the next two into the integer part, with
        // no division and no chain of remainders.  The four pairs after
        // the top are all worked out before any is stored: so written,
        // g++ keeps the product in the registers the multiply uses,
        // instead of moving it out and back for every pair.
        std::uint64_t pairs[4];  // 0 to 99 each
#if defined(__SIZEOF_INT128__) && !defined(SMALLTOOLS_NO_INT128)
        // The fraction fills a 64-bit word, so one widening multiply
        // gives the next pair in its high half and the fraction that is
        // left in its low half, with no masking.  Bounds: the constant is
        // 2^64 / 10^8 rounded up, by less than 1, so for n < 2^32 the
        // fraction is too large by less than 2^32 / 2^64 < 2.4 * 10^-10,
        // which the four multiplications bring to below 0.024 of the last
        // digit's unit, and at each earlier pair below its gap to the
        // next: no digit changes (tests/format_exhaustive.cpp checks all
        // 2^32 values).
        __extension__ using wide = unsigned __int128;
        wide product = wide{n} * 184467440738;
        const auto top = static_cast<std::uint32_t>(product >> 64);
        for (std::uint64_t& pair : pairs) {
            product = wide{static_cast<std::uint64_t>(product)} * 100;
            pair = static_cast<std::uint64_t>(product >> 64);
        }
#else
        // With 57 bits of fraction where there is no 128-bit product.
        // Bounds: the constant is 2^57 / 10^8 rounded up, by less than
        // 0.25, so for n < 2^32 the fraction is too large by less than
        // 2^32 * 0.25 / 2^57 < 10^-8, which the four multiplications bring
        // to below 0.73 of the last digit's unit: no digit changes
        // (tests/format_exhaustive.cpp checks all 2^32 values in this
        // form too, built with SMALLTOOLS_NO_INT128).  n times the
        // constant is below
        // 2^63, the fraction times 100 below 2^64.
        constexpr std::uint64_t fraction = (std::uint64_t{1} << 57) - 1;
        std::uint64_t fixed = std::uint64_t{n} * 1441151881;
        const auto top = static_cast<std::uint32_t>(fixed >> 57);
        for (std::uint64_t& pair : pairs) {
            fixed = (fixed & fraction) * 100;
            pair = fixed >> 57;
        }
#endif
        const std::uint32_t top_text = top_texts[top];
        store_le32(at, top_text);  // its length byte and a zero are overwritten
        at += top_text >> 16;
        // Written out: as a loop, g++ -O2 keeps pairs in memory.
        std::memcpy(at, digit_pairs + 2 * pairs[0], 2);
        std::memcpy(at + 2, digit_pairs + 2 * pairs[1], 2);
        std::memcpy(at + 4, digit_pairs + 2 * pairs[2], 2);
        std::memcpy(at + 6, digit_pairs + 2 * pairs[3], 2);
        return at + 8;
    }
    if (n < 100) {
        std::memcpy(at, digit_pairs + 2 * n + (n < 10), 2);
        return at + 1 + (n >= 10);
    }
    // Up to 8 digits: the leading zeros are the word's low zero bytes.
    constexpr std::uint64_t zeros = 0x3030303030303030;  // '0' in every byte
    const std::uint64_t digits = digit_word(n);
    const unsigned leading = static_cast<unsigned>(std::countr_zero(digits)) / 8;
    store_le64(at, (digits >> (8 * leading)) + zeros);
    return at + 8 - leading;
}

// The text of each number from -99 to 99 with its space, the first byte
// lowest, and its length above it: the commonest numbers in input of
// short numbers, each written with one load and one store.
inline constexpr auto small_texts = [] {
    std::array<std::uint64_t, 199> texts{};
    for (int value = -99; value <= 99; ++value) {
        const unsigned n = static_cast<unsigned>(value < 0 ? -value : value);
        std::uint64_t text = 0;
        unsigned length = 0;
        auto put = [&](unsigned c) { text |= std::uint64_t{c} << (8 * length++); };
        if (value < 0)
            put('-');
        if (n >= 10)
            put('0' + n / 10);
        put('0' + n % 10);
        put(' ');
        texts[static_cast<std::size_t>(value + 99)] = text | std::uint64_t{length} << 32;
    }
    return texts;
}();

// How far from where it starts put_number may store: a number and its
// space, or the 4-byte store of a short number's text.
inline constexpr std::size_t number_room = decimal_room + 1;
static_assert(number_room >= sizeof(std::uint32_t));

// Writes value in decimal and one space at at, and returns the end of what
// it wrote, at most number_room bytes on.  It may store past that end, up
// to number_room bytes from at.
inline char* put_number(char* at, std::int32_t value)
{
    if (static_cast<std::uint32_t>(value) + 99 < 199) {
        const std::uint64_t text = small_texts[static_cast<std::uint32_t>(value) + 99];
        store_le32(at, static_cast<std::uint32_t>(text));
        return at + (text >> 32);
    }
    at = put_decimal(at, value);
    *at = ' ';
    return at + 1;
}

}  // namespace smalltools
