// Reading many decimal integers at once, as scan_int would read them one
// by one, with several taken from each window of the text.
// Compiled once for each form, in its namespace (see scan_forms.h): no
// include guard, and nothing included here that its translation unit has
// not included before it chose the form's instructions.
#ifndef SMALLTOOLS_FORM
#error "compiled once for each form, by its translation unit in forms/"
#endif

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "scan_forms.h"

namespace smalltools::SMALLTOOLS_FORM {

// Several numbers at once, for input of short numbers without signs:
// takes every number that lies whole within the sixteen bytes at the
// cursor, as long as those bytes hold only digits and white space and
// each number has 1 to 8 digits, up to room numbers.  Returns how many it
// took, 0 when the window holds anything else; scan_int then takes the
// next one.  Each number's end comes from the window's bit masks, so one
// number's position does not wait on the loads and arithmetic of the
// last, as it does in scan_int.  Bounds: the window may run past the end
// of the block, but the NUL after the last byte read is neither digit nor
// space, so such a window takes nothing it should not; 8 digits are below
// 10^8, in range for any T.  The cursor is never inside a number, so a
// digit at the window's first byte starts one.
template <typename T>
inline std::size_t scan_window(const char*& next, T* out, std::size_t room)
{
    const char* const p = next;
    unsigned digits, spaces;
    window_classes(p, digits, spaces);
    if ((digits | spaces) != 0xFFFF)
        return 0;
    // The last digit of each number followed by a space in the window,
    // and the first digit of each run of five or more.
    unsigned ends = digits & (spaces >> 1);
    const unsigned two = digits & (digits >> 1), four = two & (two >> 2);
    if ((four & (digits >> 4)) == 0 && ends != 0 && room >= 8) {
        // Numbers of up to four digits, at most eight in sixteen bytes,
        // each read from the window's tables at its end.  Eight are
        // stored whatever the count, so that no branch depends on it;
        // those past the count are garbage in room that is free.
        alignas(16) std::uint8_t low[16], high[16];
        window_pairs(p, low, high);
        const std::size_t taken = ones_in_16(ends);
        next = p + 32 - std::countl_zero(ends);
        for (unsigned i = 0; i < 8; ++i) {
            // The bit above the window makes ends never 0 here, so the
            // compiler has no case of its own to branch to.
            const unsigned end = static_cast<unsigned>(std::countr_zero(ends | 0x10000)) & 15;
            ends &= ends - 1;
            out[i] = static_cast<T>(low[end] + 100 * high[end]);
        }
        return taken;
    }
    std::size_t taken = 0;
    unsigned at = 0;
    while (taken < room) {
        const unsigned rest = digits >> at;
        if (rest == 0)
            break;
        const unsigned start = at + static_cast<unsigned>(std::countr_zero(rest));
        // The run ends at the first space after it.  With none in the
        // window the number may go on past it: countr_zero then gives 32,
        // and the length test stops there too.
        const unsigned length = static_cast<unsigned>(std::countr_zero(spaces >> start));
        if (length > 8)
            break;
        out[taken++] = static_cast<T>(eight_digit_value(leading_digits(p + start, length)));
        at = start + length;
    }
    next = p + at;
    return taken;
}

// What the last window scan_many tried says of the next.
struct window_hint {
    bool shorts = true;     // none of its numbers had more than four digits
    bool took = true;       // false where a wide window took nothing
    unsigned unplaced = 0;  // blocks before the next is placed (place_numbers.h)
};

// Takes up to room numbers from the 64 bytes at next, those that window
// (settle_window's answer there, or one that leaves more unsettled)
// settles, converting each from its digits, adding how
// many to taken, and moves next past what it took: to the window's
// stop, or just past the last digit taken if room ran out first.  False,
// with next unchanged, when the window settles nothing, and where it is
// cut short (settled_window's cut): the next window would settle
// nothing, and the numbers before the byte it cannot settle are read one
// by one with those after it.  hint says what the window says of the
// next.  Each number's place comes from the window's masks and its sign
// from a mask as well (signs come in no order a predictor could learn),
// so no number waits on the last one's, and only the next window's load
// waits on this one's stop.  Bounds: settle_window's; run_value loads
// the sixteen bytes that end with a number, within the block's margins.
inline bool value_settled(const settled_window& window, const char*& next, std::int32_t* out,
                          std::size_t room, std::uint64_t& taken, window_hint& hint)
{
    const char* const p = next;
    if (window.stop == 0 || window.cut) {
        hint.took = false;
        return false;
    }
    const std::uint64_t digits = window.digits;
    std::uint64_t starts = window.starts, ends = window.ends;
    // The first digit of each number after a '-': of the signs, '+' is
    // also in plus_or_zero.  No number at the window's first byte has a
    // sign (see settle_window).
    const std::uint64_t after_minus = (window.signs & ~window.plus_or_zero) << 1;
    hint.shorts = none_past_four_digits(starts, digits);
    std::size_t n = 0;
    while (starts != 0) {
        const auto first = static_cast<unsigned>(std::countr_zero(starts));
        const auto last = static_cast<unsigned>(std::countr_zero(ends));
        starts &= starts - 1;
        ends &= ends - 1;
        // In range (settle_window), so the magnitude is below 2^31, or
        // 2^31 itself after a '-', and negating it modulo 2^32 gives the
        // value.
        const auto negative = static_cast<std::uint32_t>(after_minus >> first) & 1;
        const auto magnitude =
            static_cast<std::uint32_t>(run_value(p + last + 1, last + 1 - first));
        out[n] = static_cast<std::int32_t>((magnitude ^ (0u - negative)) + negative);
        if (++n == room) {
            taken += n;
            next = p + last + 1;
            return true;
        }
    }
    taken += n;
    next = p + window.stop;
    return true;
}

#if defined(SMALLTOOLS_PUT_PLACES)
// What value_placed took: how far the cursor moves (0 where nothing was
// taken), how many numbers, and whether the last window's were short.
struct placed_values {
    unsigned moved;
    unsigned numbers;
    bool shorts;
};

// Takes the numbers that place_numbers places from p, converting them
// from their digits into out, values_put at a time.  A call of its own,
// once a block, as reverse_placed is (see there).
[[gnu::noinline]] inline placed_values value_placed(const char* p, std::int32_t* out)
{
    number_places places;
    const unsigned numbers = place_numbers(p, places, false);
    if (numbers == 0)
        return {0, 0, false};
    unsigned i = 0;
    for (; i + values_put <= numbers; i += values_put)
        put_values(out + i, p, places.begins + i, places.lasts() + i);
    // The last few, fewer than values_put, one at a time.
    for (; i < numbers; ++i) {
        const unsigned begin = places.begins[i], last = places.lasts()[i];
        const auto sign = static_cast<unsigned>(p[begin] < '0');
        out[i] = signed_value<std::int32_t>(run_value(p + last + 1, last + 1 - begin - sign),
                                            p[begin] == '-');
    }
    return {places.lasts()[numbers - 1] + 1u, numbers, last_window_short(p, places)};
}
#endif

// Takes what the windows from next settle, as value_settled takes what
// settle_window settles of each in turn, up to room numbers and
// block_windows windows (see settle_window.h) for as long as their
// numbers are not short: each settled without comparing its numbers
// with the limit, and where one is past it, taken again window by
// window.  True where any window took anything.
inline bool value_windows(const char*& next, std::int32_t* out, std::size_t room,
                          std::uint64_t& taken, window_hint& hint)
{
#if defined(SMALLTOOLS_PUT_PLACES)
    // A block of placed numbers, but where the last one placed nothing
    // (unplaced_blocks), and after short numbers, which are taken faster
    // sixteen bytes at a time: a block would take hundreds of them.
    if (hint.unplaced != 0) {
        --hint.unplaced;
    } else if (!hint.shorts && room >= strided_numbers) {
        const placed_values placed = value_placed(next, out);
        if (placed.moved != 0) {
            next += placed.moved;
            taken += placed.numbers;
            hint.shorts = placed.shorts;
            return true;
        }
        hint.unplaced = unplaced_blocks;
    }
#endif
    const char* const first = next;
    const window_hint first_hint = hint;
    std::uint64_t got = 0;
    held_compares<> held;
    unsigned windows = 0;
    while (windows < block_windows && got < room) {
        const char* const p = next;
        const judged_masks j = judge_at(p);
        if (!value_settled(settle_judged(j, j.judged.unsettled), next, out + got, room - got, got,
                           hint))
            break;
        hold_compares(held, p, j.judged.compare);
        ++windows;
        if (hint.shorts)
            break;
    }
    if (any_out_of_range(held, first)) {
        next = first;
        hint = first_hint;
        got = 0;
        for (unsigned w = 0; w < windows && got < room; ++w)
            if (!value_settled(settle_window(next), next, out + got, room - got, got, hint) ||
                hint.shorts)
                break;
    }
    taken += got;
    if (next == first)
        hint.unplaced = 0;  // see unplaced_blocks
    return next != first;
}

// The loop every many-number scan runs (scan_many here, count_many in
// scan_count.h, take_reversed in reversed_text.h), so that all three
// take the same numbers, stop at the same one and leave the source alike:
// up to count numbers, added to done; a window at a time where the
// window takes any, else the next window_pause numbers one by one, the
// pause carried from call to call in state.  window(next, room, done)
// takes what the window at next gives, up to room numbers, moving next
// past them and adding them to done, and says whether it took any;
// one(value, done) takes a number read one by one, before done counts it.
// Returns why the loop stopped: ok after count numbers, else the status
// of the number that could not be read, with the source left as scan_int
// leaves it there.
template <typename Window, typename One>
[[gnu::always_inline]] inline scan_status window_loop(int_source& source, std::uint64_t count,
                                                      std::uint64_t& done, many_state& state,
                                                      Window window, One one)
{
    // The cursor and the count live in locals, so that they stay in
    // registers from one number to the next instead of going through
    // memory.
    const char* next = source.next;
    const char* end = source.end;
    unsigned pause = state.pause;
    std::uint64_t taken = done;
    while (taken != count) {
        if (pause == 0) {
            if (window(next, count - taken, taken))
                continue;
            pause = window_pause;
        }
        // The numbers until the next window, in a loop of their own that
        // tests nothing else.
        const std::uint64_t stop = taken + std::min<std::uint64_t>(pause, count - taken);
        pause -= static_cast<unsigned>(stop - taken);
        for (; taken != stop; ++taken) {
            std::int32_t value;
            if (!scan_int_here(next, end, value)) {
                source.next = next;
                if (const scan_status status = scan_int_anywhere(source, value);
                    status != scan_status::ok) {
                    state.pause = pause;
                    done = taken;
                    return status;
                }
                // It may have read another block.
                next = source.next;
                end = source.end;
            }
            one(value, taken);
        }
    }
    source.next = next;
    state.pause = pause;
    done = taken;
    return scan_status::ok;
}

// What scan_many takes at next, as window_loop asks of a window (see
// there), room numbers at most: sixteen bytes of short numbers at a time
// (scan_window); where the form classifies 64 bytes in a few
// instructions (wide_windows), those only while the last window's
// numbers were short, and 64 bytes settled at once otherwise
// (value_windows).
inline bool take_window(const char*& next, std::int32_t* out, std::size_t room,
                        std::uint64_t& taken, window_hint& hint)
{
    if constexpr (wide_windows) {
        // Where a wide window took nothing the text is likely more of
        // the same (leading zeros, long numbers, words), and a window
        // costs a few numbers read one by one: the next is tried only
        // after a second pause.
        if (!hint.took) {
            hint.took = true;
            return false;
        }
        if (hint.shorts) {
            // A run of them in a loop of its own, which tests nothing
            // else.
            std::size_t all = 0;
            for (std::size_t got; (got = scan_window(next, out + taken + all, room - all)) != 0;)
                all += got;
            if (all != 0) {
                taken += all;
                return true;
            }
        }
        return value_windows(next, out + taken, room, taken, hint);
    } else {
        static_cast<void>(hint);
        const std::size_t got = scan_window(next, out + taken, room);
        taken += got;
        return got != 0;
    }
}

// Up to count numbers into out, as scan_int would read them one by one,
// stopping at the first that cannot be read; read says how many were.
inline scan_status scan_many(int_source& source, std::int32_t* out, std::size_t count,
                             std::size_t& read, many_state& state)
{
    std::uint64_t done = 0;
    window_hint hint;
    const scan_status status = window_loop(
        source, count, done, state,
        [out, &hint](const char*& next, std::uint64_t room, std::uint64_t& taken) {
            return take_window(next, out, static_cast<std::size_t>(room), taken, hint);
        },
        [out](std::int32_t value, std::uint64_t at) { out[at] = value; });
    read = static_cast<std::size_t>(done);
    return status;
}

}  // namespace smalltools::SMALLTOOLS_FORM
