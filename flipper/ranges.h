// The ranges a regular file is cut into for the file path, and the work
// done on one range: finding its cuts and counting its numbers (the first
// pass), combining the counts in order into a plan, and making a planned
// range's text (the second pass).  A descriptor in, values out: nothing
// here starts a thread, takes a lock or allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input_block.h"
#include "int_format.h"
#include "scan_forms.h"

namespace flipper {

// A range holds about this many bytes at most; options ask for fewer.
// Bounds: a range's text takes reversed_room bytes for at most
// most_in_range(range_size) numbers, which must fit a 32-bit size_t.
inline constexpr std::uint64_t largest_range = std::uint64_t{1} << 26;

// The most numbers one range holds.  A range runs from its cut, at or
// past its nominal start, to the next range's cut, found before the
// nominal start after that (else it is too_long), so it spans under
// twice range_size bytes; the scan reads one byte past it, its end cut's
// white space.  Two numbers are parted by white space or by the sign
// the second begins with, so each after the first takes two bytes or
// more: no range holds more than range_size + 1 numbers, and a range's
// text is sized for the numbers it does hold, never for more.
constexpr std::uint64_t most_in_range(std::uint64_t range_size)
{
    return range_size + 2;
}
static_assert(most_in_range(largest_range) <=
              (SIZE_MAX / 2 - smalltools::reversed_margin) / smalltools::number_room,
              "a range's text must fit a size_t with room to spare");

// A search for a cut reads this many bytes first, and twice as many each
// time after, up to a block: the white space it looks for is usually a
// few bytes away.
inline constexpr std::size_t first_look = 256;
static_assert(first_look <= smalltools::int_source::block_size);

// Where the ranges lie.  Range i is meant to start at first + i *
// range_size (its nominal start); its cut is the first white space at or
// after that, and it runs to the next range's cut.  A range with no white
// space before the next one's nominal start is empty: its bytes belong to
// the range before.  White space separates two tokens wherever it is, so
// each range scans as the whole input would there.  Range 0 starts right
// after the count.  A cut is looked for no further than the next range:
// a range whose end is not there holds bytes without white space longer
// than a range, which are left to the stream path, so that no search
// reads on through a file of them.
struct layout {
    int fd;
    std::uint64_t first;  // the first byte after the count
    std::uint64_t size;   // the file's size when the run began
    std::uint64_t range_size;
    std::uint64_t ranges;
    smalltools::pread_function pread_call;

    std::uint64_t nominal(std::uint64_t i) const
    {
        return i >= ranges ? size : first + i * range_size;
    }
};

// What pass 1 learns of one range.
struct range_count {
    std::uint64_t start = 0, end = 0;  // its bytes, [start, end)
    bool empty = false;                // no white space before the next nominal start
    std::uint64_t count = 0;           // its numbers, up to its first failure
    std::uint64_t stop = 0;            // just past what its scan consumed
    smalltools::scan_status status = smalltools::scan_status::end;
    int error = 0;          // a read failed: its errno
    bool lost = false;      // and its start could not be found
    bool shrunk = false;    // the file ended before the range or its cut did
    bool too_long = false;  // no white space in the next range: its end is further
    smalltools::token_seen token{};  // what its failing scan saw, at an offset in the file
};

// Finds range i's cuts and counts its numbers, up to its end or its first
// failure, reading through source (the calling thread's own).
void count_range(const layout& file, std::uint64_t i, smalltools::int_source& source,
                 range_count& r);

// A range as pass 2 makes its text: its bytes and how many of its
// numbers go out.  Every range but the one that holds the count's last
// number goes out whole, and pass 1 found it ending in nothing but white
// space; that one may hold more, which are never read again, and
// last_end is just past the count's last number (find_last_end).
struct range_plan {
    std::uint64_t start, end, count;
    bool holds_last;
    std::uint64_t last_end;
};

// Pass 1's counts, combined in the ranges' order into the plan.
struct plan_builder {
    std::uint64_t number;    // the count read first
    std::uint64_t have = 0;  // numbers planned so far
    std::uint64_t cut;       // where the last non-empty range ended
    range_plan* plan;        // room for every range
    std::uint64_t planned = 0;
    std::uint64_t stop;      // just past what the last range combined consumed
    std::uint64_t largest = 0;  // the most numbers any planned range holds
};

enum class combined {
    more,       // the next range is needed
    all_there,  // the count's last number is planned
    too_few,    // the input holds fewer numbers: the range's status says why
    changed,    // the file changed while pass 1 read it
    too_long,   // a range runs on past the next without white space
};

// Adds range i (counted as r) to the plan.  Each range must start where
// the one before it ended, or the file changed between the two searches:
// so no two ranges overlap and none leaves a gap.
combined add_range(plan_builder& builder, const layout& file, std::uint64_t i,
                   const range_count& r);

enum class text_result { made, changed, read_error };

// The end of pass 1, for the range that holds the count's last number:
// reads the range up to that number, through source, and sets last_end
// just past it; changed if the range no longer holds that many numbers.
text_result find_last_end(const layout& file, range_plan& range, smalltools::int_source& source,
                          int& error);

// Reads the planned range's numbers anew and writes their text in
// reverse order in room (reversed_room(range.count) bytes), setting
// text and length to where it lies there.
// A range that goes out whole is scanned again whole, so any difference
// from what pass 1 found there (the count, how it ends, the white space
// at its cuts, the file ending early) says that the file has changed;
// the text is then not made.  The range that holds the count's last
// number is read only up to that number and the byte that ends it, as
// one CPU would read it, and that number must end where pass 1 found it
// ending: whatever follows, changed or gone, is not looked at.  stop is
// set just past the count's last number in the range.
text_result make_text(const layout& file, const range_plan& range,
                      smalltools::int_source& source, char* room, const char*& text,
                      std::size_t& length, std::uint64_t& stop, int& error);

}  // namespace flipper
