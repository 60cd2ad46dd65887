// Numbers read as scan_int reads them and written as put_number writes
// them, in reverse order, without their values where that can be helped:
// a number written in the form put_number gives it (no '+', no leading
// zero, no "-0") is that text already, and its bytes are copied; any
// other is converted and formatted.  Compiled once for each form, after
// settle_window.h, as scan_many.h is (see there).
#ifndef SMALLTOOLS_FORM
#error "compiled once for each form, by its translation unit in forms/"
#endif

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scan_forms.h"

namespace smalltools::SMALLTOOLS_FORM {

// Puts the text of the number from p[begin] to p[last] and a space just
// before out, and moves out to it: the sixteen bytes that end just past
// the number are stored to end at out, then its space over the byte
// after it.
[[gnu::always_inline]] inline void copy_number_before(char*& out, const char* p, unsigned begin,
                                                      unsigned last)
{
    std::memcpy(out - copied_bytes, p + last + 2 - copied_bytes, copied_bytes);
    out[-1] = ' ';
    out -= last + 2 - begin;
}

// Takes up to room numbers from the 64 bytes at next, those that window
// (settle_window's answer there, or one that leaves more unsettled)
// settles, writing each number's text before out, adding how many to
// taken, and moves next past what it took: to the window's stop, or just
// past the last digit taken if room ran out first, as scan_many leaves
// it.  False, with next unchanged, when the window settles nothing.
// Always inline: as a call of its own (which g++ makes of it inside a
// range's pass) its cursor, output and count go through memory on every
// window.
[[gnu::always_inline]] inline bool reverse_settled(const settled_window& window,
                                                   const char*& next, char*& out,
                                                   std::size_t room, std::size_t& taken)
{
    const char* const p = next;
    if (window.stop == 0)
        return false;
    // Where each number before stop begins, at its sign if it has one
    // (a sign is always right before a digit, and never the cursor's
    // first byte's sign: see settle_window), and its last digit.
    const std::uint64_t starts = window.starts, signs = window.signs, digits = window.digits;
    std::uint64_t begins = (starts & ~(signs << 1)) | ((starts >> 1) & signs);
    std::uint64_t ends = window.ends;
    // A number is written otherwise where it begins with '+', or its
    // first digit is a '0' with more digits after it or a sign before:
    // the bit is at its first byte or the one after.  The byte after a
    // one-digit number may be the sign of the next, which only has that
    // number converted for nothing.
    const std::uint64_t odd = window.plus_or_zero;
    const std::uint64_t converted = (odd & signs) | (odd & starts & ((digits >> 1) | (signs << 1)));
    // Most windows have room for all their numbers and more, and none to
    // convert (where the room ends, next stops past the last digit taken):
    // then each is copied in a loop that tests nothing else.
    if (const std::size_t numbers = ones_in_64(begins);
        numbers < room && (converted & (begins | (begins << 1))) == 0) {
        while (begins != 0) {
            const auto begin = static_cast<unsigned>(std::countr_zero(begins));
            const auto last = static_cast<unsigned>(std::countr_zero(ends));
            begins &= begins - 1;
            ends &= ends - 1;
            copy_number_before(out, p, begin, last);
        }
        taken += numbers;
        next = p + window.stop;
        return true;
    }
    for (std::size_t left = room; begins != 0;) {
        const auto begin = static_cast<unsigned>(std::countr_zero(begins));
        const auto last = static_cast<unsigned>(std::countr_zero(ends));
        begins &= begins - 1;
        ends &= ends - 1;
        if (((converted >> begin) & 3) != 0) {
            const unsigned first = begin + (p[begin] < '0');  // its first digit
            put_number_before(out, signed_value<std::int32_t>(
                                       run_value(p + last + 1, last + 1 - first), p[begin] == '-'));
        } else {
            copy_number_before(out, p, begin, last);
        }
        ++taken;
        if (--left == 0) {
            next = p + last + 1;
            return true;
        }
    }
    next = p + window.stop;
    return true;
}

#if defined(SMALLTOOLS_PUT_PLACES)
// What reverse_placed took: how far the cursor moves (0 where nothing
// was taken), how many numbers, and where the output then starts.
struct placed_text {
    char* out;
    unsigned moved;
    unsigned numbers;
};

// Takes the numbers that place_numbers places from p, where each is
// written as it stands, and copies their text before out, texts_put at
// a time.  A call of its own, once a block: inlined, its loops shared
// the caller's registers and ran 5 to 20% slower or faster as the
// caller's code changed.
[[gnu::noinline]] inline placed_text reverse_placed(const char* p, char* out)
{
    number_places places;
    const unsigned numbers = place_numbers(p, places, true);
    if (numbers == 0)
        return {out, 0, 0};
    static_assert(texts_stored <= reversed_margin && number_room <= 16);
    unsigned i = 0;
    for (; i + texts_put <= numbers; i += texts_put)
        out -= put_texts(out, p, places.begins + i, places.lasts() + i);
    // The last few, fewer than texts_put, one at a time.
    for (; i < numbers; ++i)
        copy_number_before(out, p, places.begins[i], places.lasts()[i]);
    return {out, places.lasts()[numbers - 1] + 1u, numbers};
}
#endif

// Takes what the windows from next settle, as reverse_settled takes what
// settle_window settles of each in turn, up to room numbers and
// block_windows windows (see there): each settled without comparing its
// numbers with the limit, and where one is past it, taken again window
// by window.  True where any window took anything.  Where the form's
// windows are narrow (wide_windows), one window at a time.
[[gnu::always_inline]] inline bool reverse_windows(const char*& next, char*& out,
                                                   std::size_t room, std::size_t& taken,
                                                   [[maybe_unused]] unsigned& unplaced)
{
    // Where wide_classes is sixteen bytes' work four times over, keeping
    // the block cost short numbers more than it saved (sse2: 0..99 5 to
    // 8% slower), and each window is settled whole.
    if constexpr (!wide_windows) {
        return reverse_settled(settle_window(next), next, out, room, taken);
    } else {
#if defined(SMALLTOOLS_PUT_PLACES)
        if (unplaced != 0) {
            --unplaced;
        } else if (room >= strided_numbers) {
            const placed_text placed = reverse_placed(next, out);
            if (placed.moved != 0) {
                next += placed.moved;
                out = placed.out;
                taken += placed.numbers;
                return true;
            }
            unplaced = unplaced_blocks;
        }
#endif
        const char* const first = next;
        char* const first_out = out;
        std::size_t got = 0;
        held_compares<> held;
        unsigned windows = 0;
        for (; windows < block_windows && got < room; ++windows) {
            const char* const p = next;
            const judged_masks j = judge_at(p);
            if (!reverse_settled(settle_judged(j, j.judged.unsettled), next, out, room - got, got))
                break;
            hold_compares(held, p, j.judged.compare);
        }
        if (any_out_of_range(held, first)) {
            next = first;
            out = first_out;
            got = 0;
            for (unsigned w = 0; w < windows && got < room; ++w)
                if (!reverse_settled(settle_window(next), next, out, room - got, got))
                    break;
        }
        taken += got;
        if (next == first)
            unplaced = 0;  // see unplaced_blocks
        return next != first;
    }
}

// Takes up to count numbers from the source into text, as scan_many
// would (stopping at the first that cannot be read, read saying how many
// were, the source left as scan_many leaves it), and writes the text
// put_number gives each, in reverse order, back from out: the first
// number's text ends at out, the next's just before it, and out is moved
// to the start of the last.  reversed_room(count) bytes below out must be
// free.
inline scan_status take_reversed(int_source& source, std::size_t count, char*& out,
                                 std::size_t& read, many_state& state)
{
    // The output's cursor in a local of its own: through the reference,
    // every byte stored (a char, which may alias anything) would have it
    // loaded from memory again, and each number's place wait on the
    // store of the last one's.
    char* at = out;
    std::uint64_t done = 0;
    unsigned unplaced = 0;  // blocks before the next is placed (place_numbers.h)
    const scan_status status = window_loop(
        source, count, done, state,
        [&at, &unplaced](const char*& next, std::uint64_t room, std::uint64_t& taken) {
            std::size_t more = 0;
            const bool took =
                reverse_windows(next, at, static_cast<std::size_t>(room), more, unplaced);
            taken += more;
            return took;
        },
        [&at](std::int32_t value, std::uint64_t) { put_number_before(at, value); });
    out = at;
    read = static_cast<std::size_t>(done);
    return status;
}

}  // namespace smalltools::SMALLTOOLS_FORM
