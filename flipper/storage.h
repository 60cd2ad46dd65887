// The stream path's room for the numbers, grown as they are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

namespace flipper {

// The stages through which the room grows: numbers in its first block,
// from malloc, doubled up to mapped_from; then a mapping of its own for
// reservation numbers, aligned to and made of whole huge_page bytes,
// doubled with mremap past that.  Tests make them small, so that small
// inputs reach every stage.
struct storage_steps {
    std::size_t first = 1024;
    std::size_t mapped_from = std::size_t{1} << 20;
    std::size_t reservation = std::size_t{1} << 26;
    std::size_t huge_page = std::size_t{2} << 20;
};

// The numbers' storage.  It starts small, from malloc, and grows with
// what has been read, never past the count: a count that claims far more
// than the input holds costs nothing.  Once 2^20 numbers have come, the
// count has earned a mapping of its own: up to 2^26 numbers of address
// space, which the kernel backs with memory only as numbers arrive (so
// it is copied into once), aligned to 2 MiB and marked for huge pages, so
// the pages fault in 2 MiB at a time, not 4 KiB; past that, the mapping
// doubles with mremap, which moves pages rather than copying them.
// Nothing is zero-filled before the numbers are stored.
//
// The count is 64-bit on every machine: where a size is 32 bits, a count
// beyond what one can say is not cut down; room for it runs out of memory.
struct number_storage {
    std::int32_t* data = nullptr;
    std::size_t capacity = 0;  // numbers
    std::size_t mapped = 0;    // bytes of data's own mapping; 0 while it is malloc's

    number_storage() = default;
    number_storage(const number_storage&) = delete;
    number_storage& operator=(const number_storage&) = delete;
    ~number_storage()
    {
        if (mapped != 0)
            munmap(data, mapped);
        else
            std::free(data);
    }
};

// Makes room for more numbers, up to number in all; false if there is
// none.
bool grow(number_storage& mass, std::uint64_t number, const storage_steps& steps);

}  // namespace flipper
