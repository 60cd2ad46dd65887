#include "stacker.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>

#include "int_format.h"
#include "report.h"

namespace stacker {

using namespace smalltools;

namespace {

const char program[] = "stacker";

// The list of men while it is read, grown by doubling; men[0, size) are
// the men, contiguous and in input order.
struct man_list {
    man* men = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    reallocate_function reallocate;

    explicit man_list(reallocate_function r) : reallocate(r) {}
    man_list(const man_list&) = delete;
    man_list& operator=(const man_list&) = delete;
    ~man_list() { std::free(men); }
};

// The first growth holds this many men; each after doubles the room.
constexpr std::size_t first_men = 1024;

// Room for one more man; false if it cannot be had.
bool make_room(man_list& list)
{
    if (list.size < list.capacity)
        return true;
    const std::size_t most = SIZE_MAX / sizeof(man);
    if (list.capacity > most / 2)
        return false;
    const std::size_t grown = std::max(first_men, 2 * list.capacity);
    void* const at = list.reallocate(list.men, grown * sizeof(man));
    if (at == nullptr)
        return false;
    list.men = static_cast<man*>(at);
    list.capacity = grown;
    return true;
}
// The fit test at index p compares w[1] + ... + w[p-1] + 2 * w[p] (w[0] at
// p = 0) with a strength.  Those sums depend only on p, so they are made
// once, into maxima (room for every man); their running maximum never
// decreases, and the first index where it exceeds a strength is where a
// scan starting at 0 stops.  That turns every pass into a binary search.
// 64-bit sums cannot wrap: a list would need 2^32 men to reach the
// range's edge.
void fit_sum_maxima(std::span<const man> vman, std::int64_t* maxima)
{
    std::int64_t weight = 0;
    maxima[0] = vman[0].weight;
    for (std::size_t p = 1; p < vman.size(); ++p) {
        weight += vman[p].weight;
        maxima[p] = std::max(maxima[p - 1], weight + vman[p].weight);
    }
}

// Merges the sorted runs [first, middle) and [middle, last), men of equal
// weight keeping their order, through buffer: room for the shorter run,
// which is never more than half of the list.
void merge_through(man* first, man* middle, man* last, man* buffer)
{
    if (middle - first <= last - middle) {
        man* const buffer_end = std::copy(first, middle, buffer);
        man* from = buffer;
        man* to = first;
        while (from != buffer_end && middle != last)
            *to++ = special_sort_function(*middle, *from) ? *middle++ : *from++;
        std::copy(from, buffer_end, to);
    } else {
        man* from = std::copy(middle, last, buffer);
        man* to = last;
        while (from != buffer && middle != first)
            *--to = special_sort_function(*(from - 1), *(middle - 1)) ? *--middle : *--from;
        std::copy_backward(buffer, from, to);
    }
}

// The same in place, by rotations: O(n log n) for a merge, so the sort
// is O(n log^2 n), for when the buffer cannot be had.  The recursion
// halves the longer run at each level: under 2 * 64 frames deep.
void merge_in_place(man* first, man* middle, man* last)
{
    const std::size_t left = static_cast<std::size_t>(middle - first),
                      right = static_cast<std::size_t>(last - middle);
    if (left == 0 || right == 0)
        return;
    if (left + right == 2) {
        if (special_sort_function(*middle, *first))
            std::swap(*first, *middle);
        return;
    }
    man *left_cut, *right_cut;
    if (left > right) {
        left_cut = first + left / 2;
        right_cut = std::lower_bound(middle, last, *left_cut, special_sort_function);
    } else {
        right_cut = middle + right / 2;
        left_cut = std::upper_bound(first, middle, *right_cut, special_sort_function);
    }
    man* const new_middle = std::rotate(left_cut, middle, right_cut);
    merge_in_place(first, left_cut, new_middle);
    merge_in_place(new_middle, right_cut, last);
}

// Sorts men by weight, stably, so that men of equal weight stay in input
// order on every standard library: runs of run_length by insertion, then
// merged in pairs, through a buffer of half the list (the shorter run of
// each pair) where one can be had, in place where not.
void sort_men(man* men, std::size_t n, reallocate_function reallocate)
{
    constexpr std::size_t run_length = 16;
    for (std::size_t at = 0; at < n; at += run_length) {
        man* const end = men + std::min(n, at + run_length);
        for (man* next = men + at + 1; next < end; ++next)
            std::rotate(std::upper_bound(men + at, next, *next, special_sort_function), next,
                        next + 1);
    }
    man* const buffer =
        n > run_length ? static_cast<man*>(reallocate(nullptr, n / 2 * sizeof(man))) : nullptr;
    for (std::size_t width = run_length; width < n; width *= 2)
        for (std::size_t at = 0; at + width < n; at += 2 * width) {
            man* const first = men + at;
            man* const middle = first + width;
            man* const last = men + std::min(n, at + 2 * width);
            if (!special_sort_function(*middle, *(middle - 1)))
                continue;  // already in order
            if (buffer != nullptr)
                merge_through(first, middle, last, buffer);
            else
                merge_in_place(first, middle, last);
        }
    std::free(buffer);
}

// Reads men into vman until the list ends: at a strength of 0, at the
// end of the input, or at anything that is not a 32-bit integer.  Only a
// read error, or no room for the next man (out_of_memory), is a failure.
scan_status read_men(int_source& in, man_list& vman, bool& out_of_memory)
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
        if (!make_room(vman)) {
            out_of_memory = true;
            return scan_status::ok;
        }
        vman.men[vman.size++] = _man;
    }
}

}  // namespace

