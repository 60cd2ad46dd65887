#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "int_format.h"
#include "int_scan.h"
#include "output.h"

// Reverses the first number elements of mass in place; returns 0.
int revers(std::size_t number, std::int32_t* mass);

// Writes value in decimal and one space at at, and returns the end of what
// it wrote.  It may store past that end: at must have room for 16 bytes.
inline char* put_number(char* at, std::int32_t value)
{
    at = put_decimal(at, value);
    *at = ' ';
    return at + 1;
}

// The whole program over an input and an output; returns the exit status.
int flipper_run(int_source& in, const output& out, std::FILE* err);
