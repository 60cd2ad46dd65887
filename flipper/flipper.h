#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "int_format.h"
#include "int_scan.h"
#include "output.h"

inline constexpr char program[] = "flipper";

// Reverses the first number elements of mass in place; returns 0.
int revers(std::size_t number, std::int32_t* mass);

// The text of each number from -99 to 99 with its space, the first byte
// lowest, and its length above it: the commonest numbers in input of
// short numbers, each written with one load and one store.
inline constexpr auto small_texts = [] {
    std::array<std::uint64_t, 199> texts{};
    for (int value = -99; value <= 99; ++value) {
        const unsigned n = static_cast<unsigned>(value < 0 ? -value : value);
        std::uint64_t text = 0;
        unsigned length = 0;
        auto put = [&](unsigned c) { text |= std::uint64_t{c} << (8 * length++); };
        if (value < 0)
            put('-');
        if (n >= 10)
            put('0' + n / 10);
        put('0' + n % 10);
        put(' ');
        texts[static_cast<std::size_t>(value + 99)] = text | std::uint64_t{length} << 32;
    }
    return texts;
}();

// Writes value in decimal and one space at at, and returns the end of what
// it wrote.  It may store past that end: at must have room for 16 bytes.
inline char* put_number(char* at, std::int32_t value)
{
    if (static_cast<std::uint32_t>(value) + 99 < 199) {
        const std::uint64_t text = small_texts[static_cast<std::uint32_t>(value) + 99];
        store_le32(at, static_cast<std::uint32_t>(text));
        return at + (text >> 32);
    }
    at = put_decimal(at, value);
    *at = ' ';
    return at + 1;
}

// Reads the count; on failure reports it and returns false.
bool read_count(int_source& in, std::FILE* err, std::uint64_t& number);

// Reports that only read of number numbers could be read, the scan of the
// next having ended with status (error is its errno); returns 1.
int report_short_input(std::FILE* err, std::uint64_t number, std::uint64_t read,
                       scan_status status, int error);

// The stages through which the stream path's room for the numbers grows
// (see flipper.cpp): numbers in its first block, from malloc, doubled up
// to mapped_from; then a mapping of its own for reservation numbers,
// aligned to and made of whole huge_page bytes, doubled with mremap past
// that.  Tests make them small, so that small inputs reach every stage.
struct storage_steps {
    std::size_t first = 1024;
    std::size_t mapped_from = std::size_t{1} << 20;
    std::size_t reservation = std::size_t{1} << 26;
    std::size_t huge_page = std::size_t{2} << 20;
};

// The whole program over an input and an output; returns the exit status.
// This is the stream path: the input is read once, front to back.
int flipper_run(int_source& in, const output& out, std::FILE* err,
                const storage_steps& steps = {});
