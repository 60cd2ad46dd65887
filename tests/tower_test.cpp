/*
 * Checks build_a_tower against fixed heights in a table, then against build_a_tower_literal, the
 * slow oracle, on random and many-pass lists. The table tests the oracle too, so the later
 * comparisons rest on more than two functions agreeing. The comparator that sorts the random lists
 * is tested last.
 */
#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "stacker.h"
#include "tower_literal.h"

using namespace smalltools;
using namespace stacker;

namespace {

struct tower_case {
    // Used as the test name's suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::vector<man> men;
    std::size_t height;
};

// Men stand lightest first, as nothing here sorts them. In empty_pass_still_counts the first pass
// stops at position 1 and raises the count to 2; the next has limit 0 and fits nobody, but the
// flag is still set, so the count ends at 3.
const std::vector<tower_case> cases = {
    {"empty", {}, 1},
    {"one_man", {{7, 3}}, 1},
    {"first_pass_stops_at_limit", {{1, 1}, {2, 2}}, 2},
    {"lightest_too_heavy", {{3, 10}, {4, 1}}, 1},
    {"first_scan_reaches_limit", {{1, 100}, {2, 100}, {3, 100}, {4, 100}}, 2},
    {"empty_pass_still_counts", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, 3},
    {"second_pass_stops_at_limit", {{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}, 3},
    {"failed_pass_then_last_pass", {{2, 50}, {3, 1}, {6, 5}, {9, 10}}, 4},
    // A wrapping 32-bit sum would let the second man pass and give 2.
    {"sums_do_not_wrap",
     {{2000000000, 5}, {2000000000, 2147483647}, {2000000001, 2147483647}}, 3},
    {"most_negative_weights",
     {{INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MIN}}, 2},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// tower_case.
void PrintTo(const tower_case& c, std::ostream* os) { *os << c.name; }

class tower_table : public testing::TestWithParam<tower_case> {};

TEST_P(tower_table, height)
{
    const tower_case& c = GetParam();
    EXPECT_EQ(build_a_tower(c.men), c.height);
    EXPECT_EQ(build_a_tower_literal(c.men), c.height);
}

INSTANTIATE_TEST_SUITE_P(tower, tower_table, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

std::int32_t draw(std::mt19937_64& rng, int kind)
{
    switch (kind) {
    case 0:  // small, so that ties and long scans are common
        return std::uniform_int_distribution<std::int32_t>(-3, 6)(rng);
    case 1:
        return std::uniform_int_distribution<std::int32_t>(-1000, 1000)(rng);
    default:  // anywhere, extremes included
        switch (rng() % 4) {
        case 0: return INT32_MAX;
        case 1: return INT32_MIN;
        default: return static_cast<std::int32_t>(rng());
        }
    }
}

TEST(tower, agrees_with_literal_loop_on_random_lists)
{
    std::mt19937_64 rng(20261218);
    for (int trial = 0; trial < 20000; ++trial) {
        const std::size_t n = rng() % (trial % 10 == 0 ? 400 : 12);
        const int weights = static_cast<int>(rng() % 3);
        const int strengths = static_cast<int>(rng() % 3);
        std::vector<man> vman(n);
        for (man& m : vman)
            m = {draw(rng, weights), draw(rng, strengths)};
        // The comparator ignores strength, so a stable sort is what keeps men of equal weight in
        // the order drawn.
        std::stable_sort(vman.begin(), vman.end(), special_sort_function);
        ASSERT_EQ(build_a_tower(vman), build_a_tower_literal(vman))
            << "trial " << trial << ", " << n << " men";
    }
}

TEST(tower, agrees_with_literal_loop_when_every_pass_stops_short)
{
    for (std::size_t n = 0; n < 300; ++n) {
        std::vector<man> vman = many_pass_list(n);
        const std::size_t expected = build_a_tower_literal(vman);
        ASSERT_EQ(build_a_tower(vman), expected) << n << " men";
        if (n >= 4) {  // the construction really runs a pass per two men
            ASSERT_GE(expected, n / 2) << n << " men";
        }
        // Shifting every strength keeps most passes stopping short but
        // moves where they stop.
        for (std::int32_t shift : {-1, 1, 2}) {
            for (man& m : vman)
                m.strength += shift;
            ASSERT_EQ(build_a_tower(vman), build_a_tower_literal(vman))
                << n << " men, shift " << shift;
            // Undone so that each shift starts from the original strengths; otherwise 1 after -1
            // would only repeat the unshifted list.
            for (man& m : vman)
                m.strength -= shift;
        }
    }
}

TEST(tower, sort_orders_by_weight_only)
{
    EXPECT_TRUE(special_sort_function({1, 9}, {2, 0}));
    EXPECT_FALSE(special_sort_function({2, 0}, {1, 9}));
    // Equal weights must compare false both ways, whatever the strengths, to give std::stable_sort
    // the strict weak ordering it requires.
    EXPECT_FALSE(special_sort_function({2, 1}, {2, 9}));
    EXPECT_FALSE(special_sort_function({2, 9}, {2, 1}));
}

}  // namespace
