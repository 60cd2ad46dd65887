// How every target that reads a program's input decodes its bytes: the
// first chooses how the input is delivered (below 128: in pieces of 1 to
// 17 bytes, as a pipe may deliver it; else whole), the rest is the input.
#pragma once

#include <cstdint>
#include <string>

struct fuzz_input {
    std::size_t piece;
    std::string text;
};

inline fuzz_input decode_input(const std::uint8_t* data, std::size_t size)
{
    return {data[0] < 128 ? data[0] % 17u + 1 : SIZE_MAX,
            std::string(reinterpret_cast<const char*>(data) + 1, size - 1)};
}
