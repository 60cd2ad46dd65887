#include "flipper.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "report.h"
#include "word.h"

namespace {

const char program[] = "flipper";

// Room for the numbers grows in steps.  First 1 Mi numbers (4 MiB),
// whatever the count claims, so a false count costs little.  If they all come,
// room for up to 64 Mi at once: address space, which the kernel backs with
// memory page by page as numbers arrive, so the vector is copied only once,
// while small, and an honest count costs 4 bytes a number.  Past that the
// room doubles.  Never more than the count.
// The count is 64-bit on every machine: where a size is 32 bits, a count
// beyond it is not cut down but runs out of memory, as it would anywhere.
std::size_t room_for(std::size_t read, std::uint64_t number)
{
    constexpr std::size_t first = std::size_t{1} << 20, second = std::size_t{1} << 26;
    const std::uint64_t want = read < first ? first : read < second ? second : 2 * std::uint64_t{read};
    return static_cast<std::size_t>(std::min({number, want, std::uint64_t{SIZE_MAX / 4}}));
}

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
bool read_count(int_source& in, std::FILE* err, std::uint64_t& number)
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
    number = static_cast<std::uint64_t>(count);
    return true;
}

// Reads up to number integers, stopping at the first that cannot be read.
scan_status read_numbers(int_source& in, std::uint64_t number,
                         std::vector<std::int32_t>& mass)
{
    // Numbers are scanned straight into the vector, a batch at a time, so
    // the loop tests neither size nor capacity per number.
    constexpr std::size_t batch = 65536;
    while (mass.size() < number) {
        const std::size_t from = mass.size();
        if (from == mass.capacity()) {
            const std::size_t room = room_for(from, number);
            if (room <= from)
                throw std::bad_alloc();
            mass.reserve(room);
        }
        mass.resize(from + static_cast<std::size_t>(
                               std::min<std::uint64_t>({batch, mass.capacity() - from, number - from})));
        std::int32_t* const slot = mass.data() + from;
        const std::size_t count = mass.size() - from;
        for (std::size_t i = 0; i < count; ++i) {
            const scan_status status = scan_int(in, slot[i]);
            if (status != scan_status::ok) {
                mass.resize(from + i);
                return status;
            }
        }
    }
    return scan_status::ok;
}

// "00", "01", ... "99", for the digits above the lowest eight.
constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536"
    "37383940414243444546474849505152535455565758596061626364656667686970717273"
    "7475767778798081828384858687888990919293949596979899";

// The pair for n as the two low bytes of a word, the first lowest.
std::uint64_t pair_at(std::uint32_t n)
{
    return static_cast<unsigned char>(digit_pairs[2 * n]) |
           static_cast<std::uint64_t>(static_cast<unsigned char>(digit_pairs[2 * n + 1])) << 8;
}

// Eight decimal digits of n < 10^8 as a word, the first digit in the
// lowest byte, a pair of digits at a time.
std::uint64_t eight_digits(std::uint32_t n)
{
    const std::uint32_t high = n / 10000, low = n % 10000;
    return pair_at(high / 100) | pair_at(high % 100) << 16 |
           pair_at(low / 100) << 32 | pair_at(low % 100) << 48;
}

// put_number, inlined where flipper's output loop calls it.
[[gnu::always_inline]] inline char* put_digits(char* at, std::int32_t value)
{
    // Random numbers come in random signs, so the sign costs no branch;
    // and the digits go straight to their places with whole-word stores,
    // never through a buffer read back in pieces it was not written in.
    const bool negative = value < 0;
    const std::uint32_t magnitude =
        negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    static constexpr std::uint32_t power_of_ten[10] = {
        1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    // The count of digits from the count of bits: 1233 / 4096 is log10(2)
    // to four places, so the guess is the count of digits or one less.
    const std::uint32_t nonzero = magnitude | 1;
    const unsigned guess = (static_cast<unsigned>(std::bit_width(nonzero)) * 1233) >> 12;
    unsigned length = guess + 1 - (nonzero < power_of_ten[guess]);

    *at = '-';
    at += negative;
    std::uint64_t low = eight_digits(magnitude % 100000000);
    if (length > 8) {
        const std::uint32_t top = magnitude / 100000000;  // 1 to 21
        const unsigned top_length = length - 8;
        std::memcpy(at, digit_pairs + 2 * top + (2 - top_length), 2);
        at += top_length;
        length = 8;
    } else {
        low >>= 8 * (8 - length);  // the leading zeros go
    }
    store_le64(at, low);
    at += length;
    *at = ' ';
    return at + 1;
}

bool write_numbers(std::FILE* out, const std::vector<std::int32_t>& mass,
                   std::vector<char>& piece)
{
    char* const begin = piece.data();
    // put_digits needs room for 16 bytes wherever it is called.
    char* const last = begin + piece.size() - 16;
    char* at = begin;
    // Plain pointers: the stores through at may alias anything, and would
    // make the vector's own pointers be read again for every number.
    for (const std::int32_t *next = mass.data(), *end = next + mass.size(); next != end;
         ++next) {
        at = put_digits(at, *next);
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
    return put_digits(at, value);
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
    std::uint64_t number = 0;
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
        // A number takes at most 12 bytes, and the last store 16.
        piece.resize(mass.size() < output_piece / 12 ? 12 * mass.size() + 16 : output_piece);
    } catch (const std::bad_alloc&) {
        return report_failure(err, program, "out of memory");
    } catch (const std::length_error&) {  // more than a vector can index
        return report_failure(err, program, "out of memory");
    }

    revers(mass.size(), mass.data());
    if (!write_numbers(out, mass, piece))
        return report_failure(err, program, "write error", errno);
    return 0;
}
