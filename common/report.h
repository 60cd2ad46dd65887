// The one voice in which every program reports a failure: a single line,
// "program: what went wrong[: reason]", on the error stream.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace smalltools {

inline int report_failure(std::FILE* err, const char* program,
                          const char* what, int errnum = 0)
{
    if (errnum != 0)
        std::fprintf(err, "%s: %s: %s\n", program, what, std::strerror(errnum));
    else
        std::fprintf(err, "%s: %s\n", program, what);
    return 1;
}

// For main, after a successful run: a close can still fail (a file
// system that reports a write's failure only then, or a descriptor that
// was never open), and that is a failure too.
inline int close_output(int fd, std::FILE* err, const char* program)
{
    if (close(fd) != 0 && errno != EINTR)  // after EINTR the descriptor is closed
        return report_failure(err, program, "write error", errno);
    return 0;
}

}  // namespace smalltools
