// The many-number scans (scan_many.h, scan_count.h, reversed_text.h) are
// written once and compiled once for each form of the primitives
// (scan_primitives.h), each in the form's namespace and, for the wider
// forms, for the form's instructions (forms/form_*.cpp).  This is what
// they share, and the table that holds each form's three scans: the
// program uses the widest its processor has, chosen on the first call,
// and the tests run every one it has against the portable form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>

#include "input_block.h"
#include "int_format.h"
#include "scan_one.h"
#include "scan_primitives.h"

namespace smalltools {

// What the many-number scans carry from one call to the next over the
// same input.  Where a window takes no number (signs, long numbers), none
// is tried for the next window_pause numbers, so such input pays for one
// try in that many.
struct many_state {
    unsigned pause = 0;  // numbers to read one by one before the next window
};

inline constexpr unsigned window_pause = 64;

// A 32-bit number has at most this many digits but for leading zeros.
// Those with fewer are all in range, and so are those that begin with a
// 0 or a 1 (below 2 * 10^9); the rest of that length are compared.
inline constexpr unsigned int32_digits = 10;
static_assert(std::numeric_limits<std::int32_t>::digits10 + 1 == int32_digits);
static_assert(std::numeric_limits<std::int32_t>::max() >= 1999999999);

// The copy of a number's text moves the sixteen bytes that end with its
// space, so the text and the space fit in them.
inline constexpr std::size_t copied_bytes = 16;
static_assert(number_room <= copied_bytes, "a number's text and its space fit one copy");
static_assert(copied_bytes <= widest_load, "the copy's load stays inside the block's margin");

// The most bytes the reversed text stores before the text it writes: a
// copy's, or the 64 of the texts of several numbers put at once.
inline constexpr std::size_t reversed_margin = 64;
static_assert(copied_bytes <= reversed_margin);

// The room take_reversed needs below the end it writes back from.
constexpr std::size_t reversed_room(std::size_t count)
{
    return reversed_margin + number_room * count;
}

// Puts value's text and its space just before out, and moves out to it.
inline void put_number_before(char*& out, std::int32_t value)
{
    char text[number_room];
    const auto length = static_cast<std::size_t>(put_number(text, value) - text);
    out -= length;
    std::memcpy(out, text, length);
}

// One form's scans, each as its header describes it.
struct scan_form {
    const char* name;
    bool (*runs_here)();  // whether this processor has the form's instructions
    scan_status (*scan_many)(int_source& source, std::int32_t* out, std::size_t count,
                             std::size_t& read, many_state& state);
    scan_status (*count_many)(int_source& source, std::uint64_t& count, many_state& state);
    scan_status (*take_reversed)(int_source& source, std::size_t count, char*& out,
                                 std::size_t& read, many_state& state);
};

// Every form this build holds, narrowest first: portable everywhere, then
// native where that is sse2, then the wider forms on x86-64.
std::span<const scan_form* const> built_forms();

// A build made to time the narrower forms end to end may stop the choice
// at one of them (SMALLTOOLS_WIDEST_FORM); empty where it does not.
#if defined(SMALLTOOLS_WIDEST_FORM)
inline constexpr std::string_view widest_form_allowed = SMALLTOOLS_WIDEST_FORM;
#else
inline constexpr std::string_view widest_form_allowed;
#endif

// The widest form of built_forms that runs here and is no wider than
// widest_form_allowed, chosen once.
const scan_form& chosen_form();

// The three scans in the chosen form.
inline scan_status scan_many(int_source& source, std::int32_t* out, std::size_t count,
                             std::size_t& read, many_state& state)
{
    return chosen_form().scan_many(source, out, count, read, state);
}

inline scan_status count_many(int_source& source, std::uint64_t& count, many_state& state)
{
    return chosen_form().count_many(source, count, state);
}

inline scan_status take_reversed(int_source& source, std::size_t count, char*& out,
                                 std::size_t& read, many_state& state)
{
    return chosen_form().take_reversed(source, count, out, read, state);
}

}  // namespace smalltools
