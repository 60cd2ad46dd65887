// What a file and a machine can do to flipper's file path, each fault in
// turn through the seams of file_seams: every allocation failed, every
// read failed, cut short or met by a changed byte, every thread start
// refused, the last seek failed; and the rules that choose the path.
// The run is all or nothing: the stream path's very result, or one line
// of its own with nothing written (part of the output only after a read
// error or a change found in the second pass) and the offset where it was.
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "file_run.h"

using namespace smalltools;
using namespace flipper;

namespace {

enum class read_fault { fail, nothing, change, interrupted, would_block };

struct read_plan {
    read_fault kind = read_fault::fail;
    int at = 0;  // the read that goes wrong, from 1; 0 for none
    std::atomic<int> made{0};
    std::atomic<long long> changed_at{-1};  // the byte a change made 'x'
};
read_plan planned_read;

// pread(2), but the planned call fails with EIO, returns 0 as at the end
// of the file, first makes the byte it would read first an 'x', or is
// interrupted by a signal or finds nothing ready before reading anything.
ssize_t faulty_pread(int fd, void* data, std::size_t size, off_t at)
{
    if (++planned_read.made == planned_read.at) {
        const read_fault kind = planned_read.kind;
        if (kind == read_fault::fail || kind == read_fault::interrupted ||
            kind == read_fault::would_block) {
            errno = kind == read_fault::fail ? EIO : kind == read_fault::interrupted ? EINTR : EAGAIN;
            return -1;
        }
        if (planned_read.kind == read_fault::nothing)
            return 0;
        struct stat about;
        if (fstat(fd, &about) == 0 && at < about.st_size && pwrite(fd, "x", 1, at) == 1)
            planned_read.changed_at = at;
    }
    return pread(fd, data, size, at);
}

std::atomic<int> thread_starts{0};
int refused_start = 0;  // the thread start refused, from 1; -1 for all, 0 for none

int counted_start(pthread_t* thread, const pthread_attr_t* attributes, void* (*run)(void*),
                  void* argument)
{
    const int n = ++thread_starts;
    if (refused_start == -1 || n == refused_start)
        return EAGAIN;
    return pthread_create(thread, attributes, run, argument);
}

file_setup small_ranges(std::size_t range_size = 8, unsigned workers = 3)
{
    file_setup options;
    options.range_size = range_size;
    options.workers = workers;
    options.pread_call = faulty_pread;
    options.start_thread = counted_start;
    return options;
}

file_run run_planned(const std::string& input, const file_setup& options)
{
    thread_starts = 0;
    planned_read.made = 0;
    planned_read.changed_at = -1;
    const int fd = input_file(input);
    const file_run got = run_file(fd, options);
    close(fd);
    return got;
}

bool same(const file_run& a, const file_run& b)
{
    return a.got.status == b.got.status && a.got.out == b.got.out && a.got.err == b.got.err &&
           a.offset == b.offset;
}

// The inputs the sweeps run: numbers that all go out, input that runs
// short in its middle, and a long stretch of white space (a range of
// nothing else).
std::string hundreds(int count)
{
    std::string input = std::to_string(count);
    for (int i = 0; i < count; ++i)
        input += ' ' + std::to_string(100 + i);
    return input;
}

const std::vector<std::string> sweep_inputs = {
    hundreds(40),
    "30 1 2 3 4 5 6 7 8 9 10 11 12 x 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30",
    "6 1 2 3" + std::string(30, ' ') + "4 5 6 7",
};

// Every read of the run goes wrong in turn.  A read that fails gives a
// read error; one that finds the file ended early, or a byte that has
// changed, gives the result for the file as it was or as it became, or
// says that it changed.
TEST(file_faults, every_read_in_turn)
{
    for (read_fault kind : {read_fault::fail, read_fault::nothing, read_fault::change})
        for (const std::string& input : sweep_inputs) {
            const file_run was = run_stream(input);
            planned_read.kind = kind;
            planned_read.at = 0;
            const int reads = (run_planned(input, small_ranges()), planned_read.made.load());
            ASSERT_GT(reads, 10);
            for (int at = 1; at <= reads + 1; ++at) {
                planned_read.at = at;
                const file_run got = run_planned(input, small_ranges());
                const std::string what = "fault " + std::to_string(static_cast<int>(kind)) +
                                         " at read " + std::to_string(at) + " of \"" + input +
                                         '"';
                if (same(got, was))
                    continue;
                if (planned_read.changed_at >= 0) {
                    std::string became = input;
                    became[static_cast<std::size_t>(planned_read.changed_at)] = 'x';
                    if (same(got, run_stream(became)))
                        continue;
                }
                EXPECT_EQ(got.got.status, 1) << what;
                EXPECT_EQ(got.got.err, kind == read_fault::fail
                                           ? "flipper: read error on standard input: Input/output error\n"
                                           : "flipper: the input changed while it was read\n")
                    << what;
                EXPECT_EQ(got.got.out, was.got.out.substr(0, got.got.out.size())) << what;
                EXPECT_EQ(got.offset, 0) << what;
            }
            if (HasFailure())
                return;
        }
    planned_read.at = 0;
}

// A read that a signal interrupts, or that finds nothing ready, is made
// again: whichever read it is, the run is the stream path's very run.
TEST(file_faults, every_read_interrupted_or_not_ready_in_turn)
{
    for (read_fault kind : {read_fault::interrupted, read_fault::would_block})
        for (const std::string& input : sweep_inputs) {
            const file_run was = run_stream(input);
            planned_read.kind = kind;
            planned_read.at = 0;
            const int reads = (run_planned(input, small_ranges()), planned_read.made.load());
            for (int at = 1; at <= reads; ++at) {
                planned_read.at = at;
                const file_run got = run_planned(input, small_ranges());
                EXPECT_TRUE(same(got, was)) << (kind == read_fault::interrupted ? "EINTR" : "EAGAIN")
                                            << " at read " << at << " of \"" << input << "\": "
                                            << got.got.err;
            }
        }
    planned_read.at = 0;
}

// A disk that cannot be read from byte bad_from on, as a bad block reads:
// a read that starts before it returns the bytes before it, one that
// starts at it or past it, but short of the file's end, fails with EIO.
// The file path meets it through pread, the stream path through read.
std::atomic<long long> bad_from{-1};

ssize_t pread_bad_disk(int fd, void* data, std::size_t size, off_t at)
{
    const long long bad = bad_from;
    struct stat about;
    if (fstat(fd, &about) != 0 || at >= about.st_size)
        return 0;
    if (at >= bad) {
        errno = EIO;
        return -1;
    }
    return pread(fd, data, std::min<std::size_t>(size, static_cast<std::size_t>(bad - at)), at);
}

ssize_t read_bad_disk(int fd, void* data, std::size_t size)
{
    const ssize_t n = pread_bad_disk(fd, data, size, lseek(fd, 0, SEEK_CUR));
    if (n > 0)
        lseek(fd, n, SEEK_CUR);
    return n;
}

file_run on_bad_disk(const std::string& input, long long bad, file_setup options)
{
    bad_from = bad;
    const int fd = input_file(input);
    const file_run got = run_file(fd, options);
    close(fd);
    return got;
}

// Whatever byte the disk fails from, the file path gives what one CPU
// gives: the output, the message, the status and the offset.  A failure
// past the count's last number and the byte that ends it changes
// nothing; one before it is a read error, the offset where it began; a
// bad token before it is reported as the token.  The cut searches meet
// the bad byte too, before and after the count's last number, and the
// count's own read meets it past its first block.
TEST(file_faults, a_disk_unreadable_from_each_byte_on)
{
    std::string few = "3";
    for (int i = 11; i < 60; ++i)
        few += ' ' + std::to_string(i);
    // The count at byte 65636, its numbers at 65638, 65640 and 65642.
    const std::string late_count =
        std::string(int_source::block_size + 100, ' ') + "3 1 2 3 4 5 6 7 8 9 10 11 12";
    std::vector<std::pair<std::string, std::vector<long long>>> cases;
    for (const std::string& input : {sweep_inputs[0], sweep_inputs[1], sweep_inputs[2], few}) {
        std::vector<long long> every;
        for (long long bad = 0; bad <= static_cast<long long>(input.size()); ++bad)
            every.push_back(bad);
        cases.emplace_back(input, every);
    }
    cases.emplace_back(late_count, std::vector<long long>{0, 65535, 65536, 65600, 65636, 65637,
                                                          65638, 65641, 65643, 65644, 65645});
    for (const auto& [input, places] : cases) {
        std::set<std::string> answers;
        for (long long bad : places) {
            file_setup stream;
            stream.workers = 1;
            stream.read_call = read_bad_disk;
            const file_run was = on_bad_disk(input, bad, stream);
            answers.insert(was.got.err);
            for (std::size_t range : {std::size_t{3}, std::size_t{8}})
                for (unsigned workers : {2u, 3u}) {
                    file_setup options;
                    options.range_size = range;
                    options.workers = workers;
                    options.pread_call = pread_bad_disk;
                    options.read_call = read_bad_disk;  // where it takes the stream path
                    const file_run got = on_bad_disk(input, bad, options);
                    EXPECT_TRUE(same(got, was))
                        << "unreadable from byte " << bad << ", ranges of " << range << ", "
                        << workers << " workers, of \"" << input.substr(0, 80) << "\": got "
                        << got.got.status << " \"" << got.got.err << "\" \"" << got.got.out
                        << "\" offset " << got.offset << "; one CPU " << was.got.status << " \""
                        << was.got.err << "\" \"" << was.got.out << "\" offset " << was.offset;
                }
        }
        // The bad byte comes before and after what decides the answer.
        EXPECT_GT(answers.size(), 1u) << input.substr(0, 80);
    }
}

// Every allocation of the run fails in turn: the run goes on with fewer
// workers, or takes the stream path, and gives the stream path's result.
TEST(file_faults, every_allocation_in_turn)
{
    planned_read.at = 0;
    refused_start = 0;
    for (const std::string& input : sweep_inputs) {
        const file_run was = run_stream(input);
        int with_threads = 0;
        for (unsigned failing = 1; failing <= 40; ++failing) {
            file_setup options = small_ranges();
            options.failing_allocation = failing;
            const file_run got = run_planned(input, options);
            EXPECT_TRUE(same(got, was))
                << "allocation " << failing << " of \"" << input << "\": status "
                << got.got.status << ", \"" << got.got.err << "\", \"" << got.got.out
                << "\", offset " << got.offset;
            with_threads += thread_starts > 0;
        }
        // Past the run's last allocation, every worker starts.
        EXPECT_EQ(thread_starts, 3);
        EXPECT_GT(with_threads, 20);
    }
}

// A thread that cannot be started leaves fewer workers; with fewer than
// two, the stream path takes the input.
TEST(file_faults, thread_starts_refused)
{
    planned_read.at = 0;
    for (const std::string& input : sweep_inputs) {
        const file_run was = run_stream(input);
        for (int refused : {1, 2, 3, -1}) {
            refused_start = refused;
            const file_run got = run_planned(input, small_ranges());
            EXPECT_TRUE(same(got, was)) << "start " << refused << " refused: \"" << got.got.err
                                        << "\", \"" << got.got.out << '"';
        }
    }
    refused_start = 0;
}

int seeks = 0;
off_t last_seek_fails(int fd, off_t offset, int whence)
{
    // The first call asks where the input begins; the last leaves it.
    if (++seeks > 1) {
        errno = EOVERFLOW;
        return -1;
    }
    return lseek(fd, offset, whence);
}

// A run whose offset cannot be left where it should be has failed, on
// either path, though all of its output was written.
TEST(file_faults, the_last_seek_fails)
{
    // Numbers past the count, which the stream path gives back.
    const std::string input = hundreds(40) + " 1 2 3";
    const file_run was = run_stream(input);
    for (unsigned workers : {3u, 1u}) {
        seeks = 0;
        file_setup options = small_ranges(8, workers);
        options.lseek_call = last_seek_fails;
        const file_run got = run_planned(input, options);
        EXPECT_EQ(got.got.status, 1) << workers;
        EXPECT_EQ(got.got.err, "flipper: seek error on standard input: Value too large for defined data type\n")
            << workers;
        EXPECT_EQ(got.got.out, was.got.out) << workers;
        EXPECT_EQ(seeks, 2) << workers;
    }
}

int reads = 0;
ssize_t second_read_fails(int fd, void* data, std::size_t size)
{
    if (++reads == 2) {
        errno = EIO;
        return -1;
    }
    return read(fd, data, size);
}

// On the stream path too, a read error leaves a regular file's offset
// where the run began, though a block had been read past it.
TEST(file_faults, a_read_error_on_the_stream_path_leaves_the_offset)
{
    const std::string input = hundreds(20000);  // more than one block
    const int fd = input_file(input, 5);
    file_setup options;
    options.workers = 1;
    options.read_call = second_read_fails;
    reads = 0;
    const file_run got = run_file(fd, options);
    close(fd);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(got.got.status, 1);
    EXPECT_EQ(got.got.err, "flipper: read error on standard input: Input/output error\n");
    EXPECT_EQ(got.got.out, "");
    EXPECT_EQ(got.offset, 5);
}

// The README's rules, seen in the threads started: one CPU means the
// stream path; a file of 2 MiB or more after the offset takes the file
// path; never more than eight threads.
TEST(file_faults, the_rules_that_choose_the_path)
{
    planned_read.at = 0;
    refused_start = 0;
    std::string input = "1 7";
    input.resize(std::size_t{2} << 20, ' ');
    const auto threads = [&](const std::string& text, unsigned cpus, std::size_t range_size) {
        file_setup options = small_ranges(range_size, 0);
        options.cpus = cpus;
        thread_starts = 0;
        const int fd = input_file(text);
        const captured got = capture([&](const output& out, std::FILE* err) {
            return flipper_run(fd, out, err, options, options);
        });
        close(fd);
        EXPECT_EQ(got.out, "7 ");
        return thread_starts.load();
    };
    EXPECT_EQ(threads(input, 2, 1 << 19), 2);
    EXPECT_EQ(threads(input.substr(0, input.size() - 1), 2, 1 << 19), 0);
    EXPECT_EQ(threads(input, 1, 1 << 19), 0);
    EXPECT_EQ(threads(input, 15, 1 << 19), 4);  // as many as there are ranges
    EXPECT_EQ(threads(input, 15, 1000), 8);

    // The CPUs are the ones this thread may run on.
    cpu_set_t all, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(threads(input, 0, 1000), 0);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

}  // namespace
