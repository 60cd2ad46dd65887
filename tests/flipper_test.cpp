#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "capture.h"
#include "failing_source.h"
#include "flipper.h"
#include "int_format.h"

using namespace smalltools;
using namespace flipper;

namespace {

std::string expected_text(std::int32_t value)
{
    char text[16];
    char* end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end) + ' ';
}

std::string put_text(std::int32_t value)
{
    char field[32];
    char* end = put_number(field, value);
    return std::string(field, end);
}

TEST(put_number, matches_to_chars)
{
    std::vector<std::int32_t> values = {0, INT32_MIN, INT32_MAX, INT32_MIN + 1};
    // The table of short numbers, and one past it on each side.
    for (std::int32_t v = -100; v <= 100; ++v)
        values.push_back(v);
    // Every length, at both its ends, with both signs.
    for (std::int64_t power = 1; power <= 1000000000; power *= 10)
        for (std::int64_t v : {power - 1, power, power + 1})
            for (std::int64_t sign : {1, -1})
                values.push_back(static_cast<std::int32_t>(sign * v));
    std::mt19937 rng(7);
    for (int i = 0; i < 200000; ++i)
        values.push_back(static_cast<std::int32_t>(rng()) >> (rng() % 32));
    for (std::int32_t value : values)
        ASSERT_EQ(put_text(value), expected_text(value)) << value;
}

TEST(revers, reverses_whole_and_keeps_middle)
{
    for (std::size_t n = 0; n < 8; ++n) {
        std::vector<std::int32_t> mass(n + 1, -1);  // one past the count, untouched
        for (std::size_t i = 0; i < n; ++i)
            mass[i] = static_cast<std::int32_t>(i);
        EXPECT_EQ(revers(n, mass.data()), 0);
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(mass[i], static_cast<std::int32_t>(n - 1 - i)) << n;
        EXPECT_EQ(mass[n], -1) << n;
    }
}

// The formatter's count of digits, from the leading zero bytes of its
// digit word or the branch at 10^8, at both sides of every power of ten.
TEST(put_decimal, length_at_every_power_of_ten)
{
    auto length = [](std::int32_t value) {
        char field[32];
        return static_cast<unsigned>(put_decimal(field, value) - field);
    };
    EXPECT_EQ(length(0), 1u);
    std::int32_t power = 1;
    for (unsigned digits = 1; digits <= 9; ++digits) {
        power *= 10;
        EXPECT_EQ(length(power - 1), digits) << power - 1;
        EXPECT_EQ(length(power), digits + 1) << power;
    }
    EXPECT_EQ(length(INT32_MIN), 11u);  // ten digits and the sign
}

captured run_on(int_source& source, write_function write_call = nullptr)
{
    return capture(
        [&](const output& out, std::FILE* err) { return stream_path_run(source, out, err); },
        write_call);
}

captured run_on(const std::string& input, write_function write_call = nullptr)
{
    static int_source source;
    source_from_memory(source, input.data(), input.size());
    return run_on(source, write_call);
}

// Numbers of every length, enough that the output takes several of the
// pieces it is written in, with the pieces' ends falling mid-number.
struct long_run {
    std::string input, expected;
};

long_run long_run_of(std::size_t count)
{
    std::mt19937 rng(11);
    std::vector<std::int32_t> numbers(count);
    for (auto& n : numbers)
        n = static_cast<std::int32_t>(rng()) >> (rng() % 32);
    long_run r{std::to_string(count), ""};
    for (std::int32_t n : numbers)
        r.input += ' ' + std::to_string(n);
    for (auto n = numbers.rbegin(); n != numbers.rend(); ++n)
        r.expected += expected_text(*n);
    return r;
}

