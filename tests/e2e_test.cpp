// The programs as a user runs them: each row is a name, the bytes on
// standard input, the exact bytes expected on standard output and on
// standard error, and the exit status.  Every row runs twice, once with
// standard input a pipe and once a regular file.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

struct row {
    const char* name;
    const char* program;
    std::string input;
    std::string out;
    std::string err;
    int status;
};

const std::vector<row> rows = {
    // stacker
    {"stacker_five_men_in_order", STACKER, "1 5 2 5 3 5 4 5 5 5 0 0",
     "1-5\n2-5\n3-5\n4-5\n5-5\n3", "", 0},
    {"stacker_sorts_by_weight", STACKER, "5 10 3 7 8 2 0 0",
     "3-7\n5-10\n8-2\n1", "", 0},
    {"stacker_first_pair_ends_list", STACKER, "9 0", "1", "", 0},
    {"stacker_empty_input", STACKER, "", "1", "", 0},
    {"stacker_only_white_space", STACKER, " \n\t\r\v\f", "1", "", 0},
    {"stacker_single_man_negative_strength", STACKER, "4 -2 0 0", "4--2\n1", "", 0},
    {"stacker_no_terminator", STACKER, "2 2 1 1", "1-1\n2-2\n2", "", 0},
    {"stacker_every_c_white_space", STACKER, "1\t2\v\f\r\n3 4 0 0",
     "1-2\n3-4\n2", "", 0},
    {"stacker_signs_and_leading_zeros", STACKER, "+0007 +0003 -0 -2 0 0",
     "0--2\n7-3\n2", "", 0},
    {"stacker_ties_keep_input_order", STACKER, "5 1 3 9 5 2 5 3 0 0",
     "3-9\n5-1\n5-2\n5-3\n3", "", 0},
    // Past 16 men, where a sort that is not stable stops keeping the order
    // by chance.
    {"stacker_many_ties_keep_input_order", STACKER,
     [] {
         std::string input = "9 1 ";
         for (int i = 1; i <= 40; ++i)
             input += "5 " + std::to_string(i) + ' ';
         return input + "1 1 0 0";
     }(),
     [] {
         std::string out = "1-1\n";
         for (int i = 1; i <= 40; ++i)
             out += "5-" + std::to_string(i) + '\n';
         return out + "9-1\n3";
     }(),
     "", 0},
    // Only the C locale's six white-space bytes are skipped; any other
    // control byte before a number is not a number, and ends the list.
    {"stacker_control_byte_is_not_white_space", STACKER, "3 4 \x01 1 2 0 0", "3-4\n1", "", 0},
    {"stacker_control_byte_0x08_ends_list", STACKER, "3 4\x08 1 2 0 0", "3-4\n1", "", 0},
    {"stacker_control_byte_0x0e_ends_list", STACKER, "3 4 1\x0e 2 0 0", "3-4\n1", "", 0},
    {"stacker_control_byte_0x1f_ends_list", STACKER, "3 4 \x1f" "1 2 0 0", "3-4\n1", "", 0},
    {"stacker_zero_weight_and_negatives_stored", STACKER, "0 -5 -3 4 0 0",
     "-3-4\n0--5\n1", "", 0},
    {"stacker_terminator_any_weight", STACKER, "1 1 -7 0 2 2", "1-1\n1", "", 0},
    {"stacker_rest_after_terminator_unread", STACKER, "1 1 0 0 garbage 3",
     "1-1\n1", "", 0},
    {"stacker_word_ends_list", STACKER, "2 7 1 3 x 5 0 0", "1-3\n2-7\n2", "", 0},
    {"stacker_lone_sign_ends_list", STACKER, "2 7 - 3 0 0", "2-7\n1", "", 0},
    {"stacker_half_pair_not_stored", STACKER, "2 7 1", "2-7\n1", "", 0},
    {"stacker_int_extremes", STACKER, "-2147483648 2147483647 0 0",
     "-2147483648-2147483647\n1", "", 0},
    {"stacker_weight_above_range_ends_list", STACKER, "2 7 2147483648 1 0 0",
     "2-7\n1", "", 0},
    {"stacker_strength_below_range_ends_list", STACKER, "2 7 1 -2147483649 0 0",
     "2-7\n1", "", 0},
    {"stacker_huge_digit_run_ends_list", STACKER,
     "2 7 1 99999999999999999999999999999 0 0", "2-7\n1", "", 0},
    {"stacker_sums_do_not_wrap", STACKER,
     "2000000000 5 2000000000 2147483647 2000000001 2147483647 0 0",
     "2000000000-5\n2000000000-2147483647\n2000000001-2147483647\n3", "", 0},
    {"stacker_four_light_men", STACKER, "1 1 1 1 1 1 1 1 0 0",
     "1-1\n1-1\n1-1\n1-1\n3", "", 0},
    {"stacker_failed_pass_then_last_pass", STACKER, "9 10 6 5 3 1 2 50 0 0",
     "2-50\n3-1\n6-5\n9-10\n4", "", 0},

    // flipper
    {"flipper_five_numbers", FLIPPER, "5 1 2 3 4 5", "5 4 3 2 1 ", "", 0},
    {"flipper_count_zero_reads_nothing", FLIPPER, "0 7 8", "", "", 0},
    {"flipper_count_one", FLIPPER, "1 -9", "-9 ", "", 0},
    {"flipper_count_two_swaps", FLIPPER, "2 1 2", "2 1 ", "", 0},
    {"flipper_odd_count_keeps_middle", FLIPPER, "3 1 2 3", "3 2 1 ", "", 0},
    {"flipper_signed_count", FLIPPER, "+3 1 2 3", "3 2 1 ", "", 0},
    {"flipper_numbers_past_count_unread", FLIPPER, "2 1 2 3 x", "2 1 ", "", 0},
    {"flipper_int_extremes", FLIPPER, "2 -2147483648 2147483647",
     "2147483647 -2147483648 ", "", 0},
    {"flipper_white_space_signs_zeros", FLIPPER, "\n 3\t007\n+8\r-0", "0 8 7 ", "", 0},
    {"flipper_count_missing", FLIPPER, " \n", "",
     "flipper: expected a count of numbers, found the end of the input\n", 1},
    {"flipper_count_not_a_number", FLIPPER, "three 1 2 3", "",
     "flipper: expected a count of numbers, found \"t\" at byte 0\n", 1},
    {"flipper_count_negative", FLIPPER, "-1 5", "",
     "flipper: expected a count of numbers, found the negative number -1 at byte 0\n", 1},
    {"flipper_count_far_below_range", FLIPPER, "  -99999999999999999999 5", "",
     "flipper: expected a count of numbers, found the negative number "
     "-9999999999999999999... at byte 2\n", 1},
    {"flipper_count_above_range", FLIPPER, "9223372036854775808 5", "",
     "flipper: expected a count of numbers, found 9223372036854775808 at byte 0, above "
     "9223372036854775807\n", 1},
    {"flipper_count_beyond_32_bits", FLIPPER, "4294967297 1 2", "",
     "flipper: expected 4294967297 numbers, read 2: the input ended\n", 1},
    {"flipper_largest_count_sets_nothing_aside", FLIPPER, "9223372036854775807 1 2",
     "", "flipper: expected 9223372036854775807 numbers, read 2: the input ended\n", 1},
    {"flipper_too_few_numbers", FLIPPER, "3 1 2", "",
     "flipper: expected 3 numbers, read 2: the input ended\n", 1},
    {"flipper_word_among_numbers", FLIPPER, "3 1 x 3", "",
     "flipper: expected 3 numbers, read 1: \"x\" at byte 4 is not a number\n", 1},
    {"flipper_one_number_missing", FLIPPER, "1", "",
     "flipper: expected 1 number, read 0: the input ended\n", 1},
    // What a message shows of a token is escaped where it is not plain
    // text, so the message stays one printable line.
    {"flipper_unprintable_count_escaped", FLIPPER, "\xff", "",
     "flipper: expected a count of numbers, found \"\\xFF\" at byte 0\n", 1},
    {"flipper_quote_escaped", FLIPPER, "2 1 \"", "",
     "flipper: expected 2 numbers, read 1: \"\\\"\" at byte 4 is not a number\n", 1},
    {"flipper_backslash_escaped", FLIPPER, "1 \\", "",
     "flipper: expected 1 number, read 0: \"\\\\\" at byte 2 is not a number\n", 1},
    {"flipper_high_byte_upper_case_hex", FLIPPER, "1 \xc3\xa9", "",
     "flipper: expected 1 number, read 0: \"\\xC3\" at byte 2 is not a number\n", 1},
    {"flipper_long_negative_count", FLIPPER, "-99999999999999999999999 1", "",
     "flipper: expected a count of numbers, found the negative number "
     "-9999999999999999999... at byte 0\n",
     1},
    {"flipper_two_signs_not_a_number", FLIPPER, "2 +-1 5", "",
     "flipper: expected 2 numbers, read 0: \"+-\" at byte 2 is not a number\n", 1},
    {"flipper_control_byte_not_white_space", FLIPPER, "2 1\x1f 5", "",
     "flipper: expected 2 numbers, read 1: \"\\x1F\" at byte 3 is not a number\n", 1},
    {"flipper_delete_byte_escaped", FLIPPER, "2 1\x7f 5", "",
     "flipper: expected 2 numbers, read 1: \"\\x7F\" at byte 3 is not a number\n", 1},
    {"flipper_number_out_of_range", FLIPPER, "3 1 2147483648 3", "",
     "flipper: expected 3 numbers, read 1: 2147483648 at byte 4 is outside the 32-bit range\n",
     1},
    // Past the first block of the numbers' room, so that the count read
    // is that of every block, not only the last.
    {"flipper_short_input_past_the_first_block", FLIPPER,
     [] {
         std::string input = "2000";
         for (int i = 0; i < 1500; ++i)
             input += " 5";
         return input;
     }(),
     "", "flipper: expected 2000 numbers, read 1500: the input ended\n", 1},
};

