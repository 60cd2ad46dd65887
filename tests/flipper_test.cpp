#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capture.h"
#include "failing_source.h"
#include "flipper.h"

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

// The count is read, then reading fails: the error is reported and no
// number is written.
TEST(flipper, read_error_after_the_count)
{
    static int_source source;
    source_failing_after(source, "3 1 2");
    const captured got =
        capture([](std::FILE* out, std::FILE* err) { return flipper_run(source, out, err); });
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, "flipper: read error: Bad file descriptor\n");
}

}  // namespace
