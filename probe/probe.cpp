#include "probe.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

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

int probe_run(const output& out, std::FILE* err, void* (*allocate)(std::size_t))
{
    result = static_cast<char*>(allocate != nullptr ? allocate(size) : std::malloc(size));
    if (result == nullptr)
        return report_failure(err, program, out_of_memory_text);

    // The letter goes in the block's last position and is not written.
    result[size - 1] = 'f';

    // Each value as printf's "%d\n" writes it, then "END", gathered and
    // written in one piece through the one writer of standard output.
    const int series[] = {static_cast<int>(size), 8, 1, 8, low_address_bits(result), 4};
    char text[std::size(series) * 12 + sizeof "END"];  // "-2147483648\n" is 12
    std::size_t length = 0;
    for (int value : series)
        length += static_cast<std::size_t>(
            std::snprintf(text + length, sizeof text - length, "%d\n", value));
    length += static_cast<std::size_t>(std::snprintf(text + length, sizeof text - length, "END"));
    if (!write_all(out, text, length))
        return report_failure(err, program, write_error_text, errno);
    return 0;
}

}  // namespace probe
