// Output straight to a descriptor with write(2).  With no stream buffer
// between, a failed write is seen by the call that made it: a stream can
// report a whole count written after one of its writes has failed.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstddef>

#include <unistd.h>

#include "io.h"

namespace smalltools {

struct output {
    int fd;
    // The system call that writes; a test puts its own here to have the
    // descriptor fail once and then work, or take less than it is given.
    write_function write_call = ::write;
    // fd is standard input's own open file description, offset and all
    // (flipper 0<>f 1>&0): the output goes after the whole of the input.
    bool after_input = false;
};

// For main, before anything is written: a write past the file-size limit
// (ulimit -f) is then a write error like any other, said in one line,
// rather than a death by SIGXFSZ without a word.  SIGPIPE keeps its
// default: a filter whose reader has gone ends, as a pipeline expects.
inline void file_size_limit_is_a_write_error()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

// Writes all of data, going on after a short write.  False at the first
// failure, with errno saying why.
inline bool write_all(const output& out, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write_some(out.write_call, out.fd, data, size);
        if (n < 0)
            return false;
        if (n == 0) {  // no progress and no reason: the device is full
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace smalltools
