// Runs a program's run function in-process over bytes in memory and
// collects what it writes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "int_scan.h"

struct captured {
    int status;
    std::string out, err;
};

template <typename Run>
captured run_captured(Run run, const std::string& input, std::size_t piece)
{
    static int_source source;
    source_from_memory(source, input.data(), input.size(), piece);
    char *out_text = nullptr, *err_text = nullptr;
    std::size_t out_size = 0, err_size = 0;
    std::FILE* out = open_memstream(&out_text, &out_size);
    std::FILE* err = open_memstream(&err_text, &err_size);
    captured c;
    c.status = run(source, out, err);
    std::fclose(out);
    std::fclose(err);
    c.out.assign(out_text, out_size);
    c.err.assign(err_text, err_size);
    std::free(out_text);
    std::free(err_text);
    return c;
}
