// flipper over a descriptor: a regular file is read in ranges, by several
// threads, in two passes and with memory that does not grow with the
// file (pipeline.h); anything else (a pipe, a terminal, a socket, a file
// too small to share out, or the file the output goes to) takes the
// stream path.  Either way the output, the messages and the exit status
// are the same, and a regular file's offset is left just past the last
// byte the program read, as head(1) leaves it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

#include <pthread.h>
#include <sys/types.h>

#include "input_block.h"
#include "output.h"

namespace flipper {

// More workers than this cost memory and gain nothing: the writer, which
// copies every byte into the page cache alone, is the limit by then.
inline constexpr unsigned most_workers = 8;

struct file_options {
    // The file is cut into ranges of about this many bytes, each moved on
    // to the next white space; clamped to 1 to largest_range.  Large
    // enough that a cut costs nothing beside its range, small enough that
    // the texts in flight, which grow with it, stay a few MiB.  Tests make
    // it a few bytes, so that small inputs reach every kind of cut.
    std::size_t range_size = std::size_t{1} << 19;
    // Threads that scan and format; 0 for as many as pay on the CPUs this
    // process may run on.  Fewer than two means the stream path.
    unsigned workers = 0;
    // The CPUs this process may run on; 0 to ask the system.
    unsigned cpus = 0;
    // Files with fewer bytes than this after the offset take the stream
    // path: below it, starting the threads costs about what they save.
    std::uint64_t smallest = std::uint64_t{2} << 20;
};

// What a file and a machine can do to a run, which only tests plant: a
// run of the program takes these as they are.
struct file_seams {
    // Called once before the first pass, after the count is read, and
    // once between the passes; tests change the file there.
    std::function<void()> before_counting;
    std::function<void()> between_passes;
    // The system calls that read the file (read on the stream path,
    // pread on the file path), move its offset and start a thread, and
    // the allocation of the file path's memory that fails (counted from
    // 1; 0 for none).
    smalltools::read_function read_call = ::read;
    smalltools::pread_function pread_call = ::pread;
    smalltools::lseek_function lseek_call = ::lseek;
    int (*start_thread)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) =
        ::pthread_create;
    unsigned failing_allocation = 0;
};

// The whole program over descriptor fd; returns the exit status.
int flipper_run(int fd, const smalltools::output& out, std::FILE* err,
                const file_options& options = {}, const file_seams& seams = {});

}  // namespace flipper
