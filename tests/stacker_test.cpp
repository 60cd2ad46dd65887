// stacker whole, in-process, where the input and the output can misbehave
// in ways a file or a pipe cannot be made to.
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "capture.h"
#include "stacker.h"

namespace {

const std::string three_men = "5 10 3 7 8 2 0 0";
const std::string three_men_out = "3-7\n5-10\n8-2\n1";

captured run_on(const std::string& input, write_function write_call = nullptr)
{
    static int_source source;
    source_from_memory(source, input.data(), input.size());
    return capture([](const output& out, std::FILE* err) { return stacker_run(source, out, err); },
                   write_call);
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
        [](const output& out, std::FILE* err) { return stacker_run(source, out, err); });
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "1-2\n3-4\n2");
    close(fd);
}

}  // namespace
