// Reading one decimal integer with exactly the acceptance rules of
// scanf("%d"): white space, an optional sign, then digits up to the first
// non-digit, which stays in the input.  Unlike scanf it says when a value
// does not fit, and it never reads a block it does not need, so a program
// that has read its last number returns at once instead of waiting on a
// terminal for more.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "input_block.h"
#include "scan_primitives.h"

namespace smalltools {

// How many of the sixteen bytes at p are digits before the first that is
// not, 16 if all are.
inline unsigned digit_run(const char* p)
{
    unsigned first_non_digit;
    const unsigned end = digits_end(p, first_non_digit);
    return first_non_digit == 0 ? std::min(end, 16u) : 0;
}

// The largest magnitude a T can hold with the given sign.
template <typename T>
constexpr std::uint64_t magnitude_limit(bool negative)
{
    return static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + negative;
}

// Unsigned to signed conversion is modular, so the most negative value
// comes out right.
template <typename T>
constexpr T signed_value(std::uint64_t magnitude, bool negative)
{
    return static_cast<T>(negative ? std::uint64_t{0} - magnitude : magnitude);
}

// Every case, at any length and across blocks; the slow half of scan_int.
template <typename T>
[[gnu::noinline]] scan_status scan_int_anywhere(int_source& source, T& value)
{
    static constexpr std::uint64_t power_of_ten[17] = {
        1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
        1000000000, 10000000000, 100000000000, 1000000000000, 10000000000000,
        100000000000000, 1000000000000000, 10000000000000000};

    // The cursor lives in locals so the loops run in registers; it is put
    // back into the source around every refill and on every return.
    const char* next = source.next;
    const char* end = source.end;
    auto more = [&]() {
        source.next = next;
        bool got = refill(source);
        next = source.next;
        end = source.end;
        return got;
    };

    for (;;) {
        while (is_c_space(*next))
            ++next;
        if (next != end)
            break;
        if (!more())
            return source.error ? scan_status::read_error : scan_status::end;
    }

    // What the scan looks at is kept as it goes, for a message, since a
    // long number's first bytes are gone once the next block is read.
    token_seen& token = source.token;
    token.at = source.taken - static_cast<std::uint64_t>(end - next);
    token.length = 0;
    token.longer = false;
    const char* kept = next;
    auto keep = [&](const char* to) {
        for (; kept != to; ++kept) {
            if (token.length == token_shown) {
                token.longer = true;
                kept = to;
                break;
            }
            token.text[token.length++] = *kept;
        }
    };

    const char sign = *next;
    const bool negative = sign == '-';
    next += negative || sign == '+';

    unsigned length = digit_run(next);
    std::uint64_t magnitude = 0;
    bool any_digit = false;
    bool overflow = false;  // past the range the digits are still consumed, as scanf does
    for (;;) {
        if (length != 0) {
            any_digit = true;
            next += length;
            overflow = overflow ||
                       __builtin_mul_overflow(magnitude, power_of_ten[length], &magnitude) ||
                       __builtin_add_overflow(magnitude, run_value(next, length), &magnitude);
        }
        // Unless all sixteen were digits, the run stopped at a byte that is
        // not one, or at the NUL after the block, where the number may go
        // on in the next block.
        if (length != 16) {
            if (next != end)
                break;
            keep(next);
            const bool got = more();
            kept = next;
            if (!got)
                break;
        }
        length = digit_run(next);
    }
    if (source.error) {
        source.next = next;
        return scan_status::read_error;
    }
    source.next = next;

    if (!any_digit) {
        keep(next + (next != end));  // and the byte that is no digit, if any
        return scan_status::not_number;
    }
    if (overflow || magnitude > magnitude_limit<T>(negative)) {
        keep(next);
        return negative ? scan_status::too_small : scan_status::too_large;
    }
    value = signed_value<T>(magnitude, negative);
    return scan_status::ok;
}

// The common case of reading an integer: a number of up to fourteen
// digits that ends inside the block (which ends at end) and is in range.
// Takes it from next and moves next past it; false, with next as it was,
// for anything else.  Signs come in no order a predictor could learn, so
// they cost no branch.
template <typename T>
inline bool scan_int_here(const char*& next, const char* end, T& value)
{
    static_assert(std::is_integral_v<T> && std::is_signed_v<T> &&
                  sizeof(T) <= sizeof(std::uint64_t));
    const char* p = next;
    while (is_c_space(*p))
        ++p;
    const bool negative = *p == '-';
    const unsigned sign = negative || *p == '+';
    // The first byte is a digit, or a sign (which is no digit).
    unsigned first_non_digit;
    const unsigned stop = digits_end(p, first_non_digit);
    const unsigned length = stop - sign;
    if (first_non_digit == sign && length - 1 < 14 && p + stop != end) {
        // Below 10^15, the value is exact in 64 bits, and in range when
        // T gives it back unchanged (C++20 converts modulo 2^N).
        const auto magnitude = static_cast<std::int64_t>(run_value(p + stop, length));
        const std::int64_t wide = negative ? -magnitude : magnitude;
        if (static_cast<T>(wide) == wide) {
            value = static_cast<T>(wide);
            next = p + stop;
            return true;
        }
    }
    return false;
}

// The next integer for a loop that keeps the cursor in next, a local of
// its own, rather than in the source: the common case inlined, anything
// else (a refill with it) through the source, with next moved along.
template <typename T>
inline scan_status scan_int_from(int_source& source, const char*& next, T& value)
{
    if (scan_int_here(next, source.end, value))
        return scan_status::ok;
    source.next = next;
    const scan_status status = scan_int_anywhere(source, value);
    next = source.next;
    return status;
}

// The next integer, if there is one: the common case inlined, anything
// else started over in scan_int_anywhere.
template <typename T>
inline scan_status scan_int(int_source& source, T& value)
{
    if (!scan_int_here(source.next, source.end, value))
        return scan_int_anywhere(source, value);
    return scan_status::ok;
}

}  // namespace smalltools
