#include "ranges.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "int_scan.h"

namespace flipper {

using namespace smalltools;

namespace {

enum class search { found, none, ended, failed };

// The first white space in [from, until) of the file, into at: none if
// there is none (at is until), ended if the file ends first (at is where),
// failed if a read fails (at is where, error its errno).  The bytes are
// read into room, which the caller has free, first_look of them first.
search find_space(const layout& file, std::uint64_t from, std::uint64_t until, char* bytes,
                  std::size_t room, std::uint64_t& at, int& error)
{
    for (std::size_t look = first_look; from < until; look = std::min(2 * look, room)) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(look, until - from));
        const ssize_t n =
            pread_some(file.pread_call, file.fd, bytes, want, static_cast<off_t>(from));
        at = from;
        if (n < 0) {
            error = errno;
            return search::failed;
        }
        if (n == 0)
            return search::ended;
        const char* const space = std::find_if(bytes, bytes + n, is_c_space);
        if (space != bytes + n) {
            at = from + static_cast<std::uint64_t>(space - bytes);
            return search::found;
        }
        from += static_cast<std::uint64_t>(n);
    }
    at = until;
    return search::none;
}

// Where the scan of a range that ends at end stops reading: past the cut,
// the white space the next range starts with, so that a failing scan sees
// the byte after its token as the whole input would.
std::uint64_t through_cut(const layout& file, std::uint64_t end)
{
    return end == file.size ? end : end + 1;
}

// Whether the byte at is white space; changed if the file ends first.
text_result space_at(const layout& file, std::uint64_t at, int& error)
{
    char byte;
    const ssize_t n = pread_some(file.pread_call, file.fd, &byte, 1, static_cast<off_t>(at));
    if (n < 0) {
        error = errno;
        return text_result::read_error;
    }
    return n == 1 && is_c_space(byte) ? text_result::made : text_result::changed;
}

}  // namespace

void count_range(const layout& file, std::uint64_t i, int_source& source, range_count& r)
{
    r = range_count{};
    const std::uint64_t from = file.nominal(i), to = file.nominal(i + 1);
    // The block is free until the range is scanned.
    char* const bytes = source.buffer;
    constexpr std::size_t room = sizeof source.buffer;
    std::uint64_t start = from;
    if (i != 0) {
        switch (find_space(file, from, to, bytes, room, start, r.error)) {
        case search::found:
            break;
        case search::none:
            r.empty = true;
            r.start = r.end = r.stop = to;
            return;
        case search::ended:
            r.shrunk = r.empty = true;
            r.start = r.end = r.stop = start;
            return;
        case search::failed:
            r.status = scan_status::read_error;
            r.lost = true;
            r.start = r.end = r.stop = start;
            return;
        }
    }
    r.start = r.stop = start;
    // The end: the next range's cut, looked for in the next range alone.
    std::uint64_t end = file.size;
    int end_error = 0;
    if (i + 1 < file.ranges) {
        switch (find_space(file, to, file.nominal(i + 2), bytes, room, end, end_error)) {
        case search::found:
            break;
        case search::none:
            if (i + 2 < file.ranges) {
                r.too_long = true;
                return;
            }
            break;  // the next range is the last and empty: this one runs to the end
        case search::ended:
            r.shrunk = true;
            break;
        case search::failed:
            break;  // the scan fails there too, unless it fails first
        }
    }
    r.end = end;
    source_from_range(source, file.fd, start, end_error != 0 ? end : through_cut(file, end),
                      file.pread_call, end_error);
    many_state many;
    r.status = count_many(source, r.count, many);
    r.error = source.error;
    r.shrunk = r.shrunk || range_cut_short(source);
    r.stop = start + consumed(source);
    r.token = source.token;
    r.token.at += start;  // an offset in the file
}

combined add_range(plan_builder& builder, const layout& file, std::uint64_t i,
                   const range_count& r)
{
    if (r.lost)
        return combined::too_few;
    // The cut before this range lies at or past its nominal end if the
    // range is empty, and at its start if not.
    if (r.empty ? builder.cut < file.nominal(i + 1) : r.start != builder.cut)
        return combined::changed;
    const bool last = i + 1 == file.ranges;
    if (r.empty)
        return r.shrunk ? combined::changed : last ? combined::too_few : combined::more;
    if (r.too_long)
        return combined::too_long;
    builder.cut = r.end;
    builder.stop = r.stop;
    const std::uint64_t take = std::min(r.count, builder.number - builder.have);
    builder.have += take;
    builder.plan[builder.planned++] = {r.start, r.end, take, builder.have == builder.number, 0};
    builder.largest = std::max(builder.largest, take);
    // What comes first in the file decides, as it does for one CPU: the
    // count's last number, then a failure of the scan, then the file
    // found shorter than it was.
    if (builder.have == builder.number)
        return combined::all_there;
    if (r.status != scan_status::end)
        return combined::too_few;
    if (r.shrunk)
        return combined::changed;
    return last ? combined::too_few : combined::more;
}

text_result find_last_end(const layout& file, range_plan& range, int_source& source, int& error)
{
    source_from_range(source, file.fd, range.start, through_cut(file, range.end), file.pread_call);
    // The values are not kept: a few at a time through a small buffer.
    std::int32_t values[256];
    many_state many;
    std::uint64_t left = range.count;
    for (scan_status status = scan_status::ok; left != 0 && status == scan_status::ok;) {
        std::size_t read = 0;
        status = scan_many(source, values, static_cast<std::size_t>(std::min<std::uint64_t>(
                                               left, std::size(values))),
                           read, many);
        left -= read;
    }
    if (source.error != 0) {
        error = source.error;
        return text_result::read_error;
    }
    range.last_end = range.start + consumed(source);
    return left == 0 ? text_result::made : text_result::changed;
}

text_result make_text(const layout& file, const range_plan& range, int_source& source,
                      char* room, const char*& text, std::size_t& length, std::uint64_t& stop,
                      int& error)
{
    const bool whole = !range.holds_last;
    text_result cuts = text_result::made;
    if (range.start != file.first)
        cuts = space_at(file, range.start, error);
    if (cuts == text_result::made && whole && range.end != file.size)
        cuts = space_at(file, range.end, error);
    if (cuts != text_result::made)
        return cuts;
    // No more than most_in_range numbers: the room fits a size_t.
    const auto count = static_cast<std::size_t>(range.count);
    source_from_range(source, file.fd, range.start, through_cut(file, range.end), file.pread_call);
    char* const end = room + reversed_room(count);
    char* start = end;
    std::size_t read = 0;
    many_state many;
    scan_status status = take_reversed(source, count, start, read, many);
    stop = range.start + consumed(source);
    std::uint64_t total = read;
    if (whole && status == scan_status::ok)
        status = count_many(source, total, many);
    if (source.error != 0) {
        error = source.error;
        return text_result::read_error;
    }
    if (whole ? total != count || status != scan_status::end || range_cut_short(source)
              : read != count || stop != range.last_end)
        return text_result::changed;
    text = start;
    length = static_cast<std::size_t>(end - start);
    return text_result::made;
}

}  // namespace flipper
