// Combining pass 1's counts into the plan, without threads or a file:
// each range must start where the one before it ended, whatever the
// order in which the searches for its cuts saw the file.
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ranges.h"

using namespace smalltools;
using namespace flipper;

const char* const combined_names[] = {"more", "all_there", "too_few", "changed", "too_long"};
static_assert(std::size(combined_names) == static_cast<std::size_t>(combined::too_long) + 1);
void PrintTo(combined how, std::ostream* os) { *os << combined_names[static_cast<int>(how)]; }

namespace {

// Ranges of 10 bytes from byte 2 of a 40-byte file: nominal starts 2,
// 12, 22 and 32.
const layout l{-1, 2, 40, 10, 4, nullptr};

range_count range(std::uint64_t start, std::uint64_t end, std::uint64_t count = 2)
{
    range_count r;
    r.start = start;
    r.end = end;
    r.stop = end;
    r.count = count;
    return r;
}

range_count empty(std::uint64_t at)
{
    range_count r = range(at, at, 0);
    r.empty = true;
    return r;
}

range_count shrunk(range_count r)
{
    r.shrunk = true;
    return r;
}

range_count too_long(range_count r)
{
    r.too_long = true;
    return r;
}

range_count ending(range_count r, scan_status status)
{
    r.status = status;
    return r;
}

struct combine_row {
    const char* name;
    std::uint64_t number;
    std::vector<range_count> ranges;
    std::vector<combined> expected;  // after each range
};

void PrintTo(const combine_row& r, std::ostream* os) { *os << r.name; }

using c = combined;
const std::vector<combine_row> combine_rows = {
    {"each_starts_where_the_last_ended", 100,
     {range(2, 14), range(14, 25), range(25, 33), range(33, 40)},
     {c::more, c::more, c::more, c::too_few}},
    {"the_count_met", 5, {range(2, 14), range(14, 25), range(25, 33)},
     {c::more, c::more, c::all_there}},
    // White space came before the first cut after its range's search: the
    // two ranges would overlap.
    {"overlap", 100, {range(2, 14), range(13, 25)}, {c::more, c::changed}},
    {"gap", 100, {range(2, 14), range(15, 25)}, {c::more, c::changed}},
    // The range before ran past it; the next starts where that one ended.
    {"an_empty_range_swallowed", 100, {range(2, 25), empty(22), range(25, 40), empty(40)},
     {c::more, c::more, c::more, c::too_few}},
    // The range before ended short of it, yet it found no white space.
    {"an_empty_range_left_out", 100, {range(2, 20), empty(22)}, {c::more, c::changed}},
    {"the_last_range_empty", 100, {range(2, 14), range(14, 33), range(33, 40), empty(40)},
     {c::more, c::more, c::more, c::too_few}},
    {"an_empty_range_past_the_end_of_the_file", 100, {range(2, 14), shrunk(empty(12))},
     {c::more, c::changed}},
    {"shrunk_before_the_count_is_met", 100, {range(2, 14), shrunk(range(14, 20))},
     {c::more, c::changed}},
    {"shrunk_after_the_count_is_met", 3, {range(2, 14), shrunk(range(14, 20))},
     {c::more, c::all_there}},
    // The file ends right past the count's last number, the last of its
    // range: what the range lacks after it is never needed.
    {"shrunk_right_past_the_last_number", 4, {range(2, 14), shrunk(range(14, 20))},
     {c::more, c::all_there}},
    // So is a token that is no number, or a read error, after it.
    {"a_failure_right_past_the_last_number", 4,
     {range(2, 14), ending(range(14, 20), scan_status::not_number)}, {c::more, c::all_there}},
    {"a_read_error_right_past_the_last_number", 3,
     {range(2, 14), ending(range(14, 20), scan_status::read_error)}, {c::more, c::all_there}},
    {"a_failure_before_the_last_number", 5,
     {range(2, 14), ending(range(14, 20), scan_status::not_number)}, {c::more, c::too_few}},
    // No white space in the range after: this range's end is further on.
    {"too_long", 100, {range(2, 14), too_long(range(14, 22))}, {c::more, c::too_long}},
};

class combine : public testing::TestWithParam<combine_row> {};

TEST_P(combine, row)
{
    const combine_row& r = GetParam();
    std::vector<range_plan> plan(l.ranges);
    plan_builder p{r.number, 0, l.first, plan.data(), 0, l.first, 0};
    for (std::size_t i = 0; i < r.ranges.size(); ++i)
        EXPECT_EQ(add_range(p, l, i, r.ranges[i]), r.expected[i]) << "range " << i;
}

INSTANTIATE_TEST_SUITE_P(ranges, combine, testing::ValuesIn(combine_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// The plan holds the numbers to write from each range, up to the count's
// last, and the largest of them sizes the second pass's room.
TEST(ranges, the_plan_takes_up_to_the_count)
{
    std::vector<range_plan> plan(l.ranges);
    plan_builder p{7, 0, l.first, plan.data(), 0, l.first, 0};
    EXPECT_EQ(add_range(p, l, 0, range(2, 14, 3)), combined::more);
    EXPECT_EQ(add_range(p, l, 1, range(14, 25, 0)), combined::more);
    EXPECT_EQ(add_range(p, l, 2, range(25, 33, 6)), combined::all_there);
    ASSERT_EQ(p.planned, 3u);
    EXPECT_EQ(plan[0].count, 3u);
    EXPECT_EQ(plan[1].count, 0u);
    EXPECT_EQ(plan[2].count, 4u);
    EXPECT_FALSE(plan[0].holds_last);
    EXPECT_FALSE(plan[1].holds_last);
    EXPECT_TRUE(plan[2].holds_last);
    EXPECT_EQ(p.largest, 4u);
    EXPECT_EQ(p.stop, 33u);
}

}  // namespace
