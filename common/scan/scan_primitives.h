// What the scanners need of the processor: five operations on the
// sixteen bytes (or, for wide_classes, the 64) at a place in the block,
// two bit counts and a setting, each form in a namespace of its own:
//   portable  64-bit words in plain C++, on every machine (scan_portable.h)
//   sse2      what every x86-64 processor has (scan_sse2.h)
//   avx2      with AVX2, BMI2 and POPCNT (scan_avx2.h)
//   avx512    with AVX-512BW and AVX-512 VBMI2 as well (scan_avx512.h)
// `native` names the form a build may use anywhere without asking the
// processor: sse2 where the compiler targets it, portable elsewhere and
// where SMALLTOOLS_PORTABLE is defined.  The wider forms exist only in
// their own translation units, compiled for their instructions, and are
// reached through the table in scan_forms.h.
// Every form gives the same answers on every input; each loads only the
// bytes it names, starting at p or, for run_value, ending at stop.
//
//   unsigned digits_end(const char* p, unsigned& first_non_digit)
//     Where the digits after the first of the sixteen bytes at p end:
//     the index of the first byte after it that is not a digit, exact
//     below 16 when the first byte is a digit or a sign (16 or more when
//     none of the fifteen is not); and in first_non_digit 1 if the first
//     byte is not a digit, 0 if it is.  The first byte's kind does not
//     enter the index, so that where a number ends does not wait on
//     reading its sign: both come from the same load at once.
//
//   void window_classes(const char* p, unsigned& digits, unsigned& spaces)
//     Which of the sixteen bytes at p are digits and which are white
//     space, a bit each, the first byte lowest.
//
//   void wide_classes(const char* p, wide_masks& m)
//     The same for the 64 bytes at p, in five classes (wide_masks).
//
//   void window_pairs(const char* p, std::uint8_t* low, std::uint8_t* high)
//     For each of the sixteen bytes at p that is a digit, the value of
//     the last two digits of the run of digits that ends there (low) and
//     of the two before them in the same run (high; 0 for a shorter
//     run): a run of up to four digits that ends at byte i is worth
//     low[i] + 100 * high[i].  The byte before p is taken to be no digit.
//     Other bytes get values of no use.
//
//   std::uint64_t run_value(const char* stop, unsigned length)
//     The value of the length (1 to 16) digits that end just before stop.
//
//   bool wide_windows
//     Whether scan_many takes its numbers 64 bytes at a time where they
//     are not short: so where wide_classes is a few instructions, not
//     sixteen bytes' work four times over.
//
//   void put_places(std::uint16_t* at, std::uint64_t bits, places_base base)
//     Only in a form that defines SMALLTOOLS_PUT_PLACES (avx512): the
//     place of each set bit of bits, lowest first, plus base's place,
//     modulo 2^16, written from at as places_written sixteen-bit numbers,
//     those past the count of bits garbage.  A places_base is made by
//     places_base_at(place) and moved on by places_base_on(base, by).
//     With it the reversed text and the stream path's wide windows take
//     their numbers a block at a time (place_numbers.h).
//
//   void put_values(std::int32_t* out, const char* p,
//                   const std::uint16_t* begins, const std::uint16_t* lasts)
//     With put_places: the values of values_put numbers at once, each
//     from p[begins[i]] (its sign, if it has one) to its last digit at
//     p[lasts[i]], in range and of at most sixteen bytes, into out; it
//     loads the sixteen bytes that end with each.
//
//   unsigned put_texts(char* out, const char* p,
//                      const std::uint16_t* begins, const std::uint16_t* lasts)
//     With put_places: the texts of texts_put numbers, each from
//     p[begins[i]] to p[lasts[i]] and a space after it, written back from
//     out as copy_number_before writes them one by one, and how many
//     bytes they take; it loads the sixteen bytes that end with the byte
//     after each number and stores the texts_stored bytes before out.
//
//   unsigned ones_in_16(unsigned x), ones_in_64(std::uint64_t x)
//     How many bits of x are set (x below 2^16 for ones_in_16).  The
//     narrow forms count with shifts and masks in namespace smalltools:
//     std::popcount is a call to libgcc where the processor's
//     instruction is not assumed.
#pragma once

#include <cstdint>

#include "input_block.h"
#include "scan_words.h"

namespace smalltools {

// A bit for each of 64 bytes in each class, the first byte lowest.
struct wide_masks {
    std::uint64_t digits;
    std::uint64_t separators;    // white space and signs: after them a number may begin
    std::uint64_t signs;         // '+' and '-'
    std::uint64_t small_digits;  // '0' and '1'
    std::uint64_t plus_or_zero;  // '+' and '0': where a number may be written otherwise
};

}  // namespace smalltools

#include "scan_portable.h"
#if defined(__SSE2__) && !defined(SMALLTOOLS_PORTABLE)
#define SMALLTOOLS_SSE2 1
#include "scan_sse2.h"
namespace smalltools {
namespace native = sse2;
}  // namespace smalltools
#else
namespace smalltools {
namespace native = portable;
}  // namespace smalltools
#endif

// The wider forms are x86-64's, chosen when the program starts.
#if defined(SMALLTOOLS_SSE2) && defined(__x86_64__)
#define SMALLTOOLS_WIDE_FORMS 1
#endif

namespace smalltools {

static_assert(widest_load >= 64, "wide_classes loads 64 bytes at once");

}  // namespace smalltools
