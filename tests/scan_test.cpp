#include <cinttypes>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "failing_source.h"
#include "int_scan.h"

namespace {

template <typename T>
scan_status scan_text(const std::string& text, T& value, std::size_t& consumed)
{
    static int_source source;
    source_from_memory(source, text.data(), text.size());
    scan_status status = scan_int(source, value);
    consumed = static_cast<std::size_t>(::consumed(source));
    return status;
}

// Every token here is in range, so sscanf's behaviour is defined: the
// scanner must take the same value and stop at the same byte.
TEST(scan, matches_sscanf_on_in_range_tokens)
{
    const std::vector<std::string> texts = {
        "0", "7", "-7", "+7", "  42", "\t\n\v\f\r 42", "-0", "+0",
        "0000000000000000000000000123", "2147483647", "-2147483648",
        "12abc", "12-3", "12 13", "-2147483648x", "5\xff", "1.5", "0x1f",
        "\n\n-1\n",
    };
    for (const std::string& text : texts) {
        int expected = 0, expected_used = 0;
        ASSERT_EQ(std::sscanf(text.c_str(), "%d%n", &expected, &expected_used), 1)
            << text;
        std::int32_t value = 0;
        std::size_t used = 0;
        EXPECT_EQ(scan_text(text, value, used), scan_status::ok) << text;
        EXPECT_EQ(value, expected) << text;
        EXPECT_EQ(used, static_cast<std::size_t>(expected_used)) << text;
    }
}

TEST(scan, 64_bit_range_matches_sscanf)
{
    for (const std::string text :
         {"9223372036854775807", "-9223372036854775808", "4294967297", "+12"}) {
        long long expected = 0;
        ASSERT_EQ(std::sscanf(text.c_str(), "%lld", &expected), 1);
        std::int64_t value = 0;
        std::size_t used = 0;
        EXPECT_EQ(scan_text(text, value, used), scan_status::ok) << text;
        EXPECT_EQ(value, expected) << text;
    }
}

TEST(scan, failures)
{
    struct row {
        std::string text;
        scan_status status;
    };
    const std::vector<row> rows32 = {
        {"", scan_status::end},
        {" \t\n", scan_status::end},
        {"x", scan_status::not_number},
        {"-", scan_status::not_number},
        {"+ 1", scan_status::not_number},
        {"--1", scan_status::not_number},
        {"\xa0" "1", scan_status::not_number},  // not white space in the C locale
        {"2147483648", scan_status::too_large},
        {"-2147483649", scan_status::too_small},
        {"99999999999999999999999", scan_status::too_large},
        {"4294967296", scan_status::too_large},  // wraps to 0 in 32 bits
    };
    for (const row& r : rows32) {
        std::int32_t value = 11;
        std::size_t used = 0;
        EXPECT_EQ(scan_text(r.text, value, used), r.status) << r.text;
        EXPECT_EQ(value, 11) << "value changed on failure: " << r.text;
    }
    std::int64_t value = 0;
    std::size_t used = 0;
    EXPECT_EQ(scan_text(std::string("9223372036854775808"), value, used),
              scan_status::too_large);
    EXPECT_EQ(scan_text(std::string("-9223372036854775809"), value, used),
              scan_status::too_small);
}

TEST(scan, out_of_range_digits_are_consumed)
{
    std::int32_t value = 0;
    std::size_t used = 0;
    EXPECT_EQ(scan_text(std::string("123456789012 5"), value, used),
              scan_status::too_large);
    EXPECT_EQ(used, 12u);
}

// A number split across two reads of the descriptor is still one number.
TEST(scan, tokens_across_block_boundaries)
{
    static int_source source;
    const std::size_t block = int_source::block_size;
    for (std::size_t cut : {1u, 2u, 5u}) {
        std::string text(block - cut, ' ');
        text += "-1234567 89";
        int fd = memfd_create("scan_test", 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text.data(), text.size()),
                  static_cast<ssize_t>(text.size()));
        ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
        source_from_fd(source, fd);
        std::int32_t value = 0;
        EXPECT_EQ(scan_int(source, value), scan_status::ok);
        EXPECT_EQ(value, -1234567) << "cut " << cut;
        EXPECT_EQ(scan_int(source, value), scan_status::ok);
        EXPECT_EQ(value, 89);
        EXPECT_EQ(scan_int(source, value), scan_status::end);
        close(fd);
    }
}

// Input that arrives a few bytes at a time, as from a pipe: every number
// is split somewhere, and must come out the same.
TEST(scan, input_in_small_pieces)
{
    const std::string text =
        " 12\t-345\n+6789 0 2147483647 -2147483648 00000000000000000000000042 "
        "-0000000000000000001 2147483648 7";
    const std::vector<std::int32_t> values = {12,         -345, 6789, 0, 2147483647,
                                              INT32_MIN,  42,   -1};
    static int_source source;
    for (std::size_t piece = 1; piece <= 20; ++piece) {
        source_from_memory(source, text.data(), text.size(), piece);
        for (std::int32_t expected : values) {
            std::int32_t value = 0;
            ASSERT_EQ(scan_int(source, value), scan_status::ok) << "piece " << piece;
            EXPECT_EQ(value, expected) << "piece " << piece;
        }
        std::int32_t value = 0;
        EXPECT_EQ(scan_int(source, value), scan_status::too_large) << "piece " << piece;
        EXPECT_EQ(scan_int(source, value), scan_status::ok);
        EXPECT_EQ(value, 7);
        EXPECT_EQ(scan_int(source, value), scan_status::end);
    }
}

// A descriptor that gives one block and then fails, in the middle of a
// number.
TEST(scan, read_error_inside_a_number)
{
    static int_source source;
    source_failing_after(source, "7 12");
    std::int32_t value = 0;
    EXPECT_EQ(scan_int(source, value), scan_status::ok);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(scan_int(source, value), scan_status::read_error);
    EXPECT_EQ(source.error, EBADF);
}

TEST(scan, read_error_is_not_end_of_input)
{
    static int_source source;
    source_from_fd(source, -2);  // never a valid descriptor
    source.fd = 1 << 20;
    std::int32_t value = 0;
    EXPECT_EQ(scan_int(source, value), scan_status::read_error);
    EXPECT_EQ(source.error, EBADF);
}

}  // namespace
