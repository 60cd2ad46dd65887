// The scanners' primitives in plain C++ (see scan_primitives.h for what
// each gives): sixteen bytes as two 64-bit words, loaded in the same byte
// order on machines of either, so that a carry or a shift moves toward
// the later bytes of the text.
#pragma once

#include <bit>
#include <cstdint>

#include "input_block.h"
#include "scan_words.h"

namespace smalltools::portable {

// Sixteen bytes' classes take a dozen word operations here, 64 bytes'
// four times as many: scan_many keeps to sixteen-byte windows.
inline constexpr bool wide_windows = false;

// A word whose byte is zero where the byte of word is a digit.  Exact up
// to and including the first byte that is not a digit: adding 6 carries
// out of a byte only from 0xFA up, which is no digit, and a carry moves
// only toward later bytes.  Past that byte the answer is not needed.
inline std::uint64_t non_digits(std::uint64_t word)
{
    // A digit is a byte 0x30 to 0x3F that is still 0x30 to 0x3F plus 6.
    const std::uint64_t high = every_byte(0xF0), three = every_byte(0x30);
    return ((word & high) ^ three) | (((word + every_byte(6)) & high) ^ three);
}

inline unsigned digits_end(const char* p, unsigned& first_non_digit)
{
    // Byte 0 is exact, as no carry comes into it.  A digit's byte or a
    // sign's, 0x2B or 0x2D, carries nothing into the next under
    // non_digits' addition, so the bytes after those are exact as well.
    const std::uint64_t first = non_digits(load_le64(p));
    first_non_digit = (first & 0xFF) != 0;
    const std::uint64_t after = first & ~std::uint64_t{0xFF};
    if (after != 0)
        return static_cast<unsigned>(std::countr_zero(after)) / 8;
    return 8 + static_cast<unsigned>(std::countr_zero(non_digits(load_le64(p + 8)))) / 8;
}

// The high bit of each byte of word that lies in [low, high], for
// high < 0x80.  Every byte has its high bit set before the subtractions,
// so none borrows from the next: each byte is tested on its own.
inline std::uint64_t bytes_between(std::uint64_t word, std::uint8_t low, std::uint8_t high)
{
    const std::uint64_t top = every_byte(0x80), raised = word | top;
    const std::uint64_t at_least_low = raised - every_byte(low);
    const std::uint64_t above_high = raised - every_byte(static_cast<std::uint8_t>(high + 1));
    return at_least_low & ~above_high & ~word & top;
}

// The high bits of the eight bytes of word gathered into eight bits, the
// first byte lowest: the multiplier moves byte i's bit to bit 56 + i, and
// no two of its products land on the same bit, so nothing carries.
inline unsigned gather_high_bits(std::uint64_t high_bits)
{
    return static_cast<unsigned>((high_bits * 0x0002040810204081) >> 56);
}

inline void window_classes(const char* p, unsigned& digits, unsigned& spaces)
{
    digits = spaces = 0;
    for (unsigned half = 0; half < 2; ++half) {
        const std::uint64_t word = load_le64(p + 8 * half);
        const std::uint64_t space =
            bytes_between(word, ' ', ' ') | bytes_between(word, '\t', '\r');
        digits |= gather_high_bits(bytes_between(word, '0', '9')) << (8 * half);
        spaces |= gather_high_bits(space) << (8 * half);
    }
}

inline void wide_classes(const char* p, wide_masks& m)
{
    m = {};
    for (unsigned part = 0; part < 8; ++part) {
        const std::uint64_t word = load_le64(p + 8 * part);
        const std::uint64_t plus = bytes_between(word, '+', '+');
        const std::uint64_t sign = plus | bytes_between(word, '-', '-');
        const std::uint64_t separator =
            bytes_between(word, ' ', ' ') | bytes_between(word, '\t', '\r') | sign;
        const unsigned shift = 8 * part;
        m.digits |= std::uint64_t{gather_high_bits(bytes_between(word, '0', '9'))} << shift;
        m.separators |= std::uint64_t{gather_high_bits(separator)} << shift;
        m.signs |= std::uint64_t{gather_high_bits(sign)} << shift;
        m.small_digits |= std::uint64_t{gather_high_bits(bytes_between(word, '0', '1'))} << shift;
        m.plus_or_zero |= std::uint64_t{gather_high_bits(plus | bytes_between(word, '0', '0'))}
                          << shift;
    }
}

inline void window_pairs(const char* p, std::uint8_t* low, std::uint8_t* high)
{
    std::uint64_t is_digit[2], digit[2];
    for (unsigned half = 0; half < 2; ++half) {
        const std::uint64_t word = load_le64(p + 8 * half);
        is_digit[half] = (bytes_between(word, '0', '9') >> 7) * 0xFF;
        digit[half] = word & is_digit[half] & every_byte(0x0F);
    }
    // The word of the bytes that come shift bytes before each byte,
    // across the two words; the byte before p counts as 0.
    auto earlier = [](const std::uint64_t* words, unsigned half, unsigned shift) {
        const std::uint64_t within = words[half] << (8 * shift);
        return half == 0 ? within : within | words[0] >> (64 - 8 * shift);
    };
    // No byte passes 99, so nothing carries from one byte to the next.
    std::uint64_t pair[2];
    for (unsigned half = 0; half < 2; ++half)
        pair[half] = digit[half] + 10 * earlier(digit, half, 1);
    for (unsigned half = 0; half < 2; ++half) {
        store_le64(reinterpret_cast<char*>(low) + 8 * half, pair[half]);
        store_le64(reinterpret_cast<char*>(high) + 8 * half,
                   earlier(pair, half, 2) & earlier(is_digit, half, 1) &
                       earlier(is_digit, half, 2));
    }
}

inline std::uint64_t run_value(const char* stop, unsigned length)
{
    const char* const p = stop - length;
    if (length <= 8)
        return eight_digit_value(leading_digits(p, length));
    return eight_digit_value(leading_digits(p, length - 8)) * 100000000 +
           eight_digit_value(load_le64(p + length - 8) - every_byte('0'));
}

}  // namespace smalltools::portable
