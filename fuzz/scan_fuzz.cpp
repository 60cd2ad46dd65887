// The scanner against scanf and strtoll, token by token, as 32-bit and
// as 64-bit numbers, with the input delivered in pieces of a size the
// first byte chooses.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "int_scan.h"
#include "reference.h"

namespace {

int_source source;

template <typename T>
void check(const std::string& text, std::size_t piece)
{
    source_from_memory(source, text.data(), text.size(), piece);
    std::size_t from = 0;
    for (;;) {
        T value = 0;
        const scan_status status = scan_int(source, value);
        const reference_token expected = reference_scan<T>(text, from);
        if (!agrees(status, expected))
            std::abort();
        if (status == scan_status::not_number)
            return;  // where scanf leaves a failed token is not compared
        if (consumed(source) != from + expected.used)
            std::abort();
        if (status != scan_status::ok)
            return;
        if (value != expected.value)
            std::abort();
        from += expected.used;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto [piece, text] = decode_input(data, size);
    check<std::int32_t>(text, piece);
    check<std::int64_t>(text, piece);
    return 0;
}
