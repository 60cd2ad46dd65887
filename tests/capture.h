// Runs a function that writes to an output and an error stream, with both
// streams in memory, and collects its status and what it wrote.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

struct captured {
    int status;
    std::string out, err;
};

template <typename Run>
captured capture(Run run)
{
    char *out_text = nullptr, *err_text = nullptr;
    std::size_t out_size = 0, err_size = 0;
    std::FILE* out = open_memstream(&out_text, &out_size);
    std::FILE* err = open_memstream(&err_text, &err_size);
    captured c;
    c.status = run(out, err);
    std::fclose(out);
    std::fclose(err);
    c.out.assign(out_text, out_size);
    c.err.assign(err_text, err_size);
    std::free(out_text);
    std::free(err_text);
    return c;
}
