// The one voice in which every program reports a failure: a single line,
// "program: what went wrong[: reason]", on the error stream.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>

inline int report_failure(std::FILE* err, const char* program,
                          const char* what, int errnum = 0)
{
    if (errnum != 0)
        std::fprintf(err, "%s: %s: %s\n", program, what, std::strerror(errnum));
    else
        std::fprintf(err, "%s: %s\n", program, what);
    return 1;
}

// Writes one piece of output and pushes it out of the stream, so that a
// failed write is seen here rather than lost at exit.
inline bool put_and_flush(std::FILE* out, const char* data, std::size_t size)
{
    return std::fwrite(data, 1, size, out) == size && std::fflush(out) == 0;
}

// For main, after a successful run: a close can still fail (a full disk
// that only the last flush discovers), and that is a failure too.
inline int close_output(std::FILE* out, std::FILE* err, const char* program)
{
    if (std::fclose(out) != 0)
        return report_failure(err, program, "write error", errno);
    return 0;
}
