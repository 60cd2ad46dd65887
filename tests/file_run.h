// flipper over a regular file in-process, and the stream path over the
// same bytes as its oracle: the output, the message, the status and the
// offset it leaves must all be the same.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "capture.h"
#include "file_path.h"
#include "flipper.h"

struct file_run {
    captured got;
    long long offset;
};

// A run's settings and the faults planted in it, as the tests give them
// together; each goes to flipper_run as the part it takes.
struct file_setup : flipper::file_options, flipper::file_seams {};

namespace flipper {
// A setup given as the options alone would leave its seams behind.
int flipper_run(int fd, const smalltools::output& out, std::FILE* err, const file_setup& setup) =
    delete;
}  // namespace flipper

// A memory file holding skip bytes of junk, then input, its offset at
// the input's start.
inline int input_file(const std::string& input, std::size_t skip = 0)
{
    const int fd = memfd_create("file_path_input", MFD_CLOEXEC);
    const std::string bytes = std::string(skip, 'j') + input;
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        lseek(fd, static_cast<off_t>(skip), SEEK_SET) != static_cast<off_t>(skip))
        ADD_FAILURE() << "could not make the input file";
    return fd;
}

// The whole program over fd, files of any size taking the file path.
inline file_run run_file(int fd, file_setup setup,
                         smalltools::write_function write_call = nullptr)
{
    setup.smallest = 0;
    file_run r;
    r.got = capture(
        [&](const smalltools::output& out, std::FILE* err) {
            return flipper::flipper_run(fd, out, err, setup, setup);
        },
        write_call);
    r.offset = lseek(fd, 0, SEEK_CUR);
    return r;
}

inline file_run run_file(const std::string& input, std::size_t range_size, unsigned workers,
                         std::size_t skip = 0)
{
    const int fd = input_file(input, skip);
    file_setup setup;
    setup.range_size = range_size;
    setup.workers = workers;
    file_run r = run_file(fd, setup);
    r.offset -= static_cast<long long>(skip);
    close(fd);
    return r;
}

// The stream path over input in memory; the offset is what it consumed.
inline file_run run_stream(const std::string& input)
{
    static smalltools::int_source source;
    smalltools::source_from_memory(source, input.data(), input.size());
    file_run r;
    r.got = capture(
        [&](const smalltools::output& out, std::FILE* err) {
            return flipper::stream_path_run(source, out, err);
        });
    r.offset = static_cast<long long>(smalltools::consumed(source));
    return r;
}

inline void expect_same(const file_run& got, const file_run& expected, const std::string& what)
{
    EXPECT_EQ(got.got.status, expected.got.status) << what;
    EXPECT_EQ(got.got.out, expected.got.out) << what;
    EXPECT_EQ(got.got.err, expected.got.err) << what;
    EXPECT_EQ(got.offset, expected.offset) << what;
}
