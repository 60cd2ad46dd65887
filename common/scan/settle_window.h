// What the byte classes of 64 bytes settle at a cursor: the numbers that
// lie whole there, each checked against the 32-bit range without being
// converted, for the scans that take a window of them at once
// (scan_many.h, reversed_text.h) and the count (scan_count.h).
// Compiled once for each form, before them, as scan_many.h is (see
// there).
#ifndef SMALLTOOLS_FORM
#error "compiled once for each form, by its translation unit in forms/"
#endif

#include <bit>
#include <cstdint>

#include "scan_forms.h"

namespace smalltools::SMALLTOOLS_FORM {

// What the byte classes settle of the 64 bytes at a cursor: the numbers
// that lie whole before stop, the last separator before the first byte
// they cannot settle.  What they settle: digits and separators only,
// every sign followed by a digit, every run of digits of at most
// int32_digits and in range.  stop is 0 when that leaves nothing past
// the first byte.  cut says that the window at stop settles nothing
// either: stop is the last separator before a byte that no window
// settles where it stands (all but a sign at the window's last byte,
// whose digit would be past it).
struct settled_window {
    std::uint64_t digits;
    std::uint64_t signs;
    std::uint64_t plus_or_zero;
    std::uint64_t starts;  // the first digit of each number before stop
    std::uint64_t ends;    // and its last
    unsigned stop;
    bool cut;
};

// What the masks of a window say of the numbers that start in it: the
// bytes they cannot settle (a byte of no class, a sign with no digit
// after it, a run longer than int32_digits) and the numbers of that
// length they leave to be compared with the limit, those that begin with
// 2 to 9.  starts is the first digit of each run, and the window must
// hold every run that starts there up to the byte after its
// int32_digits-th digit.
struct judged_window {
    std::uint64_t unsettled;
    std::uint64_t compare;
};

inline judged_window judge_window(const wide_masks& m, std::uint64_t starts)
{
    const std::uint64_t digits = m.digits;
    const std::uint64_t two = digits & (digits >> 1), four = two & (two >> 2);
    static_assert(int32_digits == 10, "ten digits are four, four and two");
    const std::uint64_t longest = starts & four & (four >> 4) & (two >> 8);
    // With one more digit after them the run is longer, and left to
    // scan_int, which knows leading zeros.
    return {~(digits | m.separators) | (m.signs & ~(digits >> 1)) |
                (longest & (digits >> int32_digits)),
            longest & ~(digits >> int32_digits) & ~m.small_digits};
}

// Whether no number that starts at a bit of starts has more than four
// digits: the windows after such numbers are taken as short ones.
inline bool none_past_four_digits(std::uint64_t starts, std::uint64_t digits)
{
    const std::uint64_t two = digits & (digits >> 1), four = two & (two >> 2);
    return (starts & four & (digits >> 4)) == 0;
}

// The text of a limit of int32_digits digits, as load_be64 takes its
// first eight and the last two in a word of their own.
struct limit_text {
    std::uint64_t high;
    unsigned low;
};

constexpr limit_text text_of_limit(std::uint64_t limit)
{
    limit_text text{0, 0};
    for (unsigned digit = 0; digit < 2; ++digit, limit /= 10)
        text.low |= static_cast<unsigned>('0' + limit % 10) << (8 * digit);
    for (unsigned digit = 0; digit < 8; ++digit, limit /= 10)
        text.high |= std::uint64_t('0' + limit % 10) << (8 * digit);
    return text;
}

// Whether the int32_digits digits at number are past the limit for the
// sign: texts of one length are in the order of their values, so the
// digits are compared as two big-endian words, without converting them.
inline bool past_limit(const char* number, bool negative)
{
    static_assert(int32_digits == 8 + 2, "the digits are a word of eight and two bytes");
    constexpr limit_text positive = text_of_limit(magnitude_limit<std::int32_t>(false));
    static_assert(text_of_limit(magnitude_limit<std::int32_t>(true)).high == positive.high &&
                      text_of_limit(magnitude_limit<std::int32_t>(true)).low == positive.low + 1,
                  "the two limits differ in the last digit alone");
    const std::uint64_t high = load_be64(number);
    const unsigned low = static_cast<unsigned>(static_cast<unsigned char>(number[8]) << 8 |
                                               static_cast<unsigned char>(number[9]));
    return (high > positive.high) | ((high == positive.high) & (low > positive.low + negative));
}

// The bit of the first number of compare (bits of the window at p) past
// the 32-bit limit, or 0, looked for only up to the first bit of
// unsettled.  The sign of a number at p is read from p[-1] unless p is
// first, where the cursor stands and no number has a sign before it.
inline std::uint64_t first_out_of_range(const char* p, const char* first, std::uint64_t compare,
                                        std::uint64_t unsettled)
{
    for (; compare != 0; compare &= compare - 1) {
        const std::uint64_t bit = compare & (~compare + 1);
        if ((unsettled & (bit - 1)) != 0)
            return 0;
        const char* const number = p + std::countr_zero(compare);
        const bool negative = number != first && number[-1] == '-';
        if (past_limit(number, negative))
            return bit;
    }
    return 0;
}

// The classes of the window at p and what judge_window says of them.
struct judged_masks {
    wide_masks m;
    std::uint64_t starts;
    judged_window judged;
};

// Bounds: the 64 bytes may run past the end of the block, but the NUL
// after the last byte read settles nothing, so no number past it is
// taken.  The cursor is never inside a number (the byte before it is no
// digit of one, or it is the input's first byte), so a digit at the
// window's first byte starts a number, without a sign before it.  The
// window loads widest_load bytes at p, and reads none before it.
inline judged_masks judge_at(const char* p)
{
    judged_masks j;
    wide_classes(p, j.m);
    j.starts = j.m.digits & ~(j.m.digits << 1);
    j.judged = judge_window(j.m, j.starts);
    return j;
}

// What the window judged in j settles with the bytes in unsettled left
// unsettled (at least judge_window's; with the numbers past the limit,
// settle_window's answer).  A run of digits that starts below stop ends
// below it, so every number before stop lies whole in the window, and so
// does what a mask says of it.
inline settled_window settle_judged(const judged_masks& j, std::uint64_t unsettled)
{
    // A separator past the first byte, so that the cursor moves on,
    // before the first byte left unsettled.  A branch, not a select:
    // most windows settle whole, and where the next window starts then
    // waits on the separators alone, not on the tests above.
    const wide_masks& m = j.m;
    std::uint64_t stops = m.separators & ~std::uint64_t{1};
    bool cut = false;
    if (unsettled != 0) [[unlikely]] {
        const std::uint64_t first = unsettled & (~unsettled + 1);
        stops &= first - 1;
        cut = first != std::uint64_t{1} << 63;
    }
    if (stops == 0)
        return {m.digits, m.signs, m.plus_or_zero, 0, 0, 0, false};
    const auto stop = static_cast<unsigned>(63 - std::countl_zero(stops));
    const std::uint64_t before_stop = (std::uint64_t{1} << stop) - 1;
    return {m.digits, m.signs, m.plus_or_zero, j.starts & before_stop,
            m.digits & ~(m.digits >> 1) & before_stop, stop, cut};
}

inline settled_window settle_window(const char* p)
{
    const judged_masks j = judge_at(p);
    const std::uint64_t unsettled = j.judged.unsettled;
    return settle_judged(j, unsettled | first_out_of_range(p, p, j.judged.compare, unsettled));
}

// The count (and, where the form writes places at once, the reversed
// text and the stream path's wide windows: place_numbers.h) strides
// through the text owned_bytes at a time: each 64-byte window owns its
// first owned_bytes, takes the numbers that start there and settles
// those bytes' classes, and only looks at the rest, so that a number
// that starts in it lies whole in the window with the byte after its
// tenth digit.  The next window's load is owned_bytes on, wherever the
// numbers fall: it waits on nothing the last one found.
inline constexpr unsigned owned_bytes = 64 - int32_digits;
static_assert(owned_bytes - 1 + int32_digits < 64,
              "the byte after the last digit a window judges is in the window");

inline constexpr std::uint64_t owned_mask = (std::uint64_t{1} << owned_bytes) - 1;

// The windows that take numbers a block at a time (the count, the
// reversed text, the stream path's wide windows) settle block_windows
// windows as if no number were past the limit, keeping those to compare;
// only after the block are they compared, and where one is past the limit
// the block is taken again window by window.  A window of random numbers
// holds one to compare about a third of the time, in no order: a branch
// on it in each window is mispredicted that often, one after a block on
// their number far less.
inline constexpr unsigned block_windows = 16;

// Where the windows of a block keep the numbers they leave to compare,
// for blocks of up to windows windows.
template <unsigned windows = block_windows>
struct held_compares {
    const char* places[windows];
    std::uint64_t compares[windows];
    unsigned held = 0;
};

template <unsigned windows>
inline void hold_compares(held_compares<windows>& h, const char* p, std::uint64_t compare)
{
    h.places[h.held] = p;
    h.compares[h.held] = compare;
    h.held += compare != 0;
}

// Whether a number held is past the limit; first is where the cursor
// stood before the first window, where no number has a sign before it.
template <unsigned windows>
inline bool any_out_of_range(const held_compares<windows>& h, const char* first)
{
    for (unsigned i = 0; i < h.held; ++i)
        if (first_out_of_range(h.places[i], first, h.compares[i], 0) != 0)
            return true;
    return false;
}

}  // namespace smalltools::SMALLTOOLS_FORM
