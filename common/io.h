// Every read and write the programs make of a descriptor goes through
// here, so that two things are done in one place: a call a signal
// interrupted is made again, and a descriptor that a parent left
// non-blocking (a pipe whose writer is late, or whose reader is slow) is
// waited on with poll until it is ready, as a blocking one would be.
#pragma once

#include <cerrno>
#include <cstddef>

#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

namespace smalltools {

// The system calls that read and write; a test puts its own here to have
// a call fail, come back short or meet a changed file.
using read_function = ssize_t (*)(int, void*, std::size_t);
using pread_function = ssize_t (*)(int, void*, std::size_t, off_t);
using write_function = ssize_t (*)(int, const void*, std::size_t);
using lseek_function = off_t (*)(int, off_t, int);

// One test of errno says "would block" on Linux, every architecture.
static_assert(EAGAIN == EWOULDBLOCK);

// Makes call until it does something or fails for a reason of its own:
// after EINTR at once, after EAGAIN once fd is ready for events.  A
// failure of poll itself is the call's failure, with poll's errno.
template <typename Call>
ssize_t until_done(int fd, short events, Call call)
{
    for (;;) {
        const ssize_t n = call();
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return -1;
        pollfd ready{fd, events, 0};
        if (poll(&ready, 1, -1) < 0 && errno != EINTR)
            return -1;
    }
}

// read(2), pread(2) and write(2) as until_done makes them: the bytes
// moved, or -1 with errno for a failure that waiting cannot mend.
inline ssize_t read_some(read_function call, int fd, void* data, std::size_t size)
{
    return until_done(fd, POLLIN, [&] { return call(fd, data, size); });
}

inline ssize_t pread_some(pread_function call, int fd, void* data, std::size_t size, off_t at)
{
    return until_done(fd, POLLIN, [&] { return call(fd, data, size, at); });
}

inline ssize_t write_some(write_function call, int fd, const void* data, std::size_t size)
{
    return until_done(fd, POLLOUT, [&] { return call(fd, data, size); });
}

}  // namespace smalltools