void PrintTo(const row& r, std::ostream* os) { *os << r.name; }

enum class via { pipe, file };

void PrintTo(via how, std::ostream* os) { *os << (how == via::pipe ? "pipe" : "file"); }

// A row run both ways is named for the row and the way.
const auto name_both_ways = [](const auto& info) {
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == via::pipe ? "_pipe" : "_file");
};

class table : public testing::TestWithParam<std::tuple<row, via>> {};

TEST_P(table, row)
{
    const auto& [r, how] = GetParam();
    run_options options;
    options.in = how == via::pipe ? stdin_kind::pipe : stdin_kind::file;
    run_result got = run_program(r.program, r.input, options);
    EXPECT_EQ(got.signal, 0);
    EXPECT_EQ(got.status, r.status);
    EXPECT_EQ(got.out, r.out);
    EXPECT_EQ(got.err, r.err);
}

INSTANTIATE_TEST_SUITE_P(
    e2e, table, testing::Combine(testing::ValuesIn(rows),
                                 testing::Values(via::pipe, via::file)),
    name_both_ways);

// Inputs long enough that a regular file takes the path that reads it in
// ranges with several threads, run through a pipe (the stream path) and
// a file alike; a file's offset must be left just past the last byte
// read, as head(1) leaves it, so that the next reader of the file gets
// the rest.
struct long_case {
    std::string input;
    std::string out;
    std::string err;
    int status;
    long long offset;  // where a file's offset is left
};

// Each row makes its input when it runs: megabytes of text made at start
// would be made again by every test process (each test runs in one of
// its own), under an emulator too.
struct long_row {
    const char* name;
    long_case (*make)();
};

// Numbers spread over the whole 32-bit range, of every length.
std::int32_t spread(int i)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(i) * 2654435761u) >> (i % 31);
}

std::string numbers_text(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += ' ' + std::to_string(spread(i));
    return text;
}

std::string reversed_text(int count)
{
    std::string text;
    for (int i = count - 1; i >= 0; --i)
        text += std::to_string(spread(i)) + ' ';
    return text;
}

constexpr int long_count = 400000;  // about 3.7 MB of text

