// The places of the numbers that a block of windows settles, found first
// and taken after: the reversed text (reversed_text.h) and the stream
// path's wide windows (scan_many.h) copy or convert a block's numbers in
// one loop over all of them, whose end is mispredicted once a block, not
// once a window as a loop over each window's numbers is.  The windows
// are a fixed stride apart, as the count's are, so no window's load waits
// on where the last one's numbers end.  Only in a form that writes a mask's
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

// Each window is loaded from the byte before the bytes it owns, so that
// one load gives the classes of both: bit 0 is that byte, and bits 1 to
// placed_bytes the window's own.  A number that starts at the last of
// them lies whole in the window with the byte after its tenth digit.
inline constexpr unsigned placed_bytes = owned_bytes - 1;
static_assert(placed_bytes + int32_digits < 64,
              "the byte after the last digit a window judges is in the window");
inline constexpr std::uint64_t placed_mask = ((std::uint64_t{1} << placed_bytes) - 1) << 1;

// The most numbers that start in a window's own bytes: each is a digit
// and a separator at least.
inline constexpr unsigned owned_numbers = (placed_bytes + 1) / 2;
static_assert(owned_numbers <= places_written, "a window's places are written at once");

// The most numbers a block places, which a scan must have room for
// before it places any.
inline constexpr unsigned strided_numbers = strided_windows * owned_numbers;

// Where a block places nothing (its first window holds what it cannot
// place: a long number, a leading zero, a word), the text is likely more
// of the same, and the next unplaced_blocks are taken window by window
// before a block is placed again.  But where a window then takes nothing
// either, the numbers are read one by one past what stops it (most often
// the end of the input's block), and the next block is placed at once.
inline constexpr unsigned unplaced_blocks = 4;

// Where the numbers of a block lie, from its first byte: each number's
// first byte (its sign, if it has one) and its last digit.
struct number_places {
    static constexpr unsigned room = strided_numbers + places_written;
    std::uint16_t begins[room];
    // The last digit of the number at begins[i] is at lasts()[i].  A
    // window writes the last digits it holds from its first number's
    // slot, or from the slot before where its byte before is a digit:
    // that digit ends the window before's last number (or, at the first
    // window, no number of the block, and the slot before the first
    // takes it), whose place is so written again, not masked out.
    std::uint16_t last_slots[room + 1];
    unsigned windows;  // how many windows placed them

    const std::uint16_t* lasts() const { return last_slots + 1; }
};
static_assert(strided_windows * placed_bytes + 64 <= UINT16_MAX, "a place fits 16 bits");

// Places the numbers of up to strided_windows windows placed_bytes apart
// from first, for as long as each window's own bytes settle and, with
// plain_only, hold no number written otherwise than put_number writes it
// (after a '+', with a leading zero, "-0"), and returns how many: 0
// where the first window stops the block or a number of the block is
// past the limit.  The numbers are those scan_int would read one by one
// from first, to just past the last digit of the last.  Bounds: each
// window loads the 64 bytes from the byte before it, within the block's
// margins (the NUL after the block settles nothing, so no window but the
// last owns a byte past it).  first is never inside a number, nor just
// after a sign before a digit, so that whatever its byte before is (a
// digit that ends a number, a separator, the NUL of the margin) no
// number of the block starts there or takes it as its sign: the byte
// before is not masked.
[[gnu::always_inline]] inline unsigned place_numbers(const char* first, number_places& places,
                                                     bool plain_only)
{
    // Each window's numbers to compare, and a bit for each window that
    // has any: held_compares' count and places, as the narrow blocks
    // keep them, went through memory in this loop.
    std::uint64_t compares[strided_windows];
    std::uint32_t held = 0;
    static_assert(strided_windows <= 32, "a bit a window");
    unsigned numbers = 0;
    unsigned w = 0;
    const char* p = first - 1;
    places_base base = places_base_at(0u - 1);  // p's place, modulo 2^16
    for (; w < strided_windows; ++w, p += placed_bytes, base = places_base_on(base, placed_bytes)) {
        wide_masks m;
        wide_classes(p, m);
        const std::uint64_t digits = m.digits, signs = m.signs, plus_or_zero = m.plus_or_zero;
        const std::uint64_t starts = digits & ~(digits << 1) & placed_mask;
        const judged_window judged = judge_window(m, starts);
        // Before a number's first digit is no digit, so a '+' or a '0'
        // there is a '+'.
        const std::uint64_t converted =
            starts & ((plus_or_zero << 1) | (plus_or_zero & ((digits >> 1) | (signs << 1))));
        if (((judged.unsettled & placed_mask) | (plain_only ? converted : 0)) != 0)
            break;
        // Each number's first byte, at its sign if it has one, and each
        // one's last digit.
        const std::uint64_t begins = (starts & ~(signs << 1)) | ((starts >> 1) & signs);
        const std::uint64_t lasts = digits & ~(digits >> 1);
        put_places(places.begins + numbers, begins, base);
        put_places(places.last_slots + 1 + numbers - (digits & 1), lasts, base);
        numbers += ones_in_64(starts);
        compares[w] = judged.compare;
        held |= std::uint32_t{judged.compare != 0} << w;
    }
    places.windows = w;
    // The last number's digits may go on in the next block.
    if (numbers != 0 && first[places.lasts()[numbers - 1] + 1] == '\0')
        --numbers;
    if (numbers == 0)
        return 0;
    for (; held != 0; held &= held - 1) {
        const auto at = static_cast<unsigned>(std::countr_zero(held));
        if (first_out_of_range(first - 1 + at * placed_bytes, first, compares[at], 0) != 0)
            return 0;
    }
    return numbers;
}

// Whether no number that starts in the last window place_numbers placed
// from first has more than four digits: found again from its bytes once
// a block, not kept from every window.
inline bool last_window_short(const char* first, const number_places& places)
{
    wide_masks m;
    wide_classes(first - 1 + (places.windows - 1) * placed_bytes, m);
    return none_past_four_digits(m.digits & ~(m.digits << 1) & placed_mask, m.digits);
}

}  // namespace smalltools::SMALLTOOLS_FORM
