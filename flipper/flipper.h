#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "int_scan.h"
#include "output.h"

// Reverses the first number elements of mass in place; returns 0.
int revers(std::size_t number, std::int32_t* mass);

// How many decimal digits n has; 1 for 0.
inline unsigned decimal_length(std::uint32_t n)
{
    static constexpr std::uint32_t power_of_ten[10] = {
        1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    // The count of digits from the count of bits: 1233 / 4096 is log10(2)
    // to four places, so the guess is the count of digits or one less.
    const std::uint32_t nonzero = n | 1;
    const unsigned guess = (static_cast<unsigned>(std::bit_width(nonzero)) * 1233) >> 12;
    return guess + 1 - (nonzero < power_of_ten[guess]);
}

// Writes value in decimal and one space at at, and returns the end of what
// it wrote.  It may store past that end: at must have room for 16 bytes.
char* put_number(char* at, std::int32_t value);

// The whole program over an input and an output; returns the exit status.
int flipper_run(int_source& in, const output& out, std::FILE* err);
