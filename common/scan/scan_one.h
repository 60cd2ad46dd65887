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
    const unsigned end = native::digits_end(p, first_non_digit);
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

// The cursor of the slow scan, in locals so that its loops run in
// registers; put back into the source around every refill and on every
// return.
struct slow_cursor {
    int_source& source;
    const char* next;
    const char* end;

    // Reads the next block; false at the end of the input or on a failure.
    bool more()
    {
        source.next = next;
        const bool got = refill(source);
        next = source.next;
        end = source.end;
        return got;
    }
};

// What the slow scan looks at, kept as it goes for a message, since a
// long number's first bytes are gone once the next block is read.
struct token_keeper {
    token_seen& token;
    const char* kept;

    void keep(const char* to)
    {
        for (; kept != to; ++kept) {
            if (token.length == token_shown) {
                token.longer = true;
                kept = to;
                break;
            }
            token.text[token.length++] = *kept;
        }
    }
};

// Skips white space, across blocks; false where the input ends first
// (or a read fails).
inline bool skip_space(slow_cursor& c)
{
    for (;;) {
        while (is_c_space(*c.next))
            ++c.next;
        if (c.next != c.end)
            return true;
        if (!c.more())
            return false;
    }
}

// Takes the digits at the cursor, across blocks, into magnitude (overflow
// set once it passes 64 bits: past the range the digits are still
// consumed, as scanf does); whether there were any.
inline bool take_digits(slow_cursor& c, token_keeper& k, std::uint64_t& magnitude, bool& overflow)
{
    static constexpr std::uint64_t power_of_ten[17] = {
        1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
        1000000000, 10000000000, 100000000000, 1000000000000, 10000000000000,
        100000000000000, 1000000000000000, 10000000000000000};
    bool any_digit = false;
    for (unsigned length = digit_run(c.next);; length = digit_run(c.next)) {
        if (length != 0) {
            any_digit = true;
            c.next += length;
            overflow = overflow ||
                       __builtin_mul_overflow(magnitude, power_of_ten[length], &magnitude) ||
                       __builtin_add_overflow(magnitude, native::run_value(c.next, length),
                                              &magnitude);
        }
        // Unless all sixteen were digits, the run stopped at a byte that is
        // not one, or at the NUL after the block, where the number may go
        // on in the next block.
        if (length != 16) {
            if (c.next != c.end)
                return any_digit;
            k.keep(c.next);
            const bool got = c.more();
            k.kept = c.next;
            if (!got)
                return any_digit;
        }
    }
}

// Every case, at any length and across blocks; the slow half of scan_int.
template <typename T>
[[gnu::noinline]] scan_status scan_int_anywhere(int_source& source, T& value)
{
    slow_cursor c{source, source.next, source.end};
    if (!skip_space(c)) {
        source.next = c.next;
        return source.error ? scan_status::read_error : scan_status::end;
    }
    token_seen& token = source.token;
    token.at = source.taken - static_cast<std::uint64_t>(c.end - c.next);
    token.length = 0;
    token.longer = false;
    token_keeper k{token, c.next};

    const char sign = *c.next;
    const bool negative = sign == '-';
    c.next += negative || sign == '+';
    std::uint64_t magnitude = 0;
    bool overflow = false;
    const bool any_digit = take_digits(c, k, magnitude, overflow);
    source.next = c.next;
    if (source.error)
        return scan_status::read_error;
    if (!any_digit) {
        k.keep(c.next + (c.next != c.end));  // and the byte that is no digit, if any
        return scan_status::not_number;
    }
    if (overflow || magnitude > magnitude_limit<T>(negative)) {
        k.keep(c.next);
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
    const unsigned stop = native::digits_end(p, first_non_digit);
    const unsigned length = stop - sign;
    if (first_non_digit == sign && length - 1 < 14 && p + stop != end) {
        // Below 10^15, the value is exact in 64 bits, and in range when
        // T gives it back unchanged (C++20 converts modulo 2^N).
        const auto magnitude = static_cast<std::int64_t>(native::run_value(p + stop, length));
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
