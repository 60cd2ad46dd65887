// The one voice in which every program reports a failure: a single line,
// "program: what went wrong[: reason]", on the error stream.  The line is
// made whole first and given in one write(2), through the same layer as
// the output (output.h): a standard error that a parent left non-blocking
// is waited on rather than left without the message, and the lines of
// two programs that share a terminal do not interleave.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "messages.h"
#include "output.h"

namespace smalltools {

// Room for the longest line any program says: its name, a flipper
// message (flipper.h) or a refused argument (arguments.h), and the
// system's reason.  A longer line would be cut, its line end kept.
inline constexpr std::size_t line_room = 1024;

// Writes one line, made as printf makes it, to err.  A stream with no
// descriptor under it (a memory stream, in tests) takes it through stdio.
[[gnu::format(printf, 2, 3)]] inline void say_line(std::FILE* err, const char* format, ...)
{
    char line[line_room];
    std::va_list arguments;
    va_start(arguments, format);
    const int made = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (made <= 0)
        return;
    const std::size_t length = std::min(static_cast<std::size_t>(made), sizeof line - 1);
    line[length - 1] = '\n';
    const int fd = fileno(err);
    if (fd < 0) {
        std::fwrite(line, 1, length, err);
        return;
    }
    // Nothing else goes to err, but what stdio may hold goes first.
    std::fflush(err);
    write_all(output{fd}, line, length);
}

inline int report_failure(std::FILE* err, const char* program,
                          const char* what, int errnum = 0)
{
    if (errnum != 0)
        say_line(err, "%s: %s: %s\n", program, what, std::strerror(errnum));
    else
        say_line(err, "%s: %s\n", program, what);
    return 1;
}

// For main, after a successful run: a close can still fail (a file
// system that reports a write's failure only then, or a descriptor that
// was never open), and that is a failure too.
inline int close_output(int fd, std::FILE* err, const char* program)
{
    if (close(fd) != 0 && errno != EINTR)  // after EINTR the descriptor is closed
        return report_failure(err, program, write_error_text, errno);
    return 0;
}

}  // namespace smalltools