long long length(const std::string& text) { return static_cast<long long>(text.size()); }

const std::vector<long_row> long_rows = {
    {"all_of_them", [] {
         const std::string input = "400000" + numbers_text(long_count);
         return long_case{input, reversed_text(long_count), "", 0, length(input)};
     }},
    {"the_rest_left_for_the_next_reader", [] {
         const std::string numbers = "400000" + numbers_text(long_count);
         return long_case{numbers + " and the rest\n", reversed_text(long_count), "", 0,
                          length(numbers)};
     }},
    {"fewer_than_all", [] {
         return long_case{"1000" + numbers_text(long_count), reversed_text(1000), "", 0,
                          length("1000" + numbers_text(1000))};
     }},
    {"one_more_than_there_are", [] {
         const std::string input = "400001" + numbers_text(long_count);
         return long_case{input, "", "flipper: expected 400001 numbers, read 400000: the input ended\n",
                          1, length(input)};
     }},
    {"a_word_in_the_middle", [] {
         const std::string before = "400000" + numbers_text(200000) + ' ';
         return long_case{before + 'x' + numbers_text(200000), "",
                          "flipper: expected 400000 numbers, read 200000: \"x\" at byte " +
                              std::to_string(before.size()) + " is not a number\n",
                          1, length(before)};
     }},
    // Past 2^20 numbers on the stream path, where they move into a
    // mapping of their own.
    {"one_more_than_three_million", [] {
         const std::string input = "3000001" + numbers_text(3000000);
         return long_case{input, "",
                          "flipper: expected 3000001 numbers, read 3000000: the input ended\n", 1,
                          length(input)};
     }},
    {"out_of_range_at_the_end", [] {
         const std::string input = "400000" + numbers_text(long_count - 1) + " -2147483649";
         return long_case{input, "",
                          "flipper: expected 400000 numbers, read 399999: -2147483649 at byte " +
                              std::to_string(input.size() - 11) +
                              " is outside the 32-bit range\n",
                          1, length(input)};
     }},
};

void PrintTo(const long_row& r, std::ostream* os) { *os << r.name; }

class long_inputs : public testing::TestWithParam<std::tuple<long_row, via>> {};

TEST_P(long_inputs, row)
{
    const auto& [row, how] = GetParam();
    const long_case r = row.make();
    run_options options;
    options.in = how == via::pipe ? stdin_kind::pipe : stdin_kind::file;
    run_result got = run_program(FLIPPER, r.input, options);
    EXPECT_EQ(got.signal, 0);
    EXPECT_EQ(got.status, r.status);
    EXPECT_TRUE(got.out == r.out) << got.out.size() << " bytes against " << r.out.size();
    EXPECT_EQ(got.err, r.err);
    if (how == via::file) {
        EXPECT_EQ(got.offset, r.offset);
    }
}

INSTANTIATE_TEST_SUITE_P(
    e2e, long_inputs, testing::Combine(testing::ValuesIn(long_rows),
                                       testing::Values(via::pipe, via::file)),
    name_both_ways);

// Every program takes no arguments for its work: --help and --version
// are answered on standard output, anything else is refused at once in
// one line, without waiting for input that was meant as a file.
struct argument_row {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
};

void PrintTo(const argument_row& r, std::ostream* os) { *os << r.name; }

const std::string version = SMALLTOOLS_VERSION;

// The refusal's line for the argument as it is shown.
std::string refused(const std::string& program, const std::string& shown)
{
    const std::string how = program == "probe" ? "takes no input, as in: probe"
                            : program == "flipper"
                                ? "reads standard input, as in: flipper < nums.txt"
                                : "reads standard input, as in: stacker < men.txt";
    return program + ": unexpected argument \"" + shown + "\"; it " + how + "; try '" + program +
           " --help'\n";
}

const std::string help_tail =
    "It takes no arguments but --help and --version.\n"
    "Exit status: 0 when the run completes; 1 on any failure, said in one\n"
    "line on standard error.\n";

const std::vector<argument_row> argument_rows = {
    {"flipper_a_file_name", FLIPPER, {"nums.txt"}, "", refused("flipper", "nums.txt"), 1},
    {"stacker_an_option_then_more", STACKER, {"-v", "x"}, "", refused("stacker", "-v"), 1},
    {"probe_an_argument", PROBE, {"--help-me"}, "", refused("probe", "--help-me"), 1},
    // Only the two words, each alone, are answered.
    {"stacker_help_then_more", STACKER, {"--help", "x"}, "", refused("stacker", "x"), 1},
    {"flipper_version_then_help", FLIPPER, {"--version", "--help"}, "",
     refused("flipper", "--help"), 1},
    {"probe_help_twice", PROBE, {"--help", "--help"}, "", refused("probe", "--help"), 1},
    {"flipper_a_prefix_of_help", FLIPPER, {"--he"}, "", refused("flipper", "--he"), 1},
    {"stacker_an_empty_argument", STACKER, {""}, "", refused("stacker", ""), 1},
    {"flipper_short_help", FLIPPER, {"-h"}, "", refused("flipper", "-h"), 1},
    {"probe_short_version", PROBE, {"-v"}, "", refused("probe", "-v"), 1},
    {"stacker_end_of_options", STACKER, {"--"}, "", refused("stacker", "--"), 1},
    // Shown as tokens of the input are, so that the refusal is one line.
    {"flipper_a_line_end", FLIPPER, {"x\ny"}, "", refused("flipper", "x\\x0Ay"), 1},
    {"stacker_quote_backslash_and_bytes", STACKER, {"\"\\\x01\xC3"}, "",
     refused("stacker", "\\\"\\\\\\x01\\xC3"), 1},
    {"probe_a_long_argument", PROBE, {std::string(65, 'a')}, "",
     refused("probe", std::string(64, 'a') + "..."), 1},
    {"flipper_version", FLIPPER, {"--version"}, "flipper (smalltools) " + version + "\n", "", 0},
    {"stacker_version", STACKER, {"--version"}, "stacker (smalltools) " + version + "\n", "", 0},
    {"probe_version", PROBE, {"--version"}, "probe (smalltools) " + version + "\n", "", 0},
    {"flipper_help", FLIPPER, {"--help"},
     "usage: flipper < nums.txt\n"
     "Reads a count and that many integers from standard input, up to the\n"
     "count's last number or the end of the input (Ctrl-D at a terminal),\n"
     "and writes them to standard output in reverse order, each followed\n"
     "by one space.\n" +
         help_tail + "See flipper(1).\n",
     "", 0},
    {"stacker_help", STACKER, {"--help"},
     "usage: stacker < men.txt\n"
     "Reads weight and strength pairs from standard input, up to one whose\n"
     "strength is 0 or the end of the input (Ctrl-D at a terminal), and\n"
     "writes to standard output the men by weight, one a line, then their\n"
     "tower's height.\n" +
         help_tail + "See stacker(1).\n",
     "", 0},
    {"probe_help", PROBE, {"--help"},
     "usage: probe\n"
     "Reads no input; takes a 5-byte block from the heap and writes to\n"
     "standard output a fixed series of values around it, its address\n"
     "among them.\n" +
         help_tail + "See probe(1).\n",
     "", 0},
};

