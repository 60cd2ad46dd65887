/*
 * Each capture gives the run a fresh memory file for output and a memory stream for errors, and
 * collects both once the run returns. The planned write fault lives in two file-level variables
 * that faulty_write counts down, so plan_write_fault has to come before the run it is meant for.
 * messages_source is separate: it queues input in a socket pair before anyone reads.
 */
#include "capture.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace smalltools;

namespace {

write_fault planned_kind = write_fault::fail;
int calls_to_fault = 0;

int memory_file()
{
    const int fd = memfd_create("captured_output", MFD_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("memfd_create failed");
    return fd;
}

std::string contents(int fd)
{
    std::string text;
    char buffer[65536];
    // pread takes its own offset, so the position the run's writes left behind does not matter.
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, at);
        if (n <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

// Runs run with the error stream in memory, and fills in c.err.
template <typename Run>
void with_error_stream(captured& c, Run run)
{
    char* err_text = nullptr;
    std::size_t err_size = 0;
    std::FILE* err = open_memstream(&err_text, &err_size);
    c.status = run(err);
    // Closing flushes the stream and settles err_text and err_size, which are not to be read
    // before it.
    std::fclose(err);
    c.err.assign(err_text, err_size);
    std::free(err_text);
}

}  // namespace

captured capture(const std::function<int(const output&, std::FILE*)>& run,
                 write_function write_call)
{
    const int fd = memory_file();
    output out{fd};
    if (write_call != nullptr)
        out.write_call = write_call;
    captured c;
    with_error_stream(c, [&](std::FILE* err) { return run(out, err); });
    c.out = contents(fd);
    close(fd);
    return c;
}

void plan_write_fault(write_fault kind, int at)
{
    planned_kind = kind;
    calls_to_fault = at;
}

ssize_t faulty_write(int fd, const void* data, std::size_t size)
{
    // Planned at 2, the count goes to 1, then 0, and the second call faults; after that it is
    // negative and calls write normally.
    if (--calls_to_fault != 0)
        return write(fd, data, size);
    switch (planned_kind) {
    case write_fault::fail:
        errno = EIO;
        return -1;
    case write_fault::interrupted:
        errno = EINTR;
        return -1;
    case write_fault::nothing:
        return 0;
    case write_fault::short_write:
        break;
    }
    // Half rounds down: 5 bytes become 2, but 1 stays 1, as halving it would write nothing.
    return write(fd, data, size > 1 ? size / 2 : size);
}

int messages_source(std::initializer_list<std::string> messages)
{
    int pair[2];
    // SOCK_SEQPACKET keeps each message apart, even an empty one, where a stream would run them
    // together. The messages must fit in the socket's buffer, since nothing reads while they are
    // sent.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        throw std::runtime_error("socketpair failed");
    for (const std::string& message : messages)
        if (send(pair[1], message.data(), message.size(), 0) !=
            static_cast<ssize_t>(message.size()))
            throw std::runtime_error("send failed");
    close(pair[1]);
    return pair[0];
}
