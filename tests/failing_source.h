// A source over a descriptor that delivers text as its first block and
// then fails with EBADF, as a read error in the middle of the input.
#pragma once

#include <cstring>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "int_scan.h"

// Makes every later read of fd fail with EBADF: fd becomes a descriptor
// open only for writing.  (A closed one could be reused by the test's
// next open.)
inline void make_unreadable(int fd)
{
    const int write_only = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(dup3(write_only, fd, O_CLOEXEC), 0);
    close(write_only);
}

inline void source_failing_after(smalltools::int_source& source, const char* text)
{
    const int fd = memfd_create("failing_source", 0);
    ASSERT_GE(fd, 0);
    const auto size = static_cast<ssize_t>(std::strlen(text));
    ASSERT_EQ(write(fd, text, static_cast<std::size_t>(size)), size);
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    smalltools::source_from_fd(source, fd);
    ASSERT_TRUE(smalltools::refill(source));
    make_unreadable(fd);
}
