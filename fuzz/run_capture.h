// Runs a program's run function in-process over bytes in memory, delivered
// in pieces of the given size, and collects what it writes.
#pragma once

#include <string>

#include "capture.h"
#include "int_scan.h"

template <typename Run>
captured run_captured(Run run, const std::string& input, std::size_t piece)
{
    static smalltools::int_source source;
    smalltools::source_from_memory(source, input.data(), input.size(), piece);
    return capture(
        [&](const smalltools::output& out, std::FILE* err) { return run(source, out, err); });
}
