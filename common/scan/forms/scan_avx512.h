// The scanners' primitives with AVX-512BW (see scan_primitives.h for what
// each gives): the 64 bytes of wide_classes in one register, each class
// straight into a mask, and the bit counts in one instruction.  The
// sixteen-byte primitives are sse2's.  Only form_avx512.cpp includes
// this, inside the region it compiles for these instructions, after
// <immintrin.h>.
#pragma once

#include <bit>
#include <cstdint>

#include "scan_primitives.h"

namespace smalltools::avx512 {

using sse2::digits_end;
using sse2::run_value;
using sse2::window_classes;
using sse2::window_pairs;

inline constexpr bool wide_windows = true;

inline unsigned ones_in_16(unsigned x)
{
    return static_cast<unsigned>(std::popcount(x));
}

inline unsigned ones_in_64(std::uint64_t x)
{
    return static_cast<unsigned>(std::popcount(x));
}

// A bit for each byte from low to low + span, the first lowest.
inline std::uint64_t bytes_within(__m512i bytes, char low, char span)
{
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8(low)),
                                  _mm512_set1_epi8(span));
}

inline std::uint64_t bytes_equal(__m512i bytes, char c)
{
    return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(c));
}

inline void wide_classes(const char* p, wide_masks& m)
{
    const __m512i bytes = _mm512_loadu_si512(p);
    const std::uint64_t plus = bytes_equal(bytes, '+');
    const std::uint64_t signs = plus | bytes_equal(bytes, '-');
    const std::uint64_t spaces = bytes_equal(bytes, ' ') | bytes_within(bytes, '\t', '\r' - '\t');
    m.digits = bytes_within(bytes, '0', 9);
    m.separators = spaces | signs;
    m.signs = signs;
    m.small_digits = bytes_within(bytes, '0', 1);
    m.plus_or_zero = plus | bytes_equal(bytes, '0');
}

}  // namespace smalltools::avx512
