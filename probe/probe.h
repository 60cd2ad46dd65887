#pragma once

#include <cstddef>
#include <cstdio>

#include "output.h"

namespace probe {

// The block, which is never released.  Held in a variable that other code
// can see, it stays reachable to the end, so leak checkers count it as
// kept rather than lost; a variable private to one file could be optimised
// away, since nothing reads it.
extern char* result;

// The whole program over an output; returns the exit status.  The block
// comes from malloc, or from allocate where a test gives one.
int probe_run(const smalltools::output& out, std::FILE* err,
              void* (*allocate)(std::size_t) = nullptr);

}  // namespace probe
