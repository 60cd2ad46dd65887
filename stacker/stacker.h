#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "int_scan.h"
#include "output.h"

namespace stacker {

struct man {
    std::int32_t weight;
    std::int32_t strength;
};

bool special_sort_function(const man& left, const man& right);

// realloc(3), or a test's own that fails when it chooses; what it gives
// is released with free(3).  stacker takes all of its memory through
// one, so that running out of it is an answer (a throw would need memory
// for the exception).
using reallocate_function = void* (*)(void*, std::size_t);

// The height of the tower built greedily from vman, which must be sorted
// ascending by weight; 0 if the room it works in cannot be had.
std::size_t build_a_tower(std::span<const man> vman,
                          reallocate_function reallocate = std::realloc);

// The whole program over an input and an output; returns the exit status.
int stacker_run_input(smalltools::int_source& in, const smalltools::output& out,
                      std::FILE* err, reallocate_function reallocate = std::realloc);

// stacker over descriptor fd, leaving a regular file's offset just past
// the last byte read, so that the next reader gets the rest, as head(1)
// leaves it; returns the exit status.
int stacker_run(int fd, const smalltools::output& out, std::FILE* err,
                smalltools::lseek_function lseek_call = ::lseek);

}  // namespace stacker
