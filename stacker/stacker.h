#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "int_scan.h"
#include "output.h"

struct man {
    std::int32_t weight;
    std::int32_t strength;
};

bool special_sort_function(const man& left, const man& right);

// The height of the tower built greedily from vman, which must be sorted
// ascending by weight.
std::size_t build_a_tower(const std::vector<man>& vman);

// The whole program over an input and an output; returns the exit status.
int stacker_run(int_source& in, const output& out, std::FILE* err);
