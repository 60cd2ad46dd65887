// The scanners' primitives with AVX2 (see scan_primitives.h for what each
// gives): the 64 bytes of wide_classes in two registers, and the bit
// counts in one instruction.  The sixteen-byte primitives are sse2's.
// Only form_avx2.cpp includes this, inside the region it compiles for
// these instructions, after <immintrin.h>.
#pragma once

#include <bit>
#include <cstdint>

#include "scan_primitives.h"

namespace smalltools::avx2 {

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

// A bit for each of the 32 lanes that is 0xFF, the first lowest.
inline std::uint64_t lane_bits(__m256i lanes)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes));
}

// Bytes from low to low + span, by the lanes a saturating minimum leaves
// unchanged after subtracting low: one compare each, as sse2 does.
inline __m256i lanes_within(__m256i bytes, char low, char span)
{
    const __m256i offset = _mm256_sub_epi8(bytes, _mm256_set1_epi8(low));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(offset, _mm256_set1_epi8(span)), offset);
}

inline void wide_classes(const char* p, wide_masks& m)
{
    m = {};
    for (unsigned half = 0; half < 2; ++half) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half));
        const __m256i plus = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('+'));
        const __m256i sign = _mm256_or_si256(plus, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('-')));
        const __m256i space = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' ')),
                                              lanes_within(bytes, '\t', '\r' - '\t'));
        const __m256i zero = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('0'));
        const unsigned shift = 32 * half;
        m.digits |= lane_bits(lanes_within(bytes, '0', 9)) << shift;
        m.separators |= lane_bits(_mm256_or_si256(space, sign)) << shift;
        m.signs |= lane_bits(sign) << shift;
        m.small_digits |= lane_bits(lanes_within(bytes, '0', 1)) << shift;
        m.plus_or_zero |= lane_bits(_mm256_or_si256(plus, zero)) << shift;
    }
}

}  // namespace smalltools::avx2
