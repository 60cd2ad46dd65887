// The file path's two passes over a regular file's ranges (ranges.h), on
// threads.  Pass 1 counts the ranges, in any order and a bounded number
// ahead, while the main thread combines them in order into the plan;
// nothing is written until the count's last number is planned.  Pass 2
// makes the planned ranges' texts, from the last back to the first, while
// the main thread writes them in order.  Every byte of memory either pass
// needs is had before the first byte is written.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <sys/mman.h>

#include "file_path.h"
#include "output.h"
#include "ranges.h"

namespace flipper {

// Ranges counted ahead of the one being combined, and texts made ahead of
// the one being written, for each worker.  Pass 1 keeps a few numbers a
// range; pass 2 a text of about a range's size, so the texts in flight
// bound the memory: slots_per_worker * workers * range_size or so.
inline constexpr unsigned ranges_per_worker = 4;
inline constexpr unsigned slots_per_worker = 2;

// Every allocation the file path makes goes through here, each a mapping
// of its own: when the run gives up and leaves the input to the stream
// path, all of it goes back to the system, as if the file path had never
// run (what malloc gives back stays in its heap, where the stream path
// may not be able to use it); an allocation fails by returning nothing,
// never by throwing (a throw needs memory for the exception); and a test
// can fail the N-th.
template <typename T>
struct unmapping {
    std::size_t n;
    void operator()(T* p) const noexcept
    {
        std::destroy_n(p, n);
        munmap(p, std::max<std::size_t>(1, n * sizeof(T)));
    }
};

template <typename T>
using mapped = std::unique_ptr<T[], unmapping<T>>;

struct run_allocations {
    unsigned failing = 0;  // counted from 1; 0 for none
    unsigned made = 0;

    // Whether the next allocation may be made.
    bool next() { return ++made != failing; }

    // n default-initialised Ts, in zeroed pages, aligned to a page.
    template <typename T>
    mapped<T> get(std::size_t n)
    {
        static_assert(alignof(T) <= 4096, "a page, 4 KiB or more, aligns every T");
        if (!next() || n > SIZE_MAX / sizeof(T))
            return {};
        void* const at = mmap(nullptr, std::max<std::size_t>(1, n * sizeof(T)),
                              PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED)
            return {};
        T* const p = static_cast<T*>(at);
        std::uninitialized_default_construct_n(p, n);
        return mapped<T>(p, {n});
    }
};

struct file_outcome {
    bool stream;           // the stream path is to take the input: nothing was written
    int status;            // else the exit status
    std::uint64_t offset;  // and where to leave the file's offset
};

// What the file path gives back when it leaves the input to the stream
// path, having written nothing.
inline constexpr file_outcome to_the_stream_path{true, 0, 0};

// Both passes over the ranges of file, with up to workers threads, for the
// number numbers the count asked for; start is where flipper began to
// read, which messages count from.
file_outcome run_pipeline(const layout& file, std::uint64_t start, std::uint64_t number,
                          unsigned workers, const smalltools::output& out, std::FILE* err,
                          const file_seams& seams, run_allocations& memory);

}  // namespace flipper
