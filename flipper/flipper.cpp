#include "flipper.h"

#include <algorithm>
#include <charconv>
#include <new>
#include <string>
#include <vector>

#include "report.h"

namespace {

const char program[] = "flipper";

// Room set aside before any number is read: the count is only a claim,
// and a false one must not cost more than this.
constexpr std::size_t reserve_up_front = std::size_t{1} << 20;

// Output is gathered and written in pieces of this size.
constexpr std::size_t output_piece = std::size_t{1} << 20;

const char* why_short(scan_status status)
{
    switch (status) {
    case scan_status::end:
        return "the input ended";
    case scan_status::not_number:
        return "a token is not a number";
    default:
        return "a number is outside the 32-bit range";
    }
}

// Reads the count; on failure reports it and returns false.
bool read_count(int_source& in, std::FILE* err, std::size_t& number)
{
    std::int64_t count = 0;
    const char* what = nullptr;
    switch (scan_int(in, count)) {
    case scan_status::ok:
        if (count < 0)
            what = "expected a count of numbers, found a negative number";
        break;
    case scan_status::end:
        what = "expected a count of numbers, found the end of the input";
        break;
    case scan_status::not_number:
        what = "expected a count of numbers, found something else";
        break;
    case scan_status::too_small:
        what = "expected a count of numbers, found a negative number";
        break;
    case scan_status::too_large:
        what = "expected a count of numbers, found a number above 9223372036854775807";
        break;
    case scan_status::read_error:
        report_failure(err, program, "read error", in.error);
        return false;
    }
    if (what != nullptr) {
        report_failure(err, program, what);
        return false;
    }
    number = static_cast<std::size_t>(count);
    return true;
}

// Reads up to number integers.  The vector grows with what is actually
// read, never past the count, so an honest count costs no spare room.
scan_status read_numbers(int_source& in, std::size_t number,
                         std::vector<std::int32_t>& mass)
{
    mass.reserve(std::min(number, reserve_up_front));
    while (mass.size() < number) {
        std::int32_t value;
        scan_status status = scan_int(in, value);
        if (status != scan_status::ok)
            return status;
        if (mass.size() == mass.capacity())
            mass.reserve(std::min(number, 2 * mass.capacity()));
        mass.push_back(value);
    }
    return scan_status::ok;
}

bool write_numbers(std::FILE* out, const std::vector<std::int32_t>& mass,
                   std::vector<char>& piece)
{
    // "-2147483648 " is the longest a number can take.
    constexpr std::size_t longest = 12;
    char* const begin = piece.data();
    char* const last = begin + piece.size() - longest;
    char* at = begin;
    for (std::size_t i = 0; i < mass.size(); ++i) {
        at = std::to_chars(at, at + longest, mass[i]).ptr;
        *at++ = ' ';
        if (at > last) {
            if (std::fwrite(begin, 1, static_cast<std::size_t>(at - begin), out) !=
                static_cast<std::size_t>(at - begin))
                return false;
            at = begin;
        }
    }
    return put_and_flush(out, begin, static_cast<std::size_t>(at - begin));
}

}  // namespace

int revers(std::size_t number, std::int32_t* mass)
{
    const std::size_t half = number / 2;
    for (std::size_t index = 0; index < half; ++index) {
        std::int32_t temp_value = mass[index];
        mass[index] = mass[number - index - 1];
        mass[number - index - 1] = temp_value;
    }
    return 0;
}

int flipper_run(int_source& in, std::FILE* out, std::FILE* err)
{
    std::size_t number = 0;
    if (!read_count(in, err, number))
        return 1;

    std::vector<std::int32_t> mass;
    std::vector<char> piece;
    try {
        scan_status status = read_numbers(in, number, mass);
        if (status == scan_status::read_error)
            return report_failure(err, program, "read error", in.error);
        if (status != scan_status::ok) {
            const std::string what = "expected " + std::to_string(number) +
                                     " numbers, read " + std::to_string(mass.size()) +
                                     ": " + why_short(status);
            return report_failure(err, program, what.c_str());
        }
        piece.resize(output_piece);
    } catch (const std::bad_alloc&) {
        return report_failure(err, program, "out of memory");
    }

    revers(number, mass.data());
    if (!write_numbers(out, mass, piece))
        return report_failure(err, program, "write error", errno);
    return 0;
}
