// What every program does with arguments: it takes none for its work, so
// --help and --version are answered on standard output, and anything
// else is refused in one line that says how the program is used, rather
// than left to wait on a terminal for input that was meant as a file.
#pragma once

#include <cstdio>
#include <cstring>

#include "report.h"

#ifndef SMALLTOOLS_VERSION
#define SMALLTOOLS_VERSION "unknown"
#endif

struct program_usage {
    const char* name;
    const char* summary;  // one line: what it does
    const char* example;  // a command line that shows how it is used
    const char* how;      // how it takes its input, after "it "
};

// The answer to the arguments: done is false when there are none and the
// program is to run; else the exit status: 0 after --help or --version
// once out is closed, 1 when it could not be written or for any other
// argument.
struct arguments_answer {
    bool done;
    int status;
};

inline arguments_answer answer_arguments(int argc, char** argv, const program_usage& u,
                                         std::FILE* out, std::FILE* err)
{
    if (argc < 2)
        return {false, 0};
    const char* const first = argv[1];
    if (std::strcmp(first, "--help") == 0) {
        std::fprintf(out, "usage: %s\n%s\nIt takes no arguments but --help and --version.\n"
                          "See %s(1).\n",
                     u.example, u.summary, u.name);
        return {true, close_output(out, err, u.name)};
    }
    if (std::strcmp(first, "--version") == 0) {
        std::fprintf(out, "%s (smalltools) %s\n", u.name, SMALLTOOLS_VERSION);
        return {true, close_output(out, err, u.name)};
    }
    std::fprintf(err, "%s: unexpected argument '%s'; it %s, as in: %s\n", u.name, first, u.how,
                 u.example);
    return {true, 1};
}
