#include "probe.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "report.h"

namespace probe {

using namespace smalltools;

namespace {

const char program[] = "probe";

constexpr std::size_t size = 5;

// The address as its low 32 bits read as a signed 32-bit number; the
// conversion to a narrower signed type is modular in C++20.
std::int32_t low_address_bits(const void* address)
{
    const auto bits = reinterpret_cast<std::uintptr_t>(address);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

}  // namespace

char* result = nullptr;

int probe_run(std::FILE* out, std::FILE* err, void* (*allocate)(std::size_t))
{
    result = static_cast<char*>(allocate != nullptr ? allocate(size) : std::malloc(size));
    if (result == nullptr)
        return report_failure(err, program, "out of memory");

    // The letter goes in the block's last position and is not written.
    result[size - 1] = 'f';

    const int series[] = {static_cast<int>(size), 8, 1, 8, low_address_bits(result), 4};
    for (int value : series)
        if (std::fprintf(out, "%d\n", value) < 0)
            return report_failure(err, program, "write error", errno);
    // The flush pushes the series out before success is reported; the
    // error flag catches a write that failed where no call returned it.
    if (std::fprintf(out, "%s", "END") < 0 || std::fflush(out) != 0 || std::ferror(out))
        return report_failure(err, program, "write error", errno);
    return 0;
}

}  // namespace probe
