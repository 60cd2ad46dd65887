#include "flipper.h"

#include <algorithm>
#include <new>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "report.h"
#include "int_format.h"

namespace {

const char program[] = "flipper";

// The numbers' storage: malloc's, so that growing it is a realloc, which
// glibc does for large blocks by moving pages (mremap), not by copying
// them, and nothing is zero-filled before the numbers are stored.
struct free_memory {
    void operator()(void* p) const { std::free(p); }
};
using number_storage = std::unique_ptr<std::int32_t[], free_memory>;

// Room grows with what has been read, from a few KiB, never past the
// count: a count that claims far more than the input holds costs nothing.
// The count is 64-bit on every machine: where a size is 32 bits, a count
// beyond what one can say is not cut down; room for it runs out of memory.
bool grow(number_storage& mass, std::size_t& capacity, std::uint64_t number)
{
    constexpr std::size_t first = 1024;
    const std::uint64_t want = std::min<std::uint64_t>(
        number, capacity < first ? first : 2 * std::uint64_t{capacity});
    if (want > SIZE_MAX / sizeof(std::int32_t))
        return false;
    void* grown = std::realloc(mass.get(), static_cast<std::size_t>(want) * sizeof(std::int32_t));
    if (grown == nullptr)
        return false;
    static_cast<void>(mass.release());
    mass.reset(static_cast<std::int32_t*>(grown));
    capacity = static_cast<std::size_t>(want);
    return true;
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

// Reads up to number integers into mass, stopping at the first that
// cannot be read; size says how many were.
scan_status read_numbers(int_source& in, std::uint64_t number, number_storage& mass,
                         std::size_t& size)
{
    std::size_t capacity = 0;
    size = 0;
    while (size < number) {
        if (size == capacity && !grow(mass, capacity, number))
            throw std::bad_alloc();
        // Straight into the storage, up to its end, so the loop tests
        // neither the count nor the room per number.
        std::int32_t* const slot = mass.get() + size;
        const std::size_t count = capacity - size;
        for (std::size_t i = 0; i < count; ++i) {
            const scan_status status = scan_int(in, slot[i]);
            if (status != scan_status::ok) {
                size += i;
                return status;
            }
        }
        size = capacity;
    }
    return scan_status::ok;
}

// put_number, inlined where flipper's output loop calls it.
[[gnu::always_inline]] inline char* put_digits(char* at, std::int32_t value)
{
    at = put_decimal(at, value);
    *at = ' ';
    return at + 1;
}

bool write_numbers(const output& out, const std::int32_t* mass, std::size_t size,
                   std::vector<char>& piece)
{
    char* const begin = piece.data();
    // put_digits needs room for 16 bytes wherever it is called.
    char* const last = begin + piece.size() - 16;
    char* at = begin;
    for (const std::int32_t *next = mass, *end = mass + size; next != end; ++next) {
        at = put_digits(at, *next);
        if (at > last) {
            if (!write_all(out, begin, static_cast<std::size_t>(at - begin)))
                return false;
            at = begin;
        }
    }
    return write_all(out, begin, static_cast<std::size_t>(at - begin));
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

int flipper_run(int_source& in, const output& out, std::FILE* err)
{
    std::uint64_t number = 0;
    if (!read_count(in, err, number))
        return 1;

    number_storage mass;
    std::size_t size = 0;
    std::vector<char> piece;
    try {
        scan_status status = read_numbers(in, number, mass, size);
        if (status == scan_status::read_error)
            return report_failure(err, program, "read error", in.error);
        if (status != scan_status::ok) {
            const std::string what = "expected " + std::to_string(number) +
                                     " numbers, read " + std::to_string(size) + ": " +
                                     why_short(status);
            return report_failure(err, program, what.c_str());
        }
        // A number takes at most 12 bytes, and the last store 16.
        piece.resize(size < output_piece / 12 ? 12 * size + 16 : output_piece);
    } catch (const std::bad_alloc&) {
        return report_failure(err, program, "out of memory");
    }

    revers(size, mass.get());
    if (!write_numbers(out, mass.get(), size, piece))
        return report_failure(err, program, "write error", errno);
    return 0;
}
