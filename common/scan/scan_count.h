// Counting decimal integers without taking their values, as scan_int
// would read them one by one as 32-bit numbers: how many there are, and
// the first that cannot be read, for a pass that needs nothing else.
// Most of the input is counted 64 bytes at a time from the classes of its
// bytes, without converting a number; what the masks cannot settle is
// read one number at a time by scan_int.  Compiled once for each form,
// after scan_many.h, as it is (see there).
#ifndef SMALLTOOLS_FORM
#error "compiled once for each form, by its translation unit in forms/"
#endif

#include <bit>
#include <cstddef>
#include <cstdint>

#include "scan_forms.h"

namespace smalltools::SMALLTOOLS_FORM {

// What the byte classes settle of the 64 bytes at a cursor: the numbers
// that lie whole before stop, the last separator before the first byte
// they cannot settle.  What they settle: digits and separators only,
// every sign followed by a digit, every run of digits of at most
// int32_digits and in range.  stop is 0 when that leaves nothing past
// the first byte.
struct settled_window {
    std::uint64_t digits;
    std::uint64_t signs;
    std::uint64_t plus_or_zero;
    std::uint64_t starts;  // the first digit of each number before stop
    unsigned stop;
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

// Bounds: the 64 bytes may run past the end of the block, but the NUL
// after the last byte read settles nothing, so no number past it is
// taken.  The cursor is never inside a number (the byte before it is no
// digit of one, or it is the input's first byte), so a digit at the
// window's first byte starts a number, without a sign before it.  A run
// of digits that starts below stop ends below it, so every number before
// stop lies whole in the window, and so does what a mask says of it.
// The window loads widest_load bytes at p, and reads none before it.
inline settled_window settle_window(const char* p)
{
    wide_masks m;
    wide_classes(p, m);
    const std::uint64_t digits = m.digits;
    const std::uint64_t starts = digits & ~(digits << 1);
    const judged_window judged = judge_window(m, starts);
    std::uint64_t unsettled = judged.unsettled;
    unsettled |= first_out_of_range(p, p, judged.compare, unsettled);
    // A separator past the first byte, so that the cursor moves on,
    // before the first byte left unsettled.  A branch, not a select:
    // most windows settle whole, and where the next window starts then
    // waits on the separators alone, not on the tests above.
    std::uint64_t stops = m.separators & ~std::uint64_t{1};
    if (unsettled != 0) [[unlikely]]
        stops &= (unsettled & (~unsettled + 1)) - 1;
    if (stops == 0)
        return {digits, m.signs, m.plus_or_zero, 0, 0};
    const auto stop = static_cast<unsigned>(63 - std::countl_zero(stops));
    return {digits, m.signs, m.plus_or_zero, starts & ((std::uint64_t{1} << stop) - 1), stop};
}

// The count strides through the text owned_bytes at a time: each 64-byte
// window owns its first owned_bytes, counts the numbers that start there
// and settles those bytes' classes, and only looks at the rest, so that
// a number that starts in it lies whole in the window with the byte
// after its tenth digit.  The next window's load is owned_bytes on,
// wherever the numbers fall: it waits on nothing the last one found.
inline constexpr unsigned owned_bytes = 64 - int32_digits;
static_assert(owned_bytes - 1 + int32_digits < 64,
              "the byte after the last digit a window judges is in the window");

// Counts the numbers from next for as long as the windows settle them,
// adding them to taken, and moves next to the last separator before the
// first byte they cannot settle, with the count of the numbers before
// it.  False, with next unchanged, where that is next itself.  Bounds:
// the NUL after the block is a byte no window settles, so every window
// but the last owns only bytes of the block, and the last starts at most
// at the NUL (settle_window's bounds hold for each window).
inline bool count_windows(const char*& next, std::uint64_t& taken)
{
    constexpr std::uint64_t owned = (std::uint64_t{1} << owned_bytes) - 1;
    const char* const first = next;
    const char* stop = first;
    std::uint64_t counted = taken, at_stop = taken;
    std::uint64_t digit_before = 0;  // 1 where the byte before the window is a digit
    for (const char* p = first;; p += owned_bytes) {
        wide_masks m;
        wide_classes(p, m);
        const std::uint64_t starts = m.digits & ~((m.digits << 1) | digit_before) & owned;
        const judged_window judged = judge_window(m, starts);
        // Only the first byte left unsettled counts, so that a number
        // past the limit after it changes nothing.
        std::uint64_t unsettled = judged.unsettled & owned;
        if (judged.compare != 0)
            unsettled |= first_out_of_range(p, first, judged.compare, unsettled);
        const std::uint64_t before = unsettled == 0 ? ~std::uint64_t{0}
                                                    : (unsettled & (~unsettled + 1)) - 1;
        // The last stop is kept as each window settles, so that a window
        // that fails before its first separator goes back to it.
        if (const std::uint64_t stops = m.separators & owned & before; stops != 0) {
            const auto last = static_cast<unsigned>(63 - std::countl_zero(stops));
            stop = p + last;
            at_stop = counted + ones_in_64(starts & ((std::uint64_t{1} << last) - 1));
        }
        if (unsettled != 0)
            break;
        counted += ones_in_64(starts);
        digit_before = (m.digits >> (owned_bytes - 1)) & 1;
    }
    next = stop;
    taken = at_stop;
    return stop != first;
}

// Counts the numbers from the source's cursor to the first that cannot
// be read, adding them to count, and returns why the count stopped, with
// the source left as scan_int leaves it at that point: the same bytes
// consumed, the same token seen, the same error.  Where a window settles
// nothing (a long number, a byte of no class), the next window_pause
// numbers are read one by one before the next is tried (window_loop).
inline scan_status count_many(int_source& source, std::uint64_t& count, many_state& state)
{
    return window_loop(
        source, UINT64_MAX, count, state,
        [](const char*& next, std::uint64_t, std::uint64_t& taken) {
            return count_windows(next, taken);
        },
        [](std::int32_t, std::uint64_t) {});
}

}  // namespace smalltools::SMALLTOOLS_FORM
