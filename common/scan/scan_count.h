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

// Where the count stands between windows, which it takes owned_bytes
// apart (see settle_window.h).
struct count_cursor {
    const char* p;
    std::uint64_t counted;
    std::uint64_t digit_before;  // 1 where the byte before p is a digit
};

// What the window at a cursor holds: the numbers that start in its owned
// bytes, and what judge_window says of them.
struct count_window {
    std::uint64_t starts, separators, digits;
    judged_window judged;
};

inline count_window read_window(const count_cursor& at)
{
    wide_masks m;
    wide_classes(at.p, m);
    const std::uint64_t starts = m.digits & ~((m.digits << 1) | at.digit_before) & owned_mask;
    judged_window judged = judge_window(m, starts);
    judged.unsettled &= owned_mask;
    return {starts, m.separators, m.digits, judged};
}

inline void count_window_whole(count_cursor& at, const count_window& window)
{
    at.counted += ones_in_64(window.starts);
    at.digit_before = (window.digits >> (owned_bytes - 1)) & 1;
    at.p += owned_bytes;
}

// Ends the count at the window at the cursor, whose first byte left
// unsettled is the first bit of unsettled: moves next to the last
// separator before it, in this window or the one before, and taken to
// the count of the numbers before that.  False where that is first.
inline bool end_count(const count_window& window, const count_cursor& at, const char* first,
                      std::uint64_t unsettled, const char*& next, std::uint64_t& taken)
{
    const std::uint64_t before = (unsettled & (~unsettled + 1)) - 1;
    if (const std::uint64_t stops = window.separators & owned_mask & before; stops != 0) {
        const auto last = static_cast<unsigned>(63 - std::countl_zero(stops));
        next = at.p + last;
        taken = at.counted + ones_in_64(window.starts & ((std::uint64_t{1} << last) - 1));
        return next != first;
    }
    if (at.p == first)
        return false;
    // A window that settles its owned bytes holds a separator in them,
    // since they are digits and separators with no run of more than
    // int32_digits digits: so the last stop is in the window before,
    // which is read again here rather than kept as each window is
    // counted.  The numbers that start past the stop are taken back; its
    // first byte, which starts one only if the byte before it is no
    // digit, lies before the stop whatever that byte is.
    static_assert(owned_bytes > int32_digits, "a settled window holds a separator");
    const count_cursor last_at{at.p - owned_bytes, at.counted, 0};
    const count_window last = read_window(last_at);
    const auto stop = static_cast<unsigned>(63 - std::countl_zero(last.separators & owned_mask));
    next = last_at.p + stop;
    taken = at.counted - ones_in_64(last.starts >> stop);
    return next != first;
}

// The window at the cursor's first byte left unsettled, with the numbers
// past the limit, as a bit; 0 where it settles whole.  Only the first
// counts, so that a number past the limit after it changes nothing.
inline std::uint64_t unsettled_in(const count_window& window, const count_cursor& at,
                                  const char* first)
{
    std::uint64_t unsettled = window.judged.unsettled;
    if (window.judged.compare != 0)
        unsettled |= first_out_of_range(at.p, first, window.judged.compare, unsettled);
    return unsettled;
}

// Counts the numbers from next for as long as the windows settle them,
// adding them to taken, and moves next to the last separator before the
// first byte they cannot settle, with the count of the numbers before
// it.  False, with next unchanged, where that is next itself.  Bounds:
// the NUL after the block is a byte no window settles, so every window
// but the last owns only bytes of the block, and the last starts at most
// at the NUL (settle_window's bounds hold for each window).  Always
// inline: with the block's arrays g++ makes a call of it, each call
// passing the cursor and the count through memory.
[[gnu::always_inline]] inline bool count_windows(const char*& next, std::uint64_t& taken)
{
    const char* const first = next;
    count_cursor at{first, taken, 0};
    for (;;) {
        const count_cursor start = at;
        held_compares<> held;
        unsigned w = 0;
        count_window window;
        for (; w < block_windows; ++w) {
            window = read_window(at);
            if (window.judged.unsettled != 0)
                break;
            hold_compares(held, at.p, window.judged.compare);
            count_window_whole(at, window);
        }
        // The window that does not settle is judged where it stands; a
        // number past the limit has the block counted again.
        if (any_out_of_range(held, first)) {
            at = start;
            break;
        }
        if (w < block_windows)
            return end_count(window, at, first, unsettled_in(window, at, first), next, taken);
    }
    // A number past the limit in the block: counted again window by window.
    for (;;) {
        const count_window window = read_window(at);
        if (const std::uint64_t unsettled = unsettled_in(window, at, first); unsettled != 0)
            return end_count(window, at, first, unsettled, next, taken);
        count_window_whole(at, window);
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
