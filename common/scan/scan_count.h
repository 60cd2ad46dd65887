// Counting decimal integers without taking their values, as scan_int
// would read them one by one as 32-bit numbers: how many there are, and
// the first that cannot be read, for a pass that needs nothing else.
// Most of the input is counted 64 bytes at a time from the classes of its
// bytes, without converting a number; what the masks cannot settle is
// read one number at a time by scan_int.  Compiled once for each form,
// after settle_window.h and scan_many.h, as they are (see scan_many.h).
#ifndef SMALLTOOLS_FORM
#error "compiled once for each form, by its translation unit in forms/"
#endif

#include <bit>
#include <cstddef>
#include <cstdint>

#include "scan_forms.h"

namespace smalltools::SMALLTOOLS_FORM {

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
    // A window that settles its owned bytes holds a separator in them,
    // since they are digits and separators with no run of more than
    // int32_digits digits: so the last stop is in this window or the one
    // before, and is found only where the count ends.
    static_assert(owned_bytes > int32_digits, "a settled window holds a separator");
    const char* const first = next;
    std::uint64_t counted = taken;
    std::uint64_t digit_before = 0;  // 1 where the byte before the window is a digit
    std::uint64_t last_starts = 0, last_separators = 0;  // the window before's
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
        if (unsettled != 0) [[unlikely]] {
            const std::uint64_t before = (unsettled & (~unsettled + 1)) - 1;
            std::uint64_t stops = m.separators & owned & before;
            std::uint64_t counted_starts = starts;
            if (stops == 0) {
                if (p == first)
                    return false;
                p -= owned_bytes;
                stops = last_separators & owned;
                counted_starts = last_starts;
                counted -= ones_in_64(last_starts);
            }
            const auto last = static_cast<unsigned>(63 - std::countl_zero(stops));
            next = p + last;
            taken = counted + ones_in_64(counted_starts & ((std::uint64_t{1} << last) - 1));
            return next != first;
        }
        counted += ones_in_64(starts);
        digit_before = (m.digits >> (owned_bytes - 1)) & 1;
        last_starts = starts;
        last_separators = m.separators;
    }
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
