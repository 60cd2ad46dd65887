#include "flipper.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <sys/mman.h>

#include "report.h"

namespace {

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

// Output is gathered and written in pieces of this size.
constexpr std::size_t output_piece = std::size_t{1} << 20;

}  // namespace

bool read_count(int_source& in, std::FILE* err, std::uint64_t& number)
{
    std::int64_t count = 0;
    const char* what = nullptr;
    switch (scan_int(in, count)) {
    case scan_status::ok:
        if (count < 0)
            what = "expected a count of numbers, found a negative number";
        break;
    case scan_status::end:
        what = "expected a count of numbers, found the end of the input";
        break;
    case scan_status::not_number:
        what = "expected a count of numbers, found something else";
        break;
    case scan_status::too_small:
        what = "expected a count of numbers, found a negative number";
        break;
    case scan_status::too_large:
        what = "expected a count of numbers, found a number above 9223372036854775807";
        break;
    case scan_status::read_error:
        report_failure(err, program, "read error", in.error);
        return false;
    }
    if (what != nullptr) {
        report_failure(err, program, what);
        return false;
    }
    number = static_cast<std::uint64_t>(count);
    return true;
}

int report_short_input(std::FILE* err, std::uint64_t number, std::uint64_t read,
                       scan_status status, int error)
{
    if (status == scan_status::read_error)
        return report_failure(err, program, "read error", error);
    const char* why = status == scan_status::end          ? "the input ended"
                      : status == scan_status::not_number ? "a token is not a number"
                                                          : "a number is outside the 32-bit range";
    const std::string what = "expected " + std::to_string(number) + " numbers, read " +
                             std::to_string(read) + ": " + why;
    return report_failure(err, program, what.c_str());
}

namespace {

// Reads up to number integers into mass, stopping at the first that
// cannot be read; size says how many were.
scan_status read_numbers(int_source& in, std::uint64_t number, number_storage& mass,
                         std::size_t& size, const storage_steps& steps)
{
    size = 0;
    unsigned pause = 0;
    while (size < number) {
        if (size == mass.capacity && !grow(mass, number, steps))
            throw std::bad_alloc();
        // Straight into the storage, up to its end, so the loop tests
        // neither the count nor the room per number.
        std::int32_t* const slot = mass.data + size;
        const std::size_t count = mass.capacity - size;
        std::size_t read = 0;
        const scan_status status = scan_many(in, slot, count, read, pause);
        if (status != scan_status::ok) {
            size += read;
            return status;
        }
        size = mass.capacity;
    }
    return scan_status::ok;
}

bool write_numbers(const output& out, const std::int32_t* mass, std::size_t size,
                   std::vector<char>& piece)
{
    char* const begin = piece.data();
    // put_number needs room for 16 bytes wherever it is called.
    char* const last = begin + piece.size() - 16;
    char* at = begin;
    for (const std::int32_t *next = mass, *end = mass + size; next != end; ++next) {
        at = put_number(at, *next);
        if (at > last) {
            if (!write_all(out, begin, static_cast<std::size_t>(at - begin)))
                return false;
            at = begin;
        }
    }
    return write_all(out, begin, static_cast<std::size_t>(at - begin));
}

}  // namespace

int revers(std::size_t number, std::int32_t* mass)
{
    const std::size_t half = number / 2;
    for (std::size_t index = 0; index < half; ++index) {
        std::int32_t temp_value = mass[index];
        mass[index] = mass[number - index - 1];
        mass[number - index - 1] = temp_value;
    }
    return 0;
}

int flipper_run(int_source& in, const output& out, std::FILE* err, const storage_steps& steps)
{
    std::uint64_t number = 0;
    if (!read_count(in, err, number))
        return 1;

    number_storage mass;
    std::size_t size = 0;
    std::vector<char> piece;
    try {
        const scan_status status = read_numbers(in, number, mass, size, steps);
        if (status != scan_status::ok)
            return report_short_input(err, number, size, status, in.error);
        // A number takes at most 12 bytes, and the last store 16.
        piece.resize(size < output_piece / 12 ? 12 * size + 16 : output_piece);
    } catch (const std::bad_alloc&) {
        return report_failure(err, program, "out of memory");
    }

    revers(size, mass.data);
    if (!write_numbers(out, mass.data, size, piece))
        return report_failure(err, program, "write error", errno);
    return 0;
}