// Every stage of the storage's growth, made small: the first block, its
// doubling, the move into a mapping and the mapping's growth by mremap,
// each several times over, must keep every number.  Sixteen of the
// system's pages stand for the huge page, so that the kernel's mappings
// are not all aligned to it, and the mapping holds that many bytes of
// numbers and doubles from there.
TEST(flipper, every_stage_of_the_storage_keeps_the_numbers)
{
    const auto page = 16 * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const storage_steps small{4, 16, 64, page};
    const std::size_t per_page = page / sizeof(std::int32_t);
    for (std::size_t count : {std::size_t{3}, std::size_t{4}, std::size_t{5}, std::size_t{15},
                              std::size_t{16}, std::size_t{17}, per_page, per_page + 1,
                              9 * per_page + 5}) {
        std::string input = std::to_string(count), expected;
        for (std::size_t i = 0; i < count; ++i)
            input += ' ' + std::to_string(i * 7 + 1);
        for (std::size_t i = count; i-- > 0;)
            expected += std::to_string(i * 7 + 1) + ' ';
        static int_source source;
        source_from_memory(source, input.data(), input.size());
        const captured got = capture([&](const output& out, std::FILE* err) {
            return stream_path_run(source, out, err, small);
        });
        EXPECT_EQ(got.status, 0) << count;
        EXPECT_EQ(got.err, "") << count;
        EXPECT_TRUE(got.out == expected) << count;
    }
}

TEST(flipper, output_longer_than_one_piece_loses_nothing)
{
    const long_run r = long_run_of(400000);
    ASSERT_GT(r.expected.size(), std::size_t{2} << 20);
    const captured got = run_on(r.input);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    EXPECT_TRUE(got.out == r.expected) << got.out.size() << " bytes against "
                                       << r.expected.size();
}

// A write that fails ends the run with its reason, after a prefix of the
// output; one that writes less than it was given, or is interrupted by a
// signal before writing anything, is carried on; one that writes nothing
// and says nothing is a full device, and is not taken for progress (that
// would spin for ever).
struct write_row {
    write_fault kind;
    int status;
    const char* err;
};

const std::vector<write_row> write_rows = {
    {write_fault::fail, 1, "flipper: write error: Input/output error\n"},
    {write_fault::short_write, 0, ""},
    {write_fault::interrupted, 0, ""},
    {write_fault::nothing, 1, "flipper: write error: No space left on device\n"},
};

TEST(flipper, write_faults_on_every_piece)
{
    const long_run r = long_run_of(400000);
    for (const write_row& row : write_rows)
        for (int at : {1, 2, 3}) {
            plan_write_fault(row.kind, at);
            const captured got = run_on(r.input, faulty_write);
            const std::string what =
                "fault " + std::to_string(static_cast<int>(row.kind)) + " at " + std::to_string(at);
            EXPECT_EQ(got.status, row.status) << what;
            EXPECT_EQ(got.err, row.err) << what;
            if (row.status == 0) {
                EXPECT_TRUE(got.out == r.expected) << what;
            } else {
                EXPECT_EQ(got.out, r.expected.substr(0, got.out.size())) << what;
                EXPECT_LT(got.out.size(), r.expected.size()) << what;
            }
        }
}

// Nothing past the count's last number is read: the input stays where a
// later reader of the same descriptor would expect it.
TEST(flipper, reads_no_further_than_the_last_number)
{
    const std::string input = "2 1 2 3 4";
    static int_source source;
    source_from_memory(source, input.data(), input.size());
    const captured got = run_on(source);
    EXPECT_EQ(got.out, "2 1 ");
    EXPECT_EQ(consumed(source), 5u);
}

// Ctrl-D at a terminal ends the input, and a number typed after it is
// not one of the numbers.
TEST(flipper, nothing_is_read_after_the_input_ends)
{
    const int fd = messages_source({"2 12", "", "34\n"});
    static int_source source;
    source_from_fd(source, fd);
    const captured got = run_on(source);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, "flipper: expected 2 numbers, read 1: the input ended\n");
    close(fd);
}

// The count is read, then reading fails: the error is reported and no
// number is written.
TEST(flipper, read_error_after_the_count)
{
    static int_source source;
    source_failing_after(source, "3 1 2");
    const captured got = run_on(source);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, "flipper: read error on standard input: Bad file descriptor\n");
}

}  // namespace