bool special_sort_function(const man& left, const man& right)
{
    return left.weight < right.weight;
}

std::size_t build_a_tower(std::span<const man> vman, reallocate_function reallocate)
{
    std::size_t counter = 1;
    const std::size_t n = vman.size();
    if (n <= 1)
        return counter;

    if (n > SIZE_MAX / sizeof(std::int64_t))
        return 0;
    const auto maxima = static_cast<std::int64_t*>(reallocate(nullptr, n * sizeof(std::int64_t)));
    if (maxima == nullptr)
        return 0;
    fit_sum_maxima(vman, maxima);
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
            position = std::upper_bound(maxima, maxima + current_index, strength) - maxima;
        }
        if (flag)
            ++counter;
        if (position > 0)
            current_man = vman[static_cast<std::size_t>(position) - 1];
    } while (current_index > position && flag);
    std::free(maxima);
    return counter;
}

int stacker_run_input(int_source& in, const output& out, std::FILE* err,
                      reallocate_function reallocate)
{
    man_list list(reallocate);
    bool out_of_memory = false;
    if (read_men(in, list, out_of_memory) == scan_status::read_error)
        return report_failure(err, program, read_error_text, in.error);
    if (out_of_memory)
        return report_failure(err, program, out_of_memory_text);
    sort_men(list.men, list.size, reallocate);
    const std::span<const man> vman(list.men, list.size);
    // Measured before anything is written, so that running out of memory
    // here cannot leave a listing without its height.
    const std::size_t height = build_a_tower(vman, reallocate);
    if (height == 0)
        return report_failure(err, program, out_of_memory_text);

    if (!begin_output(out, in))
        return report_failure(err, program, seek_error_text, errno);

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
            return report_failure(err, program, write_error_text, errno);
    }
    char* at = std::to_chars(line, line + sizeof line, height).ptr;
    if (!write_all(out, line, static_cast<std::size_t>(at - line)))
        return report_failure(err, program, write_error_text, errno);
    return 0;
}

int stacker_run(int fd, const output& out, std::FILE* err, lseek_function lseek_call)
{
    static int_source in;  // the block is 64 KiB: kept off the stack
    source_from_fd(in, fd);
    output to = out;
    to.after_input = same_regular_file(fd, out.fd) && shares_offset(fd, out.fd);
    int status = stacker_run_input(in, to, err);
    // After a read error nothing of the input is known to be consumed.
    if (in.error == 0 && !give_back_unread(in, lseek_call) && status == 0)
        status = report_failure(err, program, seek_error_text, errno);
    return status;
}

}  // namespace stacker
