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

// Bounds: the 64 bytes may run past the end of the block, but the NUL
// after the last byte read settles nothing, so no number past it is
// taken.  The cursor is never inside a number (the byte before it is no
// digit of one, or it is the input's first byte), so a digit at the
// window's first byte starts a number, without a sign before it.  A run
// of digits that starts below stop ends below it, so every number before
// stop lies whole in the window, and so does what a mask says of it.
// The window loads widest_load bytes at p and a few before it.
inline settled_window settle_window(const char* p)
{
    wide_masks m;
    wide_classes(p, m);
    const std::uint64_t digits = m.digits;
    std::uint64_t unsettled = ~(digits | m.separators) | (m.signs & ~(digits >> 1));
    const std::uint64_t starts = digits & ~(digits << 1);
    // Where int32_digits digits in a row begin a run; with one more
    // after them the run is longer, and left to scan_int, which knows
    // leading zeros.
    const std::uint64_t two = digits & (digits >> 1), four = two & (two >> 2);
    static_assert(int32_digits == 10, "ten digits are four, four and two");
    const std::uint64_t longest = starts & four & (four >> 4) & (two >> 8);
    unsettled |= longest & (digits >> int32_digits);
    // Those of that length that begin with 2 to 9 are compared with the
    // limit, from the first, up to the first byte left unsettled.
    for (std::uint64_t compare = longest & ~(digits >> int32_digits) & ~m.small_digits;
         compare != 0; compare &= compare - 1) {
        const std::uint64_t bit = compare & (~compare + 1);
        if ((unsettled & (bit - 1)) != 0)
            break;
        const auto at = static_cast<unsigned>(std::countr_zero(compare));
        const bool negative = at != 0 && p[at - 1] == '-';
        if (run_value(p + at + int32_digits, int32_digits) >
            magnitude_limit<std::int32_t>(negative)) {
            unsettled |= bit;
            break;
        }
    }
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
            const settled_window window = settle_window(next);
            taken += ones_in_64(window.starts);
            next += window.stop;
            return window.stop != 0;
        },
        [](std::int32_t, std::uint64_t) {});
}

}  // namespace smalltools::SMALLTOOLS_FORM
