#include "flipper.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "report.h"
#include "storage.h"

namespace {

// Output is gathered and written in pieces of this size.
constexpr std::size_t output_piece = std::size_t{1} << 20;

}  // namespace

namespace {

// The bytes a failed scan looked at, as they go into a message: printable
// ASCII as it is, anything else (and a quote or backslash) escaped, and
// "..." where there were more.
std::string shown(const token_seen& token, bool quoted)
{
    std::string text = quoted ? "\"" : "";
    for (unsigned i = 0; i < token.length; ++i) {
        const auto byte = static_cast<unsigned char>(token.text[i]);
        if (byte == '"' || byte == '\\') {
            text += '\\';
            text += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7F) {
            text += static_cast<char>(byte);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    if (token.longer)
        text += "...";
    if (quoted)
        text += '"';
    return text;
}

std::string at_byte(const token_seen& token)
{
    return " at byte " + std::to_string(token.at);
}

}  // namespace

std::string count_problem(int_source& in, std::uint64_t& number)
{
    std::int64_t count = 0;
    // The slow scan, which says where the count began, even when it is
    // read whole.
    const scan_status status = scan_int_anywhere(in, count);
    const token_seen& token = in.token;
    std::string found;
    switch (status) {
    case scan_status::ok:
        if (count < 0)
            found = "the negative number " + std::to_string(count) + at_byte(token);
        break;
    case scan_status::end:
        found = "the end of the input";
        break;
    case scan_status::not_number:
        found = shown(token, true) + at_byte(token);
        break;
    case scan_status::too_small:
        found = "the negative number " + shown(token, false) + at_byte(token);
        break;
    case scan_status::too_large:
        found = shown(token, false) + at_byte(token) + ", above 9223372036854775807";
        break;
    case scan_status::read_error:
        return std::string("read error on standard input: ") + std::strerror(in.error);
    }
    if (!found.empty())
        return "expected a count of numbers, found " + found;
    number = static_cast<std::uint64_t>(count);
    return {};
}

int report_short_input(std::FILE* err, std::uint64_t number, std::uint64_t read,
                       scan_status status, int error, const token_seen& token)
{
    if (status == scan_status::read_error)
        return report_failure(err, program, "read error on standard input", error);
    std::string what = "expected " + std::to_string(number) + (number == 1 ? " number" : " numbers") +
                       ", read " + std::to_string(read) + ": ";
    if (status == scan_status::end)
        what += "the input ended";
    else if (status == scan_status::not_number)
        what += shown(token, true) + at_byte(token) + " is not a number";
    else
        what += shown(token, false) + at_byte(token) + " is outside the 32-bit range";
    return report_failure(err, program, what.c_str());
}

namespace {

// Reads the count; on failure reports it and returns false.
bool read_count(int_source& in, std::FILE* err, std::uint64_t& number)
{
    const std::string problem = count_problem(in, number);
    if (problem.empty())
        return true;
    report_failure(err, program, problem.c_str());
    return false;
}

// Reads up to number integers into mass, stopping at the first that
// cannot be read; read says how many were.
scan_status read_numbers(int_source& in, std::uint64_t number, number_storage& mass,
                         std::size_t& read, const storage_steps& steps)
{
    read = 0;
    many_state many;
    while (read < number) {
        if (read == mass.capacity && !grow(mass, number, steps))
            throw std::bad_alloc();
        // Straight into the storage, up to its end, so the loop tests
        // neither the count nor the room per number.
        std::size_t more = 0;
        const scan_status status =
            scan_many(in, mass.data + read, mass.capacity - read, more, many);
        read += more;
        if (status != scan_status::ok)
            return status;
    }
    return scan_status::ok;
}

bool write_numbers(const output& out, const std::int32_t* mass, std::size_t read,
                   std::vector<char>& piece)
{
    char* const begin = piece.data();
    // put_number needs number_room bytes wherever it is called.
    char* const last = begin + piece.size() - number_room;
    char* at = begin;
    for (const std::int32_t *next = mass, *end = mass + read; next != end; ++next) {
        at = put_number(at, *next);
        if (at > last) {
            if (!write_all(out, begin, static_cast<std::size_t>(at - begin)))
                return false;
            at = begin;
        }
    }
    return write_all(out, begin, static_cast<std::size_t>(at - begin));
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

int flipper_run(int_source& in, const output& out, std::FILE* err, const storage_steps& steps)
{
    std::uint64_t number = 0;
    if (!read_count(in, err, number))
        return 1;

    number_storage mass;
    std::size_t read = 0;
    std::vector<char> piece;
    try {
        const scan_status status = read_numbers(in, number, mass, read, steps);
        if (status != scan_status::ok)
            return report_short_input(err, number, read, status, in.error, in.token);
        // No number takes more than number_room bytes, nor stores past
        // them; one room more keeps the piece's last room inside it even
        // with no numbers.
        piece.resize(read < output_piece / number_room ? number_room * (read + 1) : output_piece);
    } catch (const std::bad_alloc&) {
        return report_failure(err, program, "out of memory");
    }

    revers(read, mass.data);
    if (!write_numbers(out, mass.data, read, piece))
        return report_failure(err, program, "write error", errno);
    return 0;
}
