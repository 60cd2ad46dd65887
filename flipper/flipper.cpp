#include "flipper.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "report.h"
#include "shown.h"
#include "storage.h"

namespace flipper {

using namespace smalltools;

namespace {

// Output is gathered and written in pieces of this size.
constexpr std::size_t output_piece = std::size_t{1} << 20;

void add(message& m, const char* text)
{
    const std::size_t n = std::min(std::strlen(text), message::room - 1 - m.length);
    std::memcpy(m.text + m.length, text, n);
    m.length += n;
    m.text[m.length] = '\0';
}

template <typename Integer>
void add_number(message& m, Integer value)
{
    char digits[24];
    *std::to_chars(digits, digits + sizeof digits - 1, value).ptr = '\0';
    add(m, digits);
}

// The bytes a failed scan looked at, as they go into a message (shown.h),
// and "..." where there were more.
void add_shown(message& m, const token_seen& token, bool quoted)
{
    if (quoted)
        add(m, "\"");
    for (unsigned i = 0; i < token.length; ++i) {
        char escaped[shown_byte_room + 1] = {};
        shown_byte(static_cast<unsigned char>(token.text[i]), escaped);
        add(m, escaped);
    }
    if (token.longer)
        add(m, "...");
    if (quoted)
        add(m, "\"");
}

void add_at_byte(message& m, const token_seen& token)
{
    add(m, " at byte ");
    add_number(m, token.at);
}

}  // namespace

message count_problem(int_source& in, std::uint64_t& number)
{
    std::int64_t count = 0;
    // The slow scan, which says where the count began, even when it is
    // read whole.
    const scan_status status = scan_int_anywhere(in, count);
    const token_seen& token = in.token;
    message m;
    if (status == scan_status::read_error) {
        add(m, read_error_text);
        add(m, ": ");
        add(m, std::strerror(in.error));
        return m;
    }
    if (status == scan_status::ok && count >= 0) {
        number = static_cast<std::uint64_t>(count);
        return m;
    }
    add(m, "expected a count of numbers, found ");
    switch (status) {
    case scan_status::ok:
        add(m, "the negative number ");
        add_number(m, count);
        add_at_byte(m, token);
        break;
    case scan_status::end:
        add(m, "the end of the input");
        break;
    case scan_status::read_error:  // answered above
        break;
    case scan_status::not_number:
        add_shown(m, token, true);
        add_at_byte(m, token);
        break;
    case scan_status::too_small:
        add(m, "the negative number ");
        add_shown(m, token, false);
        add_at_byte(m, token);
        break;
    case scan_status::too_large:
        add_shown(m, token, false);
        add_at_byte(m, token);
        add(m, ", above 9223372036854775807");
        break;
    }
    return m;
}

int report_short_input(std::FILE* err, std::uint64_t number, std::uint64_t read,
                       scan_status status, int error, const token_seen& token)
{
    if (status == scan_status::read_error)
        return report_failure(err, program, read_error_text, error);
    message m;
    add(m, "expected ");
    add_number(m, number);
    add(m, number == 1 ? " number, read " : " numbers, read ");
    add_number(m, read);
    add(m, ": ");
    if (status == scan_status::end) {
        add(m, "the input ended");
    } else if (status == scan_status::not_number) {
        add_shown(m, token, true);
        add_at_byte(m, token);
        add(m, " is not a number");
    } else {
        add_shown(m, token, false);
        add_at_byte(m, token);
        add(m, " is outside the 32-bit range");
    }
    return report_failure(err, program, m.text);
}

namespace {

// Reads the count; on failure reports it and returns false.
bool read_count(int_source& in, std::FILE* err, std::uint64_t& number)
{
    const message problem = count_problem(in, number);
    if (problem.length == 0)
        return true;
    report_failure(err, program, problem.text);
    return false;
}

// Reads up to number integers into mass, stopping at the first that
// cannot be read or when room for more cannot be had (out_of_memory set);
// read says how many were.
scan_status read_numbers(int_source& in, std::uint64_t number, number_storage& mass,
                         std::size_t& read, const storage_steps& steps, bool& out_of_memory)
{
    read = 0;
    many_state many;
    while (read < number) {
        if (read == mass.capacity && !grow(mass, number, steps)) {
            out_of_memory = true;
            return scan_status::ok;
        }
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

// Kept out of line: inlined into stream_path_run, its loop and write_all
// crowd the scanning loop beside it out of its registers (4% more
// instructions for short numbers, since the I/O layer grew write_all).
[[gnu::noinline]] bool write_numbers(const output& out, const std::int32_t* mass,
                                     std::size_t read, char* piece, std::size_t piece_size)
{
    char* const begin = piece;
    // put_number needs number_room bytes wherever it is called.
    char* const last = begin + piece_size - number_room;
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

int stream_path_run(int_source& in, const output& out, std::FILE* err, const storage_steps& steps)
{
    std::uint64_t number = 0;
    if (!read_count(in, err, number))
        return 1;

    number_storage mass;
    std::size_t read = 0;
    bool out_of_memory = false;
    const scan_status status = read_numbers(in, number, mass, read, steps, out_of_memory);
    if (out_of_memory)
        return report_failure(err, program, out_of_memory_text);
    if (status != scan_status::ok)
        return report_short_input(err, number, read, status, in.error, in.token);
    // No number takes more than number_room bytes, nor stores past them;
    // one room more keeps the piece's last room inside it even with no
    // numbers.  From malloc, which fails by returning nothing: an
    // allocation that throws needs memory for the exception too.
    const std::size_t piece_size =
        read < output_piece / number_room ? number_room * (read + 1) : output_piece;
    const std::unique_ptr<char, decltype(&std::free)> piece(
        static_cast<char*>(std::malloc(piece_size)), std::free);
    if (!piece)
        return report_failure(err, program, out_of_memory_text);

    if (!begin_output(out, in))
        return report_failure(err, program, seek_error_text, errno);
    revers(read, mass.data);
    if (!write_numbers(out, mass.data, read, piece.get(), piece_size))
        return report_failure(err, program, write_error_text, errno);
    return 0;
}

}  // namespace flipper
