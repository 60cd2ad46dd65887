#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "int_scan.h"

// Reverses the first number elements of mass in place; returns 0.
int revers(std::size_t number, std::int32_t* mass);

// The whole program over an input and an output; returns the exit status.
int flipper_run(int_source& in, std::FILE* out, std::FILE* err);
