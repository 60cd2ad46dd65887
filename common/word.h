// Eight bytes of text as one 64-bit word with the first byte in the lowest
// bits, on a machine of either byte order.  The word tricks of the scanner
// and the formatter are written for that layout: a carry or a shift moves
// toward the later bytes of the text.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace smalltools {

static_assert(std::endian::native == std::endian::little ||
                  std::endian::native == std::endian::big,
              "the byte order is neither little- nor big-endian");

inline std::uint64_t load_le64(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

// The other way round: the first byte in the highest bits, so that two
// words compare as their texts do.
inline std::uint64_t load_be64(const char* p)
{
    return __builtin_bswap64(load_le64(p));
}

inline void store_le64(char* p, std::uint64_t word)
{
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    std::memcpy(p, &word, sizeof word);
}

inline void store_le32(char* p, std::uint32_t word)
{
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap32(word);
    std::memcpy(p, &word, sizeof word);
}

}  // namespace smalltools
