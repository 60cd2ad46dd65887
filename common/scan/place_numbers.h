// The places of the numbers that a block of windows settles, found first
// and taken after: the reversed text (reversed_text.h) and the stream
// path's wide windows (scan_many.h) copy or convert a block's numbers in
// one loop over all of them, whose end is mispredicted once a block, not
// once a window as a loop over each window's numbers is.  The windows
// are owned_bytes apart, as the count's are, so no window's load waits on
// where the last one's numbers end.  Only in a form that writes a mask's
// places at once (put_places); compiled for it after settle_window.h, as
// scan_many.h is (see there).
#ifndef SMALLTOOLS_FORM
#error "compiled once for each form, by its translation unit in forms/"
#endif
#if !defined(SMALLTOOLS_PUT_PLACES)
#error "only for a form with put_places"
#endif

#include <bit>
#include <cstdint>

#include "scan_forms.h"

namespace smalltools::SMALLTOOLS_FORM {

// The windows of a block, more than block_windows: each costs less, and
// what the block itself costs (its numbers' places kept, the loop that
// takes them, the comparison) is paid half as often.
inline constexpr unsigned strided_windows = 32;

// The most numbers that start in a window's owned bytes: each is a digit
// and a separator at least.
inline constexpr unsigned owned_numbers = (owned_bytes + 1) / 2;
static_assert(owned_numbers <= places_written, "a window's places are written at once");

// The most numbers a block places, which a scan must have room for
// before it places any.
inline constexpr unsigned strided_numbers = strided_windows * owned_numbers;

// Where a block places nothing (its first window holds what it cannot
// place: a long number, a leading zero, a word), the text is likely more
// of the same, and the next unplaced_blocks are taken window by window
// before a block is placed again.
inline constexpr unsigned unplaced_blocks = 4;

// Where the numbers of a block lie, from its first byte: each number's
// first byte (its sign, if it has one) and its last digit.
struct number_places {
    static constexpr unsigned room = strided_numbers + places_written;
    std::uint16_t begins[room];
    std::uint16_t lasts[room];
    bool shorts;  // no number of the last window has more than four digits
};
static_assert(strided_windows * owned_bytes + 64 <= UINT16_MAX, "a place fits 16 bits");

// Places the numbers of up to strided_windows windows owned_bytes apart
// from first, for as long as each window's owned bytes settle and, with
// plain_only, hold no number written otherwise than put_number writes it
// (after a '+', with a leading zero, "-0"), and returns how many: 0
// where the first window stops the block or a number of the block is
// past the limit.  The numbers are those scan_int would read one by one
// from first, to just past the last digit of the last.  Bounds: each
// window loads the 64 bytes at its place and the 64 at the byte before
// it, within the block's margins (the NUL after the block settles
// nothing, so no window but the last owns a byte past it); first is
// never inside a number, nor just after a sign before a digit, and its
// byte before is not looked at.
[[gnu::always_inline]] inline unsigned place_numbers(const char* first, number_places& places,
                                                     bool plain_only)
{
    held_compares<strided_windows> held;
    unsigned numbers = 0;
    // The classes of each window's byte before it come from a load of
    // their own, so that no bit is carried from one window to the next.
    std::uint64_t before_first = ~std::uint64_t{1};
    for (unsigned w = 0; w < strided_windows; ++w) {
        const char* const p = first + w * owned_bytes;
        wide_masks m, b;
        wide_classes(p, m);
        wide_classes(p - 1, b);
        const std::uint64_t digit_before = b.digits & before_first;
        const std::uint64_t sign_before = b.signs & before_first;
        const std::uint64_t starts = m.digits & ~digit_before & owned_mask;
        const judged_window judged = judge_window(m, starts);
        // Before a number's first digit is no digit, so a '+' or a '0'
        // there is a '+'.
        const std::uint64_t converted =
            starts & ((b.plus_or_zero & before_first) |
                      (m.plus_or_zero & ((m.digits >> 1) | sign_before)));
        if (((judged.unsettled & owned_mask) | (plain_only ? converted : 0)) != 0)
            break;
        // Each number's first byte, one past where it is, so that a sign
        // in the byte before the window has a bit; and each one's last
        // digit, but for that of a number that starts in the window
        // before.
        const std::uint64_t signed_starts = starts & sign_before;
        const std::uint64_t begins = ((starts & ~signed_starts) << 1) | signed_starts;
        std::uint64_t lasts = m.digits & ~(m.digits >> 1);
        lasts &= ~(lasts & (~lasts + 1) & (0 - (m.digits & digit_before & 1)));
        put_places(places.begins + numbers, begins, w * owned_bytes - 1);
        put_places(places.lasts + numbers, lasts, w * owned_bytes);
        before_first = ~std::uint64_t{0};
        numbers += ones_in_64(starts);
        hold_compares(held, p, judged.compare);
        const std::uint64_t two = m.digits & (m.digits >> 1), four = two & (two >> 2);
        places.shorts = (starts & four & (m.digits >> 4)) == 0;
    }
    // The last number's digits may go on in the next block.
    if (numbers != 0 && first[places.lasts[numbers - 1] + 1] == '\0')
        --numbers;
    if (numbers == 0 || any_out_of_range(held, first))
        return 0;
    return numbers;
}

}  // namespace smalltools::SMALLTOOLS_FORM
