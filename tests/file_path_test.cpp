// flipper over a regular file, in-process, with ranges a few bytes long so
// that small inputs reach every kind of cut.  The stream path over the
// same bytes is the oracle: the output, the message, the status and the
// offset it leaves (just past what it consumed) must all be the same.
#include <atomic>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "failing_source.h"
#include "file_run.h"
#include "ranges.h"

using namespace smalltools;
using namespace flipper;

namespace {

// Ranges of every size from one byte up to past the input (or, if
// sampled, of the short sizes and a few others), with two and three
// workers, from the file's start and from an offset within it.
void expect_as_stream(const std::string& input, bool sampled = false)
{
    const file_run expected = run_stream(input);
    for (std::size_t range = 1; range <= input.size() + 1;
         range += sampled && range >= 8 ? range / 2 : 1)
        for (unsigned workers : {2u, 3u})
            for (std::size_t skip : {std::size_t{0}, std::size_t{5}})
                expect_same(run_file(input, range, workers, skip), expected,
                            '"' + input + "\" in ranges of " + std::to_string(range) + ", " +
                                std::to_string(workers) + " workers, from " +
                                std::to_string(skip));
}

struct row {
    const char* name;
    std::string input;
    std::string out;
    std::string err;
};

const std::vector<row> rows = {
    {"five", "5 1 2 3 4 5", "5 4 3 2 1 ", ""},
    {"count_zero", "0 1 2", "", ""},
    {"count_one", "1 -7 8", "-7 ", ""},
    {"one_more_than_there_are", "4 1 2 3", "",
     "flipper: expected 4 numbers, read 3: the input ended\n"},
    {"numbers_past_the_count_unread", "2 10 20 30 x 40", "20 10 ", ""},
    {"failure_before_the_last_number", "4 11 22 x 33 44", "",
     "flipper: expected 4 numbers, read 2: \"x\" at byte 8 is not a number\n"},
    {"failure_right_after_the_last_number", "3 11 22 33x", "33 22 11 ", ""},
    {"out_of_range_late", "3 11 22 2147483648", "",
     "flipper: expected 3 numbers, read 2: 2147483648 at byte 8 is outside the 32-bit range\n"},
    {"failure_in_a_later_range", "3 1 2 3 4 5 6 7 8 9 -99999999999", "3 2 1 ", ""},
    {"a_token_longer_than_ranges", "2 0000000000000000000000000000000042 -5", "-5 42 ", ""},
    {"a_huge_number_among_them", "3 1 99999999999999999999999999 3", "",
     "flipper: expected 3 numbers, read 1: 99999999999999999999... at byte 4 is outside the 32-bit "
     "range\n"},
    {"a_long_run_of_white_space", "2 1" + std::string(40, ' ') + "2", "2 1 ", ""},
    {"every_c_white_space", "4\t1\n2\v3\f4\r", "4 3 2 1 ", ""},
    {"crlf", "3\r\n-1\r\n2\r\n-3\r\n", "-3 2 -1 ", ""},
    {"signs_right_after_digits", "4 1-2+3-4", "-4 3 -2 1 ", ""},
    {"a_lone_sign", "3 1 2 - 3", "",
     "flipper: expected 3 numbers, read 2: \"- \" at byte 6 is not a number\n"},
    {"a_sign_after_digits_then_space", "3 1 2- 3", "",
     "flipper: expected 3 numbers, read 2: \"- \" at byte 5 is not a number\n"},
    {"count_missing", "   ", "", "flipper: expected a count of numbers, found the end of the input\n"},
    {"count_not_a_number", "x 1", "", "flipper: expected a count of numbers, found \"x\" at byte 0\n"},
    {"count_negative", "-2 1 2", "", "flipper: expected a count of numbers, found the negative number -2 at byte 0\n"},
    {"count_right_before_a_sign", "2-1-2", "-2 -1 ", ""},
};

void PrintTo(const row& r, std::ostream* os) { *os << r.name; }

class file_path_rows : public testing::TestWithParam<row> {};

TEST_P(file_path_rows, as_stream)
{
    const row& r = GetParam();
    const file_run stream = run_stream(r.input);
    ASSERT_EQ(stream.got.out, r.out);
    ASSERT_EQ(stream.got.err, r.err);
    expect_as_stream(r.input);
}

INSTANTIATE_TEST_SUITE_P(file_path, file_path_rows, testing::ValuesIn(rows),
                         [](const auto& info) { return std::string(info.param.name); });

// Random inputs of every kind of token and separator, short enough that
// every range size is tried on each.
TEST(file_path, random_inputs_as_stream)
{
    std::mt19937 rng(16);
    const std::vector<std::string> tokens = {"0", "7", "-3", "+12", "2147483647", "-2147483648",
                                            "00042", "123456789", "-0", "2147483648", "x", "-"};
    const std::vector<std::string> separators = {" ", "  ", "\n", "\r\n", "\t", "", "\v\f"};
    for (int round = 0; round < 200; ++round) {
        const int numbers = static_cast<int>(rng() % 12);
        std::string input = std::to_string(numbers - 1 + static_cast<int>(rng() % 3));
        for (int i = 0; i < numbers + 2; ++i) {
            // Rarely a token that is no number, so that most runs succeed.
            const std::size_t kinds = rng() % 8 == 0 ? tokens.size() : tokens.size() - 3;
            input += separators[rng() % (i == 0 ? separators.size() - 2 : separators.size())];
            input += tokens[rng() % kinds];
        }
        expect_as_stream(input, true);
        if (HasFailure())
            return;
    }
}

// Every range's text goes out in order, with the default workers and
// range size, past several ranges and slots in flight.
TEST(file_path, many_ranges_with_the_defaults)
{
    std::mt19937 rng(17);
    std::string input = "600000";
    for (int i = 0; i < 600001; ++i)
        input += ' ' + std::to_string(static_cast<std::int32_t>(rng()) >> (rng() % 32));
    const file_run expected = run_stream(input);
    ASSERT_EQ(expected.got.status, 0);
    const int fd = input_file(input);
    const file_run got = run_file(fd, file_setup{});
    close(fd);
    EXPECT_EQ(got.got.status, 0);
    EXPECT_EQ(got.got.err, "");
    EXPECT_TRUE(got.got.out == expected.got.out) << got.got.out.size() << " bytes against "
                                                 << expected.got.out.size();
    EXPECT_EQ(got.offset, expected.offset);
}

// 300 numbers of three digits each, so that a change to one byte falls
// inside a number.
std::string three_digit_numbers()
{
    std::string input = "300";
    for (int i = 0; i < 300; ++i)
        input += ' ' + std::to_string(100 + i);
    return input;
}

// A file changed between the passes is never written as if it had not
// been: the run stops with a message of its own, having written at most
// what it had read before the change.
struct change_row {
    const char* name;
    std::function<void(int fd, const std::string& input)> change;
};

const std::vector<change_row> change_rows = {
    {"shrinks", [](int fd, const std::string& input) {
         ASSERT_EQ(ftruncate(fd, static_cast<off_t>(input.size() / 2)), 0);
     }},
    {"empties", [](int fd, const std::string&) { ASSERT_EQ(ftruncate(fd, 0), 0); }},
    // Every space a digit: the cuts are no longer white space.
    {"white_space_becomes_digits", [](int fd, const std::string& input) {
         std::string changed = input;
         for (std::size_t i = 4; i < changed.size(); ++i)
             if (changed[i] == ' ')
                 changed[i] = '1';
         ASSERT_EQ(pwrite(fd, changed.data(), changed.size(), 0),
                   static_cast<ssize_t>(changed.size()));
     }},
    {"a_number_becomes_a_word", [](int fd, const std::string& input) {
         ASSERT_EQ(pwrite(fd, "x", 1, static_cast<off_t>(input.size() - 2)), 1);
     }},
    {"a_number_splits_in_two", [](int fd, const std::string& input) {
         ASSERT_EQ(pwrite(fd, " ", 1, static_cast<off_t>(input.size() - 2)), 1);
     }},
};

void PrintTo(const change_row& r, std::ostream* os) { *os << r.name; }

class file_changes : public testing::TestWithParam<change_row> {};

TEST_P(file_changes, between_the_passes)
{
    const std::string input = three_digit_numbers();
    std::string expected;
    for (int i = 299; i >= 0; --i)
        expected += std::to_string(100 + i) + ' ';
    for (std::size_t range : {std::size_t{7}, std::size_t{64}, std::size_t{1000}}) {
        const int fd = input_file(input);
        file_setup options;
        options.range_size = range;
        options.workers = 3;
        options.between_passes = [&] { GetParam().change(fd, input); };
        const file_run got = run_file(fd, options);
        close(fd);
        EXPECT_EQ(got.got.status, 1) << range;
        EXPECT_EQ(got.got.err, "flipper: the input changed while it was read\n") << range;
        EXPECT_EQ(got.got.out, expected.substr(0, got.got.out.size())) << range;
        EXPECT_EQ(got.offset, 0) << range;
    }
}

// Changes between the passes at the places only one check sees, in ranges
// of 2 bytes from byte 1: in "3 1 2 3 4 5" the range holding the count's
// last number (byte 6) is [5, 7), its end cut the space at byte 7; in
// "3 1 2 345" it is [5, 9), running to the end of the file.  That range
// is read only up to the count's last number and the byte that ends it,
// which must end where it did: what follows may change or go.  A change
// that keeps every range's count, how its scan ends and its cuts is not
// seen: that range is written as the second pass reads it.
struct late_change_row {
    const char* name;
    std::string input;
    std::function<void(int fd)> change;
    std::string out;
    std::string err;
    long long offset;
};

void PrintTo(const late_change_row& r, std::ostream* os) { *os << r.name; }

const std::vector<late_change_row> late_change_rows = {
    {"the_cut_after_the_last_number_becomes_a_digit", "3 1 2 3 4 5",
     [](int fd) { ASSERT_EQ(pwrite(fd, "9", 1, 7), 1); }, "",
     "flipper: the input changed while it was read\n", 0},
    {"the_cut_before_the_last_number_becomes_a_digit", "3 1 2 3 4 5",
     [](int fd) { ASSERT_EQ(pwrite(fd, "9", 1, 5), 1); }, "",
     "flipper: the input changed while it was read\n", 0},
    {"the_last_number_cut_short", "3 1 2 345", [](int fd) { ASSERT_EQ(ftruncate(fd, 8), 0); }, "",
     "flipper: the input changed while it was read\n", 0},
    {"cut_right_past_the_last_number", "3 1 2 3 4 5",
     [](int fd) { ASSERT_EQ(ftruncate(fd, 7), 0); }, "3 2 1 ", "", 7},
    {"a_word_right_past_the_last_number", "3 1 2 3 4 5",
     [](int fd) { ASSERT_EQ(pwrite(fd, "x", 1, 8), 1); }, "3 2 1 ", "", 7},
    {"a_digit_changed_for_another", "3 1 2 3 4 5",
     [](int fd) { ASSERT_EQ(pwrite(fd, "7", 1, 4), 1); }, "3 7 1 ", "", 7},
};

class late_changes : public testing::TestWithParam<late_change_row> {};

TEST_P(late_changes, between_the_passes)
{
    const late_change_row& r = GetParam();
    const int fd = input_file(r.input);
    file_setup options;
    options.range_size = 2;
    options.workers = 2;
    options.between_passes = [&] { r.change(fd); };
    const file_run got = run_file(fd, options);
    close(fd);
    EXPECT_EQ(got.got.out, r.out);
    EXPECT_EQ(got.got.err, r.err);
    EXPECT_EQ(got.got.status, r.err.empty() ? 0 : 1);
    EXPECT_EQ(got.offset, r.offset);
}

INSTANTIATE_TEST_SUITE_P(file_path, late_changes, testing::ValuesIn(late_change_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// A file cut to end just past the count's last number, or past the white
// space after it, before either pass: the answer is one CPU's on the
// bytes that are left, whatever followed that number (a word, or more
// numbers) and however the file is cut into ranges.
TEST(file_path, a_file_cut_right_past_the_last_number)
{
    const std::string head = "3 1 2 3 ";
    for (const std::string filler : {"x ", "7 "})
        for (const std::size_t cut : {std::size_t{7}, std::size_t{8}})
            for (const bool before_counting : {true, false})
                for (const std::size_t range : {std::size_t{3}, std::size_t{1} << 19}) {
                    std::string input = head;
                    while (input.size() < (std::size_t{2} << 20))
                        input += filler;
                    const int fd = input_file(input);
                    file_setup options;
                    options.range_size = range;
                    options.workers = 3;
                    const auto cut_it = [fd, cut] {
                        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(cut)), 0);
                    };
                    (before_counting ? options.before_counting : options.between_passes) = cut_it;
                    const file_run got = run_file(fd, options);
                    close(fd);
                    const std::string what = filler + " cut to " + std::to_string(cut) +
                                             (before_counting ? " before" : " between") +
                                             " the passes, ranges of " + std::to_string(range);
                    expect_same(got, run_stream(input.substr(0, cut)), what);
                    EXPECT_EQ(got.got.out, "3 2 1 ") << what;
                    EXPECT_EQ(got.offset, 7) << what;
                }
}

// A file that shrinks after its size was taken, before the first pass
// reads it, is found out by that pass: a range that ends early.  A bad
// token before the point it was cut at comes first, as it does for one
// CPU, and is reported as the token.
TEST(file_path, a_file_that_shrinks_before_the_first_pass)
{
    std::string bad_token = three_digit_numbers();
    bad_token[300] = 'x';  // the first digit of the 75th number
    const std::string at_x = "expected 300 numbers, read 74: \"x\" at byte 300 is not a number";
    for (const auto& [input, message] :
         {std::pair{three_digit_numbers(), std::string("the input changed while it was read")},
          std::pair{bad_token, at_x}})
        for (std::size_t range : {std::size_t{7}, std::size_t{1000}}) {
            const int fd = input_file(input);
            file_setup options;
            options.range_size = range;
            options.workers = 3;
            const auto half = static_cast<off_t>(input.size() / 2);
            options.before_counting = [fd, half] { ASSERT_EQ(ftruncate(fd, half), 0); };
            const file_run got = run_file(fd, options);
            close(fd);
            EXPECT_EQ(got.got.status, 1) << range;
            EXPECT_EQ(got.got.err, "flipper: " + message + "\n") << range;
            EXPECT_EQ(got.got.out, "") << range;
        }
}

// Bytes read through the file path's seams, for the two tests below.
std::atomic<std::uint64_t> bytes_read{0};

ssize_t counted_pread(int fd, void* data, std::size_t size, off_t at)
{
    const ssize_t n = pread(fd, data, size, at);
    bytes_read += n > 0 ? static_cast<std::uint64_t>(n) : 0;
    return n;
}

ssize_t counted_read(int fd, void* data, std::size_t size)
{
    const ssize_t n = read(fd, data, size);
    bytes_read += n > 0 ? static_cast<std::uint64_t>(n) : 0;
    return n;
}

file_setup counting(std::size_t range_size, unsigned workers)
{
    file_setup options;
    options.range_size = range_size;
    options.workers = workers;
    options.pread_call = counted_pread;
    options.read_call = counted_read;
    bytes_read = 0;
    return options;
}

// Output into the input file itself (flipper 0<>f 1>&0) is what one CPU
// makes of it: the numbers read first, then written where reading
// stopped, here the file's end; the file path would write over bytes its
// second pass has yet to read.
TEST(file_path, output_into_the_input_file)
{
    const std::string input = three_digit_numbers();
    const file_run was = run_stream(input);
    const int fd = input_file(input);
    file_setup options = counting(8, 3);
    options.smallest = 0;
    std::FILE* const err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(flipper_run(fd, output{fd}, err, options, options), 0);
    EXPECT_EQ(std::ftell(err), 0);
    std::fclose(err);
    std::string now(input.size() + was.got.out.size() + 1, '\0');
    now.resize(static_cast<std::size_t>(pread(fd, now.data(), now.size(), 0)));
    close(fd);
    EXPECT_EQ(now, input + was.got.out);
}

// The count's last number, then megabytes with no white space: the
// answer is one CPU's, and what is read past that number is a bounded
// look-ahead, the same however far the bytes go on.
TEST(file_path, reading_stops_near_the_count_last_number)
{
    const std::string head = "5 1 2 3 4 5 ";
    const file_run was = run_stream(head + 'x');
    for (char filler : {'x', '\0'})
        for (std::size_t tail : {std::size_t{1} << 20, std::size_t{8} << 20}) {
            const std::string input = head + std::string(tail, filler);
            const int fd = input_file(input);
            const file_run got = run_file(fd, counting(4096, 3));
            close(fd);
            expect_same(got, was, "a tail of " + std::to_string(tail));
            // The count's block, each worker's look-ahead of four ranges,
            // and the stream path's block.
            EXPECT_LT(bytes_read, std::uint64_t{256} << 10) << tail;
        }
}

// The two passes read the file about twice: a cut search reads a few
// hundred bytes, not a block.
TEST(file_path, two_passes_read_the_file_about_twice)
{
    std::string input = "1000000";
    for (int i = 0; i < 1000000; ++i)
        input += ' ' + std::to_string(i % 1000);
    const int fd = input_file(input);
    constexpr std::size_t range = std::size_t{1} << 16;
    const file_run got = run_file(fd, counting(range, 3));
    close(fd);
    EXPECT_EQ(got.got.status, 0);
    const std::uint64_t ranges = (input.size() + range - 1) / range;
    // Both passes, the count's block, the range that holds the count's
    // last number once more (where that number ends), and at each range
    // two searches and the two bytes at its cuts.
    EXPECT_LE(bytes_read, 2 * input.size() + int_source::block_size + 2 * range +
                              ranges * (2 * first_look + 2));
}

// A read that fails in either pass is a read error, with the system's
// reason, and nothing is written: the descriptor is made one open only
// for writing, where every pread fails with EBADF (make_unreadable).
TEST(file_path, a_read_error_in_either_pass)
{
    const std::string input = three_digit_numbers();
    for (bool first_pass : {true, false})
        for (std::size_t range : {std::size_t{7}, std::size_t{1000}}) {
            const int fd = input_file(input);
            const auto unreadable = [fd] { make_unreadable(fd); };
            file_setup options;
            options.range_size = range;
            options.workers = 3;
            (first_pass ? options.before_counting : options.between_passes) = unreadable;
            const file_run got = run_file(fd, options);
            close(fd);
            EXPECT_EQ(got.got.status, 1) << first_pass << ' ' << range;
            EXPECT_EQ(got.got.err, "flipper: read error on standard input: Bad file descriptor\n")
                << first_pass << ' ' << range;
            EXPECT_EQ(got.got.out, "") << first_pass << ' ' << range;
        }
}

INSTANTIATE_TEST_SUITE_P(file_path, file_changes, testing::ValuesIn(change_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// What is appended after the count's last number was never going to be
// read: the run goes on as if the file had stayed as it was.
TEST(file_path, growth_past_the_last_number_does_not_matter)
{
    const std::string input = "3 1 2 3 4 5";
    const int fd = input_file(input);
    file_setup options;
    options.range_size = 2;
    options.workers = 2;
    options.between_passes = [&] { ASSERT_EQ(pwrite(fd, " 6 7 8", 6, 11), 6); };
    const file_run got = run_file(fd, options);
    close(fd);
    EXPECT_EQ(got.got.status, 0);
    EXPECT_EQ(got.got.out, "3 2 1 ");
    EXPECT_EQ(got.offset, 7);
}

// A long stretch of numbers with no white space between them cannot be
// cut; the stream path takes it, with the same result.
TEST(file_path, numbers_without_white_space_take_the_stream_path)
{
    std::string input = "400 ", expected;
    for (int i = 1; i <= 400; ++i) {
        input += i % 2 ? '-' : '+';
        input += std::to_string(i);
    }
    for (int i = 400; i >= 1; --i) {
        if (i % 2)
            expected += '-';
        expected += std::to_string(i) + ' ';
    }
    for (std::size_t range : {std::size_t{8}, std::size_t{100}}) {
        const file_run got = run_file(input, range, 2);
        EXPECT_EQ(got.got.status, 0);
        EXPECT_EQ(got.got.out, expected);
        EXPECT_EQ(got.offset, static_cast<long long>(input.size()));
    }
}

// A failed write stops the run, with what went out before it a prefix of
// the output; a short write is carried on.  Either way every number was
// read, and the offset is left past the last, as on the stream path.
TEST(file_path, write_faults)
{
    std::string input = "2000", expected;
    for (int i = 0; i < 2000; ++i)
        input += ' ' + std::to_string(i * 7919);
    for (int i = 1999; i >= 0; --i)
        expected += std::to_string(i * 7919) + ' ';
    for (int at : {1, 2, 5}) {
        for (write_fault kind : {write_fault::fail, write_fault::short_write}) {
            const int fd = input_file(input);
            file_setup options;
            options.range_size = 1000;
            options.workers = 3;
            plan_write_fault(kind, at);
            const file_run got = run_file(fd, options, faulty_write);
            close(fd);
            EXPECT_EQ(got.offset, static_cast<long long>(input.size())) << at;
            if (kind == write_fault::fail) {
                EXPECT_EQ(got.got.status, 1) << at;
                EXPECT_EQ(got.got.err, "flipper: write error: Input/output error\n") << at;
                EXPECT_EQ(got.got.out, expected.substr(0, got.got.out.size())) << at;
                EXPECT_LT(got.got.out.size(), expected.size()) << at;
            } else {
                EXPECT_EQ(got.got.status, 0) << at;
                EXPECT_EQ(got.got.out, expected) << at;
            }
        }
    }
}

// What is not a regular file with bytes in it takes the stream path, and
// so does a file whose offset is at or past its end.
TEST(file_path, offset_at_the_end_reads_nothing)
{
    const int fd = input_file("3 1 2 3");
    ASSERT_EQ(lseek(fd, 100, SEEK_SET), 100);
    file_setup options;
    options.range_size = 2;
    options.workers = 2;
    const file_run got = run_file(fd, options);
    close(fd);
    EXPECT_EQ(got.got.status, 1);
    EXPECT_EQ(got.got.err, "flipper: expected a count of numbers, found the end of the input\n");
    EXPECT_EQ(got.offset, 100);
}

// A pipe either path writes to, and one the stream path reads, is made
// at least 256 KiB, and one that is larger is left as it is; the answer
// is the same either way.
TEST(file_path, pipes_are_widened_never_narrowed)
{
    constexpr int widened = 1 << 18;
    int control[2];
    ASSERT_EQ(pipe(control), 0);
    const bool allowed = fcntl(control[0], F_SETPIPE_SZ, 2 * widened) >= 0;
    close(control[0]);
    close(control[1]);
    if (!allowed) {
        GTEST_SKIP() << "this user may widen no pipe here";
    }
    const std::string input = "3 1 -2 3 4";
    enum class piped { input, output_of_the_stream_path, output_of_the_file_path };
    for (const piped which :
         {piped::input, piped::output_of_the_stream_path, piped::output_of_the_file_path})
        for (const int before : {0, 2 * widened}) {
            SCOPED_TRACE(static_cast<int>(which) * 10 + (before != 0));
            int ends[2];
            ASSERT_EQ(pipe(ends), 0);
            if (before != 0) {
                ASSERT_GE(fcntl(ends[0], F_SETPIPE_SZ, before), 0);
            }
            const int was = fcntl(ends[0], F_GETPIPE_SZ);
            ASSERT_TRUE(before == 0 ? was < widened : was > widened) << was;
            file_setup setup;
            if (which == piped::output_of_the_file_path) {
                setup.smallest = 0;
                setup.range_size = 3;
                setup.workers = 2;
            }
            const int file = memfd_create("file_path_pipes", MFD_CLOEXEC);
            ASSERT_GE(file, 0);
            int in = file, out = ends[1];
            if (which == piped::input) {
                ASSERT_EQ(write(ends[1], input.data(), input.size()),
                          static_cast<ssize_t>(input.size()));
                close(ends[1]);
                in = ends[0];
                out = file;
            } else {
                ASSERT_EQ(pwrite(file, input.data(), input.size(), 0),
                          static_cast<ssize_t>(input.size()));
            }
            std::FILE* const err = std::tmpfile();
            ASSERT_NE(err, nullptr);
            EXPECT_EQ(flipper_run(in, output{out}, err, setup, setup), 0);
            EXPECT_EQ(std::ftell(err), 0);
            std::fclose(err);
            std::string got(64, '\0');
            got.resize(static_cast<std::size_t>(
                which == piped::input ? pread(file, got.data(), got.size(), 0)
                                      : read(ends[0], got.data(), got.size())));
            EXPECT_EQ(got, "3 -2 1 ");
            EXPECT_EQ(fcntl(ends[0], F_GETPIPE_SZ), before == 0 ? widened : was);
            close(ends[0]);
            if (which != piped::input)
                close(ends[1]);
            close(file);
        }
}

}  // namespace
