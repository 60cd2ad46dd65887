// stacker whole, in-process, where the input and the output can misbehave
// in ways a file or a pipe cannot be made to.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "capture.h"
#include "stacker.h"
#include "tower_literal.h"

using namespace smalltools;
using namespace stacker;

namespace {

const std::string three_men = "5 10 3 7 8 2 0 0";
const std::string three_men_out = "3-7\n5-10\n8-2\n1";

captured run_on(const std::string& input, write_function write_call = nullptr,
                reallocate_function reallocate = std::realloc)
{
    static int_source source;
    source_from_memory(source, input.data(), input.size());
    return capture(
        [reallocate](const output& out, std::FILE* err) {
            return stacker_run_input(source, out, err, reallocate);
        },
        write_call);
}

// realloc(3), but the call numbered failing_call (from 1) gives nothing.
int calls = 0;
int failing_call = 0;
void* failing_realloc(void* at, std::size_t size)
{
    return ++calls == failing_call ? nullptr : std::realloc(at, size);
}

// n men of weights 0 to 9, many ties, and what stacker must write for
// them: by weight, ties in input order, then the height.
struct men_case {
    std::string input, expected;
};

men_case random_men(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<man> men;
    men_case c;
    for (std::size_t i = 0; i < n; ++i) {
        const man m{static_cast<std::int32_t>(random() % 10),
                    static_cast<std::int32_t>(random() % 50) + 1};
        men.push_back(m);
        c.input += std::to_string(m.weight) + ' ' + std::to_string(m.strength) + '\n';
    }
    c.input += "0 0";
    std::stable_sort(men.begin(), men.end(),
                     [](const man& a, const man& b) { return a.weight < b.weight; });
    for (const man& m : men)
        c.expected += std::to_string(m.weight) + '-' + std::to_string(m.strength) + '\n';
    c.expected += std::to_string(build_a_tower_literal(men));
    return c;
}

// The sort keeps men of equal weight in input order, at sizes around its
// runs of 16 and the list's first growth, whether its buffer is had or
// not: the buffer is the second to last allocation of a run, the tower's
// room the last.
TEST(stacker, sorts_stably_with_and_without_a_buffer)
{
    for (std::size_t n : {0, 1, 2, 15, 16, 17, 31, 33, 100, 1023, 1025, 5000})
        for (bool buffer : {true, false}) {
            const men_case c = random_men(n, static_cast<unsigned>(n));
            calls = failing_call = 0;
            run_on(c.input, nullptr, failing_realloc);
            failing_call = buffer || n <= 16 ? 0 : calls - 1;
            calls = 0;
            const captured got = run_on(c.input, nullptr, failing_realloc);
            EXPECT_EQ(got.status, 0) << n << ' ' << buffer;
            EXPECT_EQ(got.err, "") << n << ' ' << buffer;
            EXPECT_TRUE(got.out == c.expected) << n << " men, buffer " << buffer;
        }
}

// Every allocation of a run fails in turn: the list's growths and the
// tower's room give "out of memory" with nothing written, the height
// being worked out before the first line; the sort's buffer costs only
// speed.
TEST(stacker, every_allocation_in_turn)
{
    const men_case c = random_men(3000, 7);
    calls = failing_call = 0;
    run_on(c.input, nullptr, failing_realloc);
    const int made = calls;
    ASSERT_EQ(made, 5);  // three growths to 4096 men, the buffer, the tower
    for (failing_call = 1; failing_call <= made; ++failing_call) {
        calls = 0;
        const captured got = run_on(c.input, nullptr, failing_realloc);
        if (failing_call == made - 1) {
            EXPECT_EQ(got.status, 0);
            EXPECT_TRUE(got.out == c.expected);
        } else {
            EXPECT_EQ(got.status, 1) << failing_call;
            EXPECT_EQ(got.err, "stacker: out of memory\n") << failing_call;
            EXPECT_EQ(got.out, "") << failing_call;
        }
    }
    failing_call = 0;
}

// The second line's write fails and later ones would work: the run stops
// there and says so, with only the first line written.
TEST(stacker, a_failed_line_ends_the_run)
{
    plan_write_fault(write_fault::fail, 2);
    const captured got = run_on(three_men, faulty_write);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "3-7\n");
    EXPECT_EQ(got.err, "stacker: write error: Input/output error\n");
}

TEST(stacker, a_short_write_is_continued)
{
    for (int at = 1; at <= 4; ++at) {
        plan_write_fault(write_fault::short_write, at);
        const captured got = run_on(three_men, faulty_write);
        EXPECT_EQ(got.status, 0) << at;
        EXPECT_EQ(got.out, three_men_out) << at;
        EXPECT_EQ(got.err, "") << at;
    }
}

// The widest line there is fills the line buffer to its last byte; under
// the sanitizers a buffer one byte short fails here.
TEST(stacker, the_widest_line)
{
    const captured got = run_on("-2147483648 -2147483648 2147483647 -2147483648 0 0");
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "-2147483648--2147483648\n2147483647--2147483648\n2");
}

// Ctrl-D at a terminal, then more typing: what comes after the end of
// the input is not read.
TEST(stacker, nothing_is_read_after_the_input_ends)
{
    const int fd = messages_source({"3 4 1 2", "", "5 6 0 0\n"});
    static int_source source;
    source_from_fd(source, fd);
    const captured got = capture(
        [](const output& out, std::FILE* err) { return stacker_run_input(source, out, err); });
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "1-2\n3-4\n2");
    close(fd);
}

off_t seek_fails(int, off_t, int)
{
    errno = EOVERFLOW;
    return -1;
}

// A regular file's offset is left just past the pair that ended the
// list; a seek that cannot leave it there is a failure, after the whole
// output.
TEST(stacker, leaves_a_file_past_the_list_or_says_it_could_not)
{
    const std::string input = three_men + " 9 9";
    for (bool fails : {false, true}) {
        const int fd = memfd_create("stacker_input", MFD_CLOEXEC);
        ASSERT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
        ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
        const captured got = capture([&](const output& out, std::FILE* err) {
            return stacker_run(fd, out, err, fails ? seek_fails : ::lseek);
        });
        EXPECT_EQ(got.out, three_men_out) << fails;
        if (fails) {
            EXPECT_EQ(got.status, 1);
            EXPECT_EQ(got.err, "stacker: seek error on standard input: Value too large for "
                               "defined data type\n");
        } else {
            EXPECT_EQ(got.status, 0);
            EXPECT_EQ(got.err, "");
            EXPECT_EQ(lseek(fd, 0, SEEK_CUR), static_cast<off_t>(three_men.size()));
        }
        close(fd);
    }
}

}  // namespace
