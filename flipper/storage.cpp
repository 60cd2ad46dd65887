#include "storage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace flipper {

namespace {

// A mapping of bytes (a multiple of huge_page, itself a power of two and
// a multiple of the system's page), its start aligned to huge_page;
// nullptr if there is no room.
void* map_aligned(std::size_t bytes, std::size_t huge_page)
{
    void* raw = mmap(nullptr, bytes + huge_page, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + huge_page - 1) & ~(std::uintptr_t{huge_page} - 1);
    if (aligned != start)
        munmap(raw, aligned - start);
    munmap(reinterpret_cast<void*>(aligned + bytes), start + huge_page - aligned);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);  // a hint: may fail
#endif
    return reinterpret_cast<void*>(aligned);
}

}  // namespace

bool grow(number_storage& mass, std::uint64_t number, const storage_steps& steps)
{
    const std::size_t first = steps.first, mapped_from = steps.mapped_from,
                      reservation = steps.reservation, huge_page = steps.huge_page;
    const std::uint64_t doubled = std::max<std::uint64_t>(first, 2 * std::uint64_t{mass.capacity});
    if (mass.capacity < mapped_from) {
        const std::uint64_t want = std::min(number, doubled);
        void* grown = std::realloc(mass.data, static_cast<std::size_t>(want) * sizeof(std::int32_t));
        if (grown == nullptr)
            return false;
        mass.data = static_cast<std::int32_t*>(grown);
        mass.capacity = static_cast<std::size_t>(want);
        return true;
    }
    // The bytes for want numbers, whole huge pages; 0 if a size cannot say it.
    auto bytes_for = [huge_page](std::uint64_t want) -> std::size_t {
        const std::uint64_t bytes =
            (want * sizeof(std::int32_t) + huge_page - 1) & ~std::uint64_t{huge_page - 1};
        return want <= SIZE_MAX / sizeof(std::int32_t) && bytes <= SIZE_MAX - huge_page
                   ? static_cast<std::size_t>(bytes)
                   : 0;
    };
    void* grown = nullptr;
    std::size_t bytes = 0;
    if (mass.mapped == 0) {
        // Under a tight address-space limit the reservation may not fit
        // where the doubling would.
        for (const std::uint64_t want :
             {std::min<std::uint64_t>(number, std::max<std::uint64_t>(doubled, reservation)),
              std::min(number, doubled)}) {
            bytes = bytes_for(want);
            grown = bytes != 0 ? map_aligned(bytes, huge_page) : nullptr;
            if (grown != nullptr)
                break;
        }
        if (grown == nullptr)
            return false;
        std::memcpy(grown, mass.data, mass.capacity * sizeof(std::int32_t));
        std::free(mass.data);
    } else {
        bytes = bytes_for(std::min(number, doubled));
        grown = bytes != 0 ? mremap(mass.data, mass.mapped, bytes, MREMAP_MAYMOVE) : MAP_FAILED;
        if (grown == MAP_FAILED)
            return false;
    }
    mass.data = static_cast<std::int32_t*>(grown);
    mass.mapped = bytes;
    mass.capacity =
        static_cast<std::size_t>(std::min<std::uint64_t>(number, bytes / sizeof(std::int32_t)));
    return true;
}

}  // namespace flipper