class arguments : public testing::TestWithParam<argument_row> {};

TEST_P(arguments, row)
{
    const argument_row& r = GetParam();
    run_options options;
    options.keep_stdin_open = true;  // a program that waited for input would hang here
    options.timeout_seconds = 20;
    const run_result got = run_program(r.program, "", options, r.args);
    EXPECT_FALSE(got.timed_out);
    EXPECT_EQ(got.out, r.out);
    EXPECT_EQ(got.err, r.err);
    EXPECT_EQ(got.status, r.status);
    EXPECT_LE(std::count(got.err.begin(), got.err.end(), '\n'), 1);
}

INSTANTIATE_TEST_SUITE_P(e2e, arguments, testing::ValuesIn(argument_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// The usage that cannot be written is a failure like any other output.
TEST(arguments, help_into_a_full_device)
{
    for (const char* program : {STACKER, FLIPPER, PROBE}) {
        run_options options;
        options.out = stdout_kind::dev_full;
        const run_result got = run_program(program, "", options, {"--help"});
        EXPECT_EQ(got.status, 1) << program;
        EXPECT_NE(got.err.find(": write error: No space left on device\n"), std::string::npos)
            << program << ": " << got.err;
    }
}

// Output past the file-size limit (ulimit -f) is a write error, with what
// fitted under the limit written, and never a death by SIGXFSZ; flipper
// on both of its paths.  probe's limit ends before its address line,
// the one that differs from run to run.
TEST(faults, a_file_size_limit)
{
#ifdef SMALLTOOLS_COVERAGE
    GTEST_SKIP() << "the coverage runtime writes its profile at exit, which the limit would cut";
#endif
    struct case_ {
        const char* program;
        std::string input;
        stdin_kind in;
        rlim_t limit;
    };
    std::string men;
    for (int i = 0; i < 20000; ++i)
        men += std::to_string(i) + " 7 ";
    const std::string numbers = "400000" + numbers_text(long_count);
    for (const case_& c : {case_{STACKER, men + "0 0", stdin_kind::pipe, 100000},
                           case_{FLIPPER, numbers, stdin_kind::pipe, 100000},
                           case_{FLIPPER, numbers, stdin_kind::file, 100000},
                           case_{PROBE, "", stdin_kind::pipe, 8}}) {
        run_options options;
        options.in = c.in;
        options.out = stdout_kind::file;
        const run_result all = run_program(c.program, c.input, options);
        options.file_size = c.limit;
        const run_result got = run_program(c.program, c.input, options);
        const std::string name(std::strrchr(c.program, '/') + 1);
        const std::string what = name + (c.in == stdin_kind::file ? " from a file" : "");
        ASSERT_EQ(all.status, 0) << what;
        ASSERT_GT(all.out.size(), c.limit) << what;
        EXPECT_EQ(got.signal, 0) << what;
        EXPECT_EQ(got.status, 1) << what;
        EXPECT_EQ(got.err, name + ": write error: File too large\n") << what;
        EXPECT_LE(got.out.size(), c.limit) << what;
        EXPECT_EQ(got.out, all.out.substr(0, got.out.size())) << what;
    }
}

// stacker leaves a file's offset just past the pair that ended the list,
// as flipper leaves it past the last number.
TEST(offset, stacker_leaves_the_rest_for_the_next_reader)
{
    run_options options;
    options.in = stdin_kind::file;
    const run_result got = run_program(STACKER, "3 4 1 2 0 0 and the rest\n", options);
    EXPECT_EQ(got.out, "1-2\n3-4\n2");
    EXPECT_EQ(got.offset, 11);
    const run_result ended = run_program(STACKER, "3 4 1 2\n", options);
    EXPECT_EQ(ended.offset, 8);
    // Nothing of the file is used: the offset goes back to its start.
    const run_result unused = run_program(STACKER, "abc", options);
    EXPECT_EQ(unused.out, "1");
    EXPECT_EQ(unused.err, "");
    EXPECT_EQ(unused.status, 0);
    EXPECT_EQ(unused.offset, 0);
}

// One open file description for both standard input and output
// (flipper 0<>f 1>&0): the input is left whole, the output goes after
// it, and the offset is left at the output's end; where nothing is
// written, the offset is left as for any file.  A file smaller than a
// block and one of several MiB, which the file path would take.
TEST(offset, one_descriptor_for_both)
{
    struct case_ {
        const char* program;
        std::string input;
        std::string out;
        long long offset;  // -1: the end of the file
    };
    std::string large = "3 1 2 3 ", men = "3 1 2 3 0 0 ";
    while (large.size() < (std::size_t{3} << 20))
        large += "7 ";
    men += large.substr(8, std::size_t{1} << 20);
    for (const case_& c : {case_{FLIPPER, "3 1 2 3 rest\n", "3 2 1 ", -1},
                           case_{FLIPPER, large, "3 2 1 ", -1},
                           case_{STACKER, "3 4 1 2 0 0 and the rest\n", "1-2\n3-4\n2", -1},
                           case_{STACKER, men, "2-3\n3-1\n1", -1},
                           case_{FLIPPER, "2 1 x 5", "", 4}}) {
        run_options options;
        options.in = stdin_kind::file;
        options.out = stdout_kind::same_as_input;
        const run_result got = run_program(c.program, c.input, options);
        const std::string what = std::string(c.program) + " on " + c.input.substr(0, 20);
        EXPECT_EQ(got.signal, 0) << what;
        EXPECT_TRUE(got.file == c.input + c.out) << what << ": " << got.file.size() << " bytes";
        EXPECT_EQ(got.offset, c.offset < 0 ? length(got.file) : c.offset) << what;
    }
}

// On the stream path too a file's offset is left just past the last byte
// read, and not where the last block read ended.
TEST(offset, short_file_left_past_the_last_number)
{
    run_options options;
    options.in = stdin_kind::file;
    run_result got = run_program(FLIPPER, "2 10 20 30 40", options);
    EXPECT_EQ(got.out, "20 10 ");
    EXPECT_EQ(got.offset, 7);
    EXPECT_EQ(got.offset, 7);
}

// Failures of the streams themselves: the message, status 1, and never a
// death by a signal.
struct fault_row {
    const char* name;
    const char* program;
    std::string input;
    stdin_kind in;
    stdout_kind out;
    std::string err;
};

const std::vector<fault_row> fault_rows = {
    {"stacker_stdout_full", STACKER, "1 1 0 0", stdin_kind::pipe,
     stdout_kind::dev_full, "stacker: write error: No space left on device\n"},
    {"stacker_stdout_closed", STACKER, "1 1 0 0", stdin_kind::pipe,
     stdout_kind::closed, "stacker: write error: Bad file descriptor\n"},
    {"stacker_stdin_directory", STACKER, "", stdin_kind::directory,
     stdout_kind::pipe, "stacker: read error on standard input: Is a directory\n"},
    {"stacker_stdin_closed", STACKER, "", stdin_kind::closed, stdout_kind::pipe,
     "stacker: read error on standard input: Bad file descriptor\n"},
    // Nothing to list: the height is the first write, and it fails.
    {"stacker_stdout_full_no_men", STACKER, "", stdin_kind::pipe,
     stdout_kind::dev_full, "stacker: write error: No space left on device\n"},
    {"flipper_stdout_full", FLIPPER, "1 1", stdin_kind::pipe,
     stdout_kind::dev_full, "flipper: write error: No space left on device\n"},
    {"flipper_stdout_closed", FLIPPER, "1 1", stdin_kind::pipe,
     stdout_kind::closed, "flipper: write error: Bad file descriptor\n"},
    // Nothing to write, so only the close at exit finds the descriptor bad.
    {"flipper_stdout_closed_nothing_written", FLIPPER, "0", stdin_kind::pipe,
     stdout_kind::closed, "flipper: write error: Bad file descriptor\n"},
    {"flipper_stdin_directory", FLIPPER, "", stdin_kind::directory,
     stdout_kind::pipe, "flipper: read error on standard input: Is a directory\n"},
    {"flipper_stdin_closed", FLIPPER, "", stdin_kind::closed, stdout_kind::pipe,
     "flipper: read error on standard input: Bad file descriptor\n"},
    // Output larger than one piece: the first piece's write fails.
    {"flipper_stdout_full_long_output", FLIPPER, [] {
         std::string input = "200000";
         for (int i = 0; i < 200000; ++i)
             input += " 1234567";
         return input;
     }(),
     stdin_kind::pipe, stdout_kind::dev_full,
     "flipper: write error: No space left on device\n"},
    {"probe_stdout_full", PROBE, "", stdin_kind::pipe, stdout_kind::dev_full,
     "probe: write error: No space left on device\n"},
    {"probe_stdout_closed", PROBE, "", stdin_kind::pipe, stdout_kind::closed,
     "probe: write error: Bad file descriptor\n"},
};

void PrintTo(const fault_row& r, std::ostream* os) { *os << r.name; }

class faults : public testing::TestWithParam<fault_row> {};

TEST_P(faults, row)
{
    const fault_row& r = GetParam();
    run_options options;
    options.in = r.in;
    options.out = r.out;
    run_result got = run_program(r.program, r.input, options);
    EXPECT_EQ(got.signal, 0);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, r.err);
}

INSTANTIATE_TEST_SUITE_P(e2e, faults, testing::ValuesIn(fault_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// The series, exact but for the address line, which must be a signed
// 32-bit decimal.
void expect_probe_series(const run_result& got)
{
    EXPECT_EQ(got.signal, 0);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    const std::string head = "5\n8\n1\n8\n", tail = "\n4\nEND";
    ASSERT_GT(got.out.size(), head.size() + tail.size()) << got.out;
    EXPECT_EQ(got.out.substr(0, head.size()), head);
    EXPECT_EQ(got.out.substr(got.out.size() - tail.size()), tail);
    const std::string address =
        got.out.substr(head.size(), got.out.size() - head.size() - tail.size());
    const std::size_t sign = !address.empty() && address[0] == '-';
    EXPECT_TRUE(address.size() > sign &&
                address.find_first_not_of("0123456789", sign) == std::string::npos)
        << address;
    const long long value = std::stoll(address);
    EXPECT_GE(value, INT32_MIN);
    EXPECT_LE(value, INT32_MAX);
}

TEST(probe, writes_the_series_and_reads_no_input)
{
    // The input would be an error to anything that read it.
    run_options options;
    options.in = stdin_kind::directory;
    expect_probe_series(run_program(PROBE, "", options));
}

TEST(probe, clean_under_valgrind)
{
    if (std::string(VALGRIND).empty())
        GTEST_SKIP() << "no valgrind here";
    run_result got = run_program(VALGRIND, "", {}, {"--quiet", "--error-exitcode=99",
                                                     "--leak-check=full", PROBE});
    expect_probe_series(got);
}

// Each listing line is one write, so a reader at the other end of a
// pipe or a terminal sees a man as soon as he is listed; standard output
// a seqpacket socket shows each write as one message.
TEST(listing, one_write_per_line)
{
    run_options options;
    options.out = stdout_kind::seqpacket;
    run_result got = run_program(STACKER, "5 10 3 7 8 2 0 0", options);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.messages, (std::vector<std::string>{"3-7\n", "5-10\n", "8-2\n", "1"}));
}

// A program that waits for more input than it needs would be killed at
// the deadline.
constexpr int interactive_deadline = 10;

// A person at a terminal types the terminating pair and gets the answer
// without having to end the input.
TEST(interactive, stacker_answers_once_the_list_ends)
{
    run_options options;
    options.keep_stdin_open = true;
    options.timeout_seconds = interactive_deadline;
    run_result got = run_program(STACKER, "3 4\n1 2\n0 0\n", options);
    EXPECT_FALSE(got.timed_out);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "1-2\n3-4\n2");
}

// At a terminal, Ctrl-D twice after a partly typed line ends the input
// (the first sends the line, the second reads as nothing); what is typed
// after that is not part of it.  Rows as in the table, the input being
// the keystrokes.
const std::vector<row> terminal_rows = {
    {"stacker_stops_at_end_of_file", STACKER, "3 4 1 2\x04\x04" "5 6 0 0\n",
     "1-2\n3-4\n2", "", 0},
    {"flipper_stops_at_end_of_file", FLIPPER, "2 12\x04\x04" "34\n", "",
     "flipper: expected 2 numbers, read 1: the input ended\n", 1},
};

class terminal : public testing::TestWithParam<row> {};

TEST_P(terminal, row)
{
    const row& r = GetParam();
    run_options options;
    options.in = stdin_kind::terminal;
    options.timeout_seconds = interactive_deadline;
    run_result got = run_program(r.program, r.input, options);
    EXPECT_FALSE(got.timed_out);
    EXPECT_EQ(got.status, r.status);
    EXPECT_EQ(got.out, r.out);
    EXPECT_EQ(got.err, r.err);
}

INSTANTIATE_TEST_SUITE_P(e2e, terminal, testing::ValuesIn(terminal_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// More numbers than an array in the program's own stack frame could hold.
TEST(large, flipper_reverses_three_million_numbers)
{
    constexpr int count = 3000000;
    std::string input = std::to_string(count), expected;
    for (int i = 0; i < count; ++i)
        input += ' ' + std::to_string(i - count / 2);
    for (int i = count - 1; i >= 0; --i)
        expected += std::to_string(i - count / 2) + ' ';
    run_result got = run_program(FLIPPER, input);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    EXPECT_TRUE(got.out == expected) << "output differs; " << got.out.size()
                                     << " bytes against " << expected.size();
}

// A descriptor left non-blocking is waited on: with the input late and
// the output read slowly, each program gives what it gives through
// blocking pipes, whichever path flipper takes.
TEST(nonblocking, a_late_writer_and_a_slow_reader)
{
    std::string men;
    for (int i = 0; i < 20000; ++i)
        men += std::to_string(i % 97) + ' ' + std::to_string(i % 13 + 1) + '\n';
    const std::string numbers = "300000" + numbers_text(300000);
    struct case_ {
        const char* program;
        const std::string& input;
        stdin_kind in;
    };
    for (const case_& c : {case_{STACKER, men, stdin_kind::pipe},
                           case_{FLIPPER, numbers, stdin_kind::pipe},
                           case_{FLIPPER, numbers, stdin_kind::file}}) {
        run_options options;
        options.in = c.in;
        const run_result blocking = run_program(c.program, c.input, options);
        options.nonblocking = true;
        const run_result got = run_program(c.program, c.input, options);
        const std::string what = std::string(c.program) + (c.in == stdin_kind::file ? " file" : " pipe");
        EXPECT_EQ(blocking.status, 0) << what;
        EXPECT_GT(blocking.out.size(), std::size_t{1} << 16) << what;  // more than a pipe holds
        EXPECT_EQ(got.status, 0) << what;
        EXPECT_EQ(got.err, "") << what;
        EXPECT_TRUE(got.out == blocking.out) << what << ": " << got.out.size() << " bytes against "
                                             << blocking.out.size();
    }
}

// A standard error left non-blocking and full when the program starts,
// read only a tenth of a second later: the one line waits for room and
// comes whole, whatever the failure and whichever path says it.
TEST(nonblocking, a_full_standard_error_and_a_late_reader)
{
    struct case_ {
        const char* program;
        std::string input;
        stdin_kind in;
        stdout_kind out;
        std::vector<std::string> args;
        std::string err;
    };
    const std::string numbers = "300001" + numbers_text(300000);
    for (const case_& c :
         {case_{STACKER, "", stdin_kind::directory, stdout_kind::pipe, {},
                "stacker: read error on standard input: Is a directory\n"},
          case_{FLIPPER, "abc", stdin_kind::pipe, stdout_kind::pipe, {},
                "flipper: expected a count of numbers, found \"a\" at byte 0\n"},
          case_{FLIPPER, numbers, stdin_kind::file, stdout_kind::pipe, {},
                "flipper: expected 300001 numbers, read 300000: the input ended\n"},
          case_{PROBE, "", stdin_kind::pipe, stdout_kind::dev_full, {},
                "probe: write error: No space left on device\n"},
          case_{FLIPPER, "", stdin_kind::pipe, stdout_kind::pipe, {"x"},
                "flipper: unexpected argument \"x\"; it reads standard input, as in: flipper < "
                "nums.txt; try 'flipper --help'\n"}}) {
        run_options options;
        options.in = c.in;
        options.out = c.out;
        options.stderr_full = true;
        const run_result got = run_program(c.program, c.input, options, c.args);
        EXPECT_EQ(got.signal, 0) << c.err;
        EXPECT_EQ(got.status, 1) << c.err;
        EXPECT_EQ(got.err, c.err);
    }
}

TEST(interactive, flipper_answers_after_the_last_number)
{
    run_options options;
    options.keep_stdin_open = true;
    options.timeout_seconds = interactive_deadline;
    run_result got = run_program(FLIPPER, "3\n1\n2\n3\n", options);
    EXPECT_FALSE(got.timed_out);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "3 2 1 ");
}

#ifndef SANITIZED
constexpr bool under_emulator = sizeof EMULATOR > 1;

// Runs with the address space limited; the sanitizers reserve far more
// than any of these limits, so these rows run only in unsanitized builds.
struct memory_row {
    const char* name;
    const char* program;
    rlim_t address_space;
    std::string input;
    std::string endless;  // repeated after the input for as long as it is read
    std::string out;
    std::string err;
    int status;
};

constexpr rlim_t mib = 1 << 20;
// Too little for 10^6 numbers, enough for the program to start.
#ifdef STATIC_PROGRAMS
constexpr rlim_t malloc_growth_limit = 6 * mib;
#else
constexpr rlim_t malloc_growth_limit = 7936 << 10;
#endif

const std::vector<memory_row> memory_rows = {
    {"stacker_out_of_memory", STACKER, 64 * mib, "", "1 1 ", "",
     "stacker: out of memory\n", 1},
    {"flipper_out_of_memory", FLIPPER, 64 * mib, "1000000000 ", "1 ", "",
     "flipper: out of memory\n", 1},
    // Below 2^20 numbers the room grows from malloc alone.
    {"flipper_out_of_memory_in_malloc_growth", FLIPPER, malloc_growth_limit, "1000000 ", "1 ", "",
     "flipper: out of memory\n", 1},
    // A count that claims far more than is there fails on what was read,
    // in the memory a short input needs, rather than setting aside room
    // for the claim.
    {"flipper_claimed_count_is_not_set_aside", FLIPPER, 7936 << 10, "1000000000000 1 2 3",
     "", "", "flipper: expected 1000000000000 numbers, read 3: the input ended\n", 1},
    {"flipper_short_input_in_little_memory", FLIPPER, 7936 << 10, "3 1 2 3", "", "3 2 1 ", "",
     0},
    // Past 2^20 numbers, where the room moves into a mapping of its own:
    // the large reservation does not fit the limit, the doubling does.
    {"flipper_mapping_smaller_than_the_reservation", FLIPPER, 80000 << 10,
     [] {
         std::string input = "1000000000000";
         for (int i = 0; i < 1200000; ++i)
             input += " 1";
         return input;
     }(),
     "", "", "flipper: expected 1000000000000 numbers, read 1200000: the input ended\n", 1},
};

void PrintTo(const memory_row& r, std::ostream* os) { *os << r.name; }

class memory : public testing::TestWithParam<memory_row> {};

TEST_P(memory, row)
{
    if (under_emulator)
        GTEST_SKIP() << "an emulator's own address space does not fit such a limit";
    const memory_row& r = GetParam();
    run_options options;
    options.endless = r.endless;
    options.address_space = r.address_space;
    run_result got = run_program(r.program, r.input, options);
    EXPECT_EQ(got.signal, 0);
    EXPECT_EQ(got.status, r.status);
    EXPECT_EQ(got.out, r.out);
    EXPECT_EQ(got.err, r.err);
}

INSTANTIATE_TEST_SUITE_P(e2e, memory, testing::ValuesIn(memory_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// A regular file succeeds under every limit under which the same bytes
// succeed through a pipe: its threads' stacks are its own, and it takes
// fewer workers, or the stream path, when memory is short.
struct limit_row {
    const char* name;
    rlim_t address_space;
    rlim_t stack;
};

void PrintTo(const limit_row& r, std::ostream* os) { *os << r.name; }

constexpr rlim_t kib = 1 << 10;

const std::vector<limit_row> limit_rows = {
    {"address_space_8_mib", 8 * mib, 0},    {"address_space_12_mib", 12 * mib, 0},
    {"address_space_16_mib", 16 * mib, 0},  {"address_space_20_mib", 20 * mib, 0},
    {"address_space_24_mib", 24 * mib, 0},  {"address_space_32_mib", 32 * mib, 0},
    {"address_space_48_mib", 48 * mib, 0},
    // With no environment the dynamic loader itself starts every time
    // from 16 KiB of stack, and crashes about half the time at 12 or 14,
    // before the program's first instruction: twice that floor is the
    // least a row asks of the program.
    {"stack_32_kib", 0, 32 * kib},          {"stack_64_kib", 0, 64 * kib},
    {"both_24_mib_32_kib", 24 * mib, 32 * kib},
};

class limits : public testing::TestWithParam<limit_row> {};

TEST_P(limits, a_file_wherever_a_pipe)
{
    if (under_emulator)
        GTEST_SKIP() << "an emulator's own address space does not fit such a limit";
    const limit_row& r = GetParam();
    const std::string input = "1000000" + numbers_text(1000000);
    run_options options;
    options.address_space = r.address_space;
    options.stack = r.stack;
    const run_result pipe = run_program(FLIPPER, input, options);
    options.in = stdin_kind::file;
    const run_result file = run_program(FLIPPER, input, options);
    EXPECT_EQ(pipe.signal, 0);
    EXPECT_EQ(file.signal, 0);
    if (pipe.status != 0) {
        EXPECT_EQ(pipe.err, "flipper: out of memory\n");
        EXPECT_EQ(pipe.out, "");
    }
    if (pipe.status == 0) {
        EXPECT_EQ(file.status, 0);
    }
    if (file.status == 0) {
        EXPECT_TRUE(file.out == reversed_text(1000000)) << file.out.size() << " bytes";
        EXPECT_EQ(file.err, "");
    } else {
        EXPECT_EQ(file.err, "flipper: out of memory\n");
        EXPECT_EQ(file.out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(e2e, limits, testing::ValuesIn(limit_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// Under every address-space limit in a sweep, a regular file succeeds
// wherever the same bytes do through a pipe, read by one CPU: the file
// path gives back all it took before leaving the input to the stream
// path.  The inputs are where the file path once held on to memory the
// stream path then lacked: a count its first pass finds in its first
// range or a few, and numbers glued by their signs, which no range can be
// cut in.
struct sweep_input {
    const char* name;
    std::string input;
};

void PrintTo(const sweep_input& r, std::ostream* os) { *os << r.name; }

class limit_sweep : public testing::TestWithParam<sweep_input> {};

TEST_P(limit_sweep, a_file_wherever_a_pipe)
{
    if (under_emulator)
        GTEST_SKIP() << "an emulator's own address space does not fit such a limit";
    const std::string& input = GetParam().input;
    int succeeded = 0;
    for (rlim_t limit = 6 * mib; limit <= 20 * mib; limit += 256 * kib) {
        run_options options;
        options.address_space = limit;
        const run_result pipe = run_program(FLIPPER, input, options);
        options.in = stdin_kind::file;
        const run_result file = run_program(FLIPPER, input, options);
        const std::string what = std::to_string(limit / kib) + " KiB";
        EXPECT_EQ(pipe.signal, 0) << what;
        EXPECT_EQ(file.signal, 0) << what;
        if (file.status != 0) {
            EXPECT_EQ(file.err, "flipper: out of memory\n") << what;
            EXPECT_EQ(file.out, "") << what;
            EXPECT_NE(pipe.status, 0) << what << ": the pipe succeeded";
        } else if (pipe.status == 0) {
            EXPECT_TRUE(file.out == pipe.out) << what;
        }
        succeeded += file.status == 0;
    }
    EXPECT_GT(succeeded, 0);
}

INSTANTIATE_TEST_SUITE_P(
    e2e, limit_sweep,
    testing::Values(sweep_input{"all_of_300000", "300000" + numbers_text(300000)},
                    sweep_input{"20000_of_1000000", "20000" + numbers_text(1000000)},
                    sweep_input{"200000_of_1000000", "200000" + numbers_text(1000000)},
                    sweep_input{"glued_signs", [] {
                                    std::string input = "300000 ";
                                    for (int i = 0; i < 300000; ++i) {
                                        input += i % 2 ? '-' : '+';
                                        input += static_cast<char>('0' + i % 10);
                                    }
                                    return input;
                                }()}),
    [](const auto& info) { return std::string(info.param.name); });

// At the least address space under which a pipe of the same bytes
// succeeds, found in 4 KiB steps, a file succeeds with 2, 4 and 8
// workers: a count met in the first pass, with too little room for the
// second, so that the file path gives up after its threads have run and
// leaves the input to the stream path with all the room a fresh run has.
// What the threads could leave behind is less than a page, so the heap
// is shifted by an eighth of a page at a time to have it cross one.
TEST(limits, a_file_at_the_least_room_a_pipe_needs)
{
    if (under_emulator)
        GTEST_SKIP() << "an emulator's own address space does not fit such a limit";
    const std::string input = "250000" + numbers_text(1000000);
    for (const char* shift : {"1", "512", "1024", "1536", "2048", "2560", "3072", "3584"}) {
        run_options options;
        const auto pipe_succeeds = [&](rlim_t limit) {
            options.address_space = limit;
            return run_program(FLIPPER_WORKERS, input, options, {"0", shift}).status == 0;
        };
        rlim_t fails = 256 * kib, succeeds = 32 * mib;
        ASSERT_TRUE(pipe_succeeds(succeeds));
        ASSERT_FALSE(pipe_succeeds(fails));
        while (succeeds - fails > 4 * kib) {
            const rlim_t middle = (fails + succeeds) / 2 / (4 * kib) * (4 * kib);
            (pipe_succeeds(middle) ? succeeds : fails) = middle;
        }
        options.address_space = succeeds;
        const run_result pipe = run_program(FLIPPER_WORKERS, input, options, {"0", shift});
        options.in = stdin_kind::file;
        for (const char* workers : {"2", "4", "8"}) {
            const run_result file = run_program(FLIPPER_WORKERS, input, options, {workers, shift});
            const std::string what = std::string(workers) + " workers at " +
                                     std::to_string(succeeds / kib) + " KiB, the heap shifted by " +
                                     shift;
            EXPECT_EQ(file.status, 0) << what << ": " << file.err;
            EXPECT_TRUE(file.out == pipe.out) << what;
        }
    }
}

// From the least address space a program starts in (found with
// --version: the dynamic loader, or a static program's start-up, fails
// below it before the program's first instruction) to 2 MiB above it,
// every run gives its answer or "out of memory", with nothing written and
// status 1: running out of memory is never a signal.
TEST(limits, near_the_floor_an_answer_or_out_of_memory)
{
    if (under_emulator)
        GTEST_SKIP() << "an emulator's own address space does not fit such a limit";
#ifdef SMALLTOOLS_COVERAGE
    GTEST_SKIP() << "the coverage runtime needs memory of its own to write its profile at exit";
#endif
    struct case_ {
        const char* program;
        std::string input, out;
    };
    constexpr rlim_t step = 32 * kib;
    for (const case_& c : {case_{STACKER, "5 10 3 7 8 2 0 0", "3-7\n5-10\n8-2\n1"},
                           case_{FLIPPER, "3 1 2 3", "3 2 1 "}}) {
        run_options options;
        rlim_t floor = step;
        for (; floor < 16 * mib; floor += step) {
            options.address_space = floor;
            if (run_program(c.program, "", options, {"--version"}).status == 0)
                break;
        }
        int answered = 0;
        for (rlim_t limit = floor; limit <= floor + 2 * mib; limit += step) {
            options.address_space = limit;
            const run_result got = run_program(c.program, c.input, options);
            const std::string what = std::string(c.program) + ' ' + std::to_string(limit / kib);
            EXPECT_EQ(got.signal, 0) << what << ": " << got.err;
            if (got.status == 0) {
                ++answered;
                EXPECT_EQ(got.out, c.out) << what;
            } else {
                const std::string name(std::strrchr(c.program, '/') + 1);
                EXPECT_EQ(got.status, 1) << what;
                EXPECT_EQ(got.err, name + ": out of memory\n") << what;
                EXPECT_EQ(got.out, "") << what;
            }
        }
        EXPECT_GT(answered, 0) << c.program;
    }
}
#else
// Said where it is so, rather than left out without a word.
TEST(memory, rows_left_out)
{
    GTEST_SKIP() << "the memory-limit rows are not built here: the sanitizers reserve far "
                    "more address space than their limits allow";
}
#endif

}  // namespace
