// The file path's two passes over a regular file's ranges (ranges.h), on
// threads.  Pass 1 counts the ranges, in any order and a bounded number
// ahead, while the main thread combines them in order into the plan;
// nothing is written until the count's last number is planned.  Pass 2
// makes the planned ranges' texts, from the last back to the first, while
// the main thread writes them in order.  Every byte of memory either pass
// needs is had before the first byte is written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>

#include "file_path.h"
#include "output.h"
#include "ranges.h"

// Every allocation the file path makes goes through here, so that a test
// can fail the N-th.  Each is of bytes that need not be zeroed.
struct run_allocations {
    unsigned failing = 0;  // counted from 1; 0 for none
    unsigned made = 0;

    // Whether the next allocation may be made.
    bool next() { return ++made != failing; }

    template <typename T>
    std::unique_ptr<T[]> get(std::size_t n)
    {
        return std::unique_ptr<T[]>(next() ? new (std::nothrow) T[n] : nullptr);
    }
};

struct file_outcome {
    bool stream;           // the stream path is to take the input: nothing was written
    int status;            // else the exit status
    std::uint64_t offset;  // and where to leave the file's offset
};

// Both passes over the ranges of l, with up to workers threads, for the
// number numbers the count asked for; start is where flipper began to
// read, which messages count from.
file_outcome run_pipeline(const layout& l, std::uint64_t start, std::uint64_t number,
                          unsigned workers, const output& out, std::FILE* err,
                          const file_options& options, run_allocations& memory);
