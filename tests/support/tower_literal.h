// The tower's pass loop exactly as first written: a scan that walks every
// index.  Quadratic on lists where each pass stops just short of its
// limit, so it serves only as the oracle for the fast version.  Sums are
// 64-bit, as in the fast version.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "stacker.h"

inline std::size_t build_a_tower_literal(const std::vector<stacker::man>& vman)
{
    std::size_t counter = 1;
    std::int64_t weight = 0;
    std::ptrdiff_t position = 0;
    std::ptrdiff_t current_index = 0;
    bool flag = false;
    const auto n = static_cast<std::ptrdiff_t>(vman.size());
    if (n <= 1)
        return 1;
    stacker::man current_man = vman[n - 1];
    current_index = n - 1;
    auto fits = [&](std::ptrdiff_t p) {
        return vman[p].weight + weight <= current_man.strength && p < current_index;
    };
    do {
        weight = 0;
        if (counter != 1)
            current_index = position - 1;
        position = 0;
        if (fits(0))
            flag = true;
        while (fits(position)) {
            ++position;
            weight += vman[position].weight;
        }
        if (flag)
            ++counter;
        if (position > 0)
            current_man = vman[position - 1];
    } while (current_index > position && flag);
    return counter;
}

// A list on which every pass stops one short of its limit, so there are
// about n/2 passes: all weights 1 make the fit sum at p equal p + 1, and
// strength i - 1 at index i stops a pass tested against man i at i.
inline std::vector<stacker::man> many_pass_list(std::size_t n)
{
    std::vector<stacker::man> vman(n);
    for (std::size_t i = 0; i < n; ++i)
        vman[i] = {1, static_cast<std::int32_t>(i) - 1};
    return vman;
}
