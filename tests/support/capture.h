// Runs a program's run function in-process and collects its status and
// what it wrote: the output through a memory file, the error stream in
// memory.
#pragma once

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>

#include "output.h"

struct captured {
    int status;
    std::string out, err;
};

// The output is a descriptor; write_call, if given, writes in place of
// write(2).
captured capture(const std::function<int(const smalltools::output&, std::FILE*)>& run,
                 smalltools::write_function write_call = nullptr);

// A write(2) that goes wrong once: the call numbered at (from 1) after
// plan_write_fault fails with EIO, writes only half of what it is given
// (at least one byte), is interrupted by a signal before writing
// anything (EINTR), or writes nothing and returns 0; every other call is
// write(2) itself.
enum class write_fault { fail, short_write, interrupted, nothing };
void plan_write_fault(write_fault kind, int at);
ssize_t faulty_write(int fd, const void* data, std::size_t size);

// A descriptor that reads as the given messages, one read each, then the
// end: an empty message reads as 0 bytes with more still to come, as
// Ctrl-D does at a terminal.  The sending end is closed, so a reader that
// goes on past an empty message gets the rest, then a real end, and
// never hangs.  The caller closes the descriptor.
int messages_source(std::initializer_list<std::string> messages);
