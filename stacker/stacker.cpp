#include "stacker.h"

#include <algorithm>
#include <charconv>
#include <new>
#include <stdexcept>

#include "int_format.h"
#include "report.h"

namespace {

const char program[] = "stacker";

// The fit test at index p compares w[1] + ... + w[p-1] + 2 * w[p] (w[0] at
// p = 0) with a strength.  Those sums depend only on p, so they are made
// once; their running maximum never decreases, and the first index where
// it exceeds a strength is where a scan starting at 0 stops.  That turns
// every pass into a binary search.  64-bit sums cannot wrap: a list would
// need 2^32 men to reach the range's edge.
std::vector<std::int64_t> fit_sum_maxima(const std::vector<man>& vman)
{
    std::vector<std::int64_t> maxima(vman.size());
    std::int64_t weight = 0;
    maxima[0] = vman[0].weight;
    for (std::size_t p = 1; p < vman.size(); ++p) {
        weight += vman[p].weight;
        maxima[p] = std::max(maxima[p - 1], weight + vman[p].weight);
    }
    return maxima;
}

// Reads men into vman until the list ends: at a strength of 0, at the
// end of the input, or at anything that is not a 32-bit integer.  Only a
// read error is a failure.
scan_status read_men(int_source& in, std::vector<man>& vman)
{
    man _man;
    for (;;) {
        scan_status status = scan_int(in, _man.weight);
        if (status == scan_status::ok)
            status = scan_int(in, _man.strength);
        if (status == scan_status::read_error)
            return status;
        if (status != scan_status::ok || _man.strength == 0)
            return scan_status::ok;
        vman.push_back(_man);
    }
}

}  // namespace

bool special_sort_function(const man& left, const man& right)
{
    return left.weight < right.weight;
}

std::size_t build_a_tower(const std::vector<man>& vman)
{
    std::size_t counter = 1;
    const std::size_t n = vman.size();
    if (n <= 1)
        return counter;

    const std::vector<std::int64_t> maxima = fit_sum_maxima(vman);
    man current_man = vman[n - 1];
    // Signed, since a pass can set the limit to -1.
    std::ptrdiff_t current_index = static_cast<std::ptrdiff_t>(n) - 1;
    std::ptrdiff_t position = 0;
    bool flag = false;
    do {
        if (counter != 1)
            current_index = position - 1;
        position = 0;
        if (current_index > 0) {
            const std::int64_t strength = current_man.strength;
            if (maxima[0] <= strength)
                flag = true;
            position = std::upper_bound(maxima.begin(),
                                        maxima.begin() + current_index,
                                        strength) -
                       maxima.begin();
        }
        if (flag)
            ++counter;
        if (position > 0)
            current_man = vman[static_cast<std::size_t>(position) - 1];
    } while (current_index > position && flag);
    return counter;
}

int stacker_run(int_source& in, const output& out, std::FILE* err)
{
    std::vector<man> vman;
    std::size_t height;
    try {
        if (read_men(in, vman) == scan_status::read_error)
            return report_failure(err, program, "read error on standard input", in.error);
        // Stable, so men of equal weight stay in input order on every
        // standard library; the lambda lets the comparison be inlined.
        std::stable_sort(vman.begin(), vman.end(), [](const man& l, const man& r) {
            return special_sort_function(l, r);
        });
        // Measured before anything is written, so that running out of
        // memory here cannot leave a listing without its height.
        height = build_a_tower(vman);
    } catch (const std::bad_alloc&) {
        return report_failure(err, program, "out of memory");
    } catch (const std::length_error&) {  // more men than a vector can index
        return report_failure(err, program, "out of memory");
    }

    // The weight, '-', the strength from at most decimal_room bytes on,
    // and the line end; and the height's at most 20 digits.
    char line[2 * decimal_room + 2];
    static_assert(sizeof line >= 20);
    for (std::size_t i = 0; i < vman.size(); ++i) {
        char* at = put_decimal(line, vman[i].weight);
        *at++ = '-';
        at = put_decimal(at, vman[i].strength);
        *at++ = '\n';
        // One write per line, so that a reader on the other end of a pipe
        // or a terminal sees each man as soon as he is listed.
        if (!write_all(out, line, static_cast<std::size_t>(at - line)))
            return report_failure(err, program, "write error", errno);
    }
    char* at = std::to_chars(line, line + sizeof line, height).ptr;
    if (!write_all(out, line, static_cast<std::size_t>(at - line)))
        return report_failure(err, program, "write error", errno);
    return 0;
}
