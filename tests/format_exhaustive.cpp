// put_decimal and put_number against std::to_chars on every one of the
// 2^32 values, split among the machine's threads.  Built twice: with the
// fraction in a 128-bit product, where the compiler has one, and in 57
// bits of a 64-bit word (SMALLTOOLS_NO_INT128), as on 32-bit machines.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "flipper.h"
#include "int_format.h"

using namespace smalltools;
using namespace flipper;

namespace {

// The first value of [from, to) that either formats wrongly, or to.
std::uint64_t first_wrong(std::uint64_t from, std::uint64_t to)
{
    for (std::uint64_t v = from; v < to; ++v) {
        const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        char expected[16], got[32], spaced[32];
        const char* const expected_end = std::to_chars(expected, expected + 16, value).ptr;
        const auto length = static_cast<std::size_t>(expected_end - expected);
        const char* const got_end = put_decimal(got, value);
        const char* const spaced_end = put_number(spaced, value);
        if (static_cast<std::size_t>(got_end - got) != length ||
            std::memcmp(got, expected, length) != 0 ||
            static_cast<std::size_t>(spaced_end - spaced) != length + 1 ||
            std::memcmp(spaced, expected, length) != 0 || spaced[length] != ' ')
            return v;
    }
    return to;
}

TEST(format_exhaustive, every_32_bit_value_as_to_chars)
{
    constexpr std::uint64_t all = std::uint64_t{1} << 32;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    // Pieces small enough that the threads finish together.
    constexpr std::uint64_t piece = std::uint64_t{1} << 24;
    std::atomic<std::uint64_t> next{0};
    std::vector<std::uint64_t> wrong(threads, all);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (std::uint64_t from; (from = next.fetch_add(piece)) < all;) {
                const std::uint64_t at = first_wrong(from, from + piece);
                if (at != from + piece) {
                    wrong[t] = std::min(wrong[t], at);
                    return;
                }
            }
        });
    for (std::thread& w : workers)
        w.join();
    const std::uint64_t first = *std::min_element(wrong.begin(), wrong.end());
    EXPECT_EQ(first, all) << "wrong at "
                          << static_cast<std::int32_t>(static_cast<std::uint32_t>(first));
}

}  // namespace
