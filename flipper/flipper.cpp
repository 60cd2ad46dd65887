#include "flipper.h"

#include <algorithm>
#include <cstring>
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

// Eight decimal digits of n < 10^8, most significant first, as the bytes
// of a little-endian word: split into halves of four digits, each of those
// into pairs, each pair into digits, all lanes at once.  The multiply and
// shift pairs are exact divisions by 100 and by 10 for values that small.
std::uint64_t eight_digits(std::uint32_t n)
{
    std::uint64_t x = (n / 10000) | (std::uint64_t{n % 10000} << 32);
    const std::uint64_t hundreds = ((x * 5243) >> 19) & 0x0000007F0000007F;
    x = hundreds | ((x - hundreds * 100) << 16);
    const std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000F;
    x = tens | ((x - tens * 10) << 8);
    return x | 0x3030303030303030;
}

bool write_numbers(std::FILE* out, const std::vector<std::int32_t>& mass,
                   std::vector<char>& piece)
{
    char* const begin = piece.data();
    // put_number needs room for 16 bytes wherever it is called.
    char* const last = begin + piece.size() - 16;
    char* at = begin;
    for (std::size_t i = 0; i < mass.size(); ++i) {
        at = put_number(at, mass[i]);
        if (at > last) {
            const auto size = static_cast<std::size_t>(at - begin);
            if (std::fwrite(begin, 1, size, out) != size)
                return false;
            at = begin;
        }
    }
    return put_and_flush(out, begin, static_cast<std::size_t>(at - begin));
}

}  // namespace

char* put_number(char* at, std::int32_t value)
{
    // Random numbers come in random signs, so the sign costs no branch;
    // and the digits go straight to their places with whole-word stores,
    // never through a buffer read back in pieces it was not written in.
    const bool negative = value < 0;
    const std::uint32_t magnitude =
        negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    unsigned length = 1;
    for (std::uint32_t bound = 10; bound <= 1000000000; bound *= 10)
        length += magnitude >= bound;

    *at = '-';
    at += negative;
    std::uint64_t low = eight_digits(magnitude % 100000000);
    if (length > 8) {
        const std::uint32_t top = magnitude / 100000000;  // 1 to 21
        const unsigned top_length = length - 8;
        const auto pair = static_cast<std::uint16_t>(
            ('0' + top / 10) | (('0' + top % 10) << 8));
        const auto top_digits = static_cast<std::uint16_t>(pair >> (8 * (2 - top_length)));
        std::memcpy(at, &top_digits, sizeof top_digits);
        at += top_length;
        length = 8;
    } else {
        low >>= 8 * (8 - length);  // the leading zeros go
    }
    std::memcpy(at, &low, sizeof low);
    at += length;
    *at = ' ';
    return at + 1;
}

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
