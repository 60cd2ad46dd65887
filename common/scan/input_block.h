// The input as the scanners see it: a block of bytes read from a
// descriptor (with read, or with pread from a range of a regular file) or
// taken from memory, ended by a NUL, with a margin on each side.  Every
// scanner reads its numbers from here and says how each read ended.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "io.h"
#include "output.h"

namespace smalltools {

// The most bytes any scanner loads at once, at a byte of the block or
// ending at one: the 64 bytes whose classes the counting scan takes at
// once (four SSE2 registers, or eight 64-bit words).  The block's margins
// are this wide.
inline constexpr std::size_t widest_load = 64;

// What a scan that failed on a token saw of it, for messages: where the
// token begins, in bytes from the start of the input, and the bytes the
// scan looked at (a sign and digits, or a sign and the byte that is no
// digit), at most token_shown of them.  Those bytes are the same however
// the input was cut into blocks.
inline constexpr unsigned token_shown = 20;

struct token_seen {
    std::uint64_t at;
    char text[token_shown];
    unsigned length;
    bool longer;  // the scan looked at more bytes than text holds
};

struct int_source {
    int fd;                // -1 when the input is the memory below
    // When positioned, the bytes [at, limit) of the file fd are read with
    // pread, and the descriptor's offset is left alone: threads may share
    // it, each reading a range of its own.
    bool positioned;
    std::uint64_t at;
    std::uint64_t limit;
    int limit_error;       // errno of a read at limit, which could not be read; 0 if none
    read_function read_call;
    pread_function pread_call;
    const char* memory;    // what is left of an input given in memory
    std::size_t memory_left;
    std::size_t memory_piece;  // the most that one refill takes of it
    const char* next;      // the first byte of the block not yet consumed
    const char* end;       // end of the bytes in the block
    int error;             // errno of the read that failed, 0 while none has
    bool ended;            // a read has returned 0: nothing more is read
    std::uint64_t taken;   // bytes brought into the block so far
    token_seen token;      // set by the slow scan: where its token began, and on
                           // a failure what it looked at
    // The block is read into the middle of the buffer.  A NUL follows the
    // last byte read: it is neither a digit nor white space, so the
    // scanning loops stop at the end of the block without testing for it on
    // every byte.  The margin on each side lets a number be looked at
    // widest_load bytes at a time, from its start or back from its end,
    // anywhere in the block, without reading outside the array.
    static constexpr std::size_t block_size = std::size_t{1} << 16;
    static constexpr std::size_t margin = widest_load;
    char buffer[margin + block_size + margin];
};

enum class scan_status {
    ok,
    end,         // nothing but white space before the end of the input
    not_number,  // the next token does not start with digits
    too_small,   // digits, but below the type's range
    too_large,   // digits, but above the type's range
    read_error,  // reading failed; errno is in the source's error
};

inline void source_from_fd(int_source& source, int fd)
{
    source.fd = fd;
    source.positioned = false;
    source.at = source.limit = 0;
    source.limit_error = 0;
    source.read_call = ::read;
    source.pread_call = ::pread;
    source.memory = nullptr;
    source.memory_left = 0;
    source.memory_piece = 0;
    source.next = source.end = source.buffer + int_source::margin;
    // The bytes around the block are looked at, though never used.
    std::memset(source.buffer, 0, sizeof source.buffer);
    source.error = 0;
    source.ended = false;
    source.taken = 0;
    source.token = {};
}

// Tests and fuzzers can have the memory come a few bytes at a time, as a
// pipe may deliver it, to reach the code for numbers split across blocks.
inline void source_from_memory(int_source& source, const char* data,
                               std::size_t size, std::size_t piece = SIZE_MAX)
{
    source_from_fd(source, -1);
    source.memory = data;
    source.memory_left = size;
    source.memory_piece = piece == 0 ? 1 : piece;
}

// The bytes [from, to) of the regular file fd.  If the file turns out
// shorter, the input ends early, with at short of limit.  With to_error,
// the byte at to is one that could not be read: the input then fails
// there with that errno, as it would had it been read on from from.
inline void source_from_range(int_source& source, int fd, std::uint64_t from, std::uint64_t to,
                              pread_function pread_call = ::pread, int to_error = 0)
{
    source_from_fd(source, fd);
    source.positioned = true;
    source.at = from;
    source.limit = to;
    source.limit_error = to_error;
    source.pread_call = pread_call;
}

// Whether the file ended before the range did: a read returned 0 short
// of limit, so the file is shorter now than when the range was set.
inline bool range_cut_short(const int_source& source)
{
    return source.positioned && source.ended && source.at < source.limit;
}

// Puts the next bytes of the input into the block; false at the end of
// the input or on a read error.  Kept out of line: it runs once a block,
// and inlined it crowds the scanning loops out of their registers.
//
// The first read that returns 0 ends the input for good, as it does for
// the C library's streams: at a terminal, Ctrl-D means the end, and what
// is typed after it is not part of this input.
[[gnu::noinline]] inline bool refill(int_source& source)
{
    constexpr std::size_t room = int_source::block_size;
    char* const block = source.buffer + int_source::margin;
    std::size_t got = 0;
    if (source.ended || source.error != 0) {
        // got stays 0: the end and a failure are final
    } else if (source.fd < 0) {
        got = std::min({source.memory_left, source.memory_piece, room});
        std::memcpy(block, source.memory, got);
        source.memory += got;
        source.memory_left -= got;
    } else {
        ssize_t n = 0;
        if (!source.positioned)
            n = read_some(source.read_call, source.fd, block, room);
        else if (const std::uint64_t left = source.limit - source.at; left > 0)
            n = pread_some(source.pread_call, source.fd, block,
                           left < room ? static_cast<std::size_t>(left) : room,
                           static_cast<off_t>(source.at));
        else if (source.limit_error != 0)
            n = (errno = source.limit_error, -1);
        if (n < 0)
            source.error = errno;
        else
            got = static_cast<std::size_t>(n);
        if (source.positioned)
            source.at += got;
    }
    source.ended = got == 0 && source.error == 0;
    source.taken += got;
    source.next = block;
    source.end = block + got;
    block[got] = '\0';
    return got > 0;
}

// For a regular file read with read(2): moves its offset back over what
// was read into the block but not consumed, so that the next reader of
// the file gets it, as head(1) leaves it; false, with errno, if that
// fails.  Anything else is left alone: a pipe cannot give bytes back.
inline bool give_back_unread(const int_source& source, lseek_function lseek_call = ::lseek)
{
    struct stat about;
    const auto unread = static_cast<off_t>(source.end - source.next);
    if (unread == 0 || source.positioned || fstat(source.fd, &about) != 0 ||
        !S_ISREG(about.st_mode))
        return true;
    return lseek_call(source.fd, -unread, SEEK_CUR) >= 0;
}

// Whether in and out are one regular file, however each was opened.
inline bool same_regular_file(int in, int out)
{
    struct stat a, b;
    return fstat(in, &a) == 0 && fstat(out, &b) == 0 && S_ISREG(a.st_mode) &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether out, the same regular file as in, is a copy of in, one open
// file description for both, so that the one offset moves with every
// read and every write; with separate descriptions (<f >>f) each has its
// own.  Told by moving in's offset and looking at out's, then moving it
// back.
inline bool shares_offset(int in, int out)
{
    const off_t at = lseek(in, 0, SEEK_CUR);
    if (at < 0 || lseek(out, 0, SEEK_CUR) != at || lseek(in, at + 1, SEEK_SET) != at + 1)
        return false;
    const bool shared = lseek(out, 0, SEEK_CUR) == at + 1;
    return lseek(in, at, SEEK_SET) == at && shared;
}

// For a run that has read all it needs and is about to write.  Where the
// output shares the input's offset, that offset is moved to the end of
// the file, so that the output goes after the whole input and overwrites
// none of it, as a program that read everything first would leave it;
// the bytes read but not consumed are then given up, not given back, so
// that nothing seeks back over the output.  False, with errno, if the
// offset could not be moved.
inline bool begin_output(const output& out, int_source& in)
{
    if (!out.after_input)
        return true;
    in.next = in.end;
    return lseek(out.fd, 0, SEEK_END) >= 0;
}

// How many bytes of the input have been consumed.
inline std::uint64_t consumed(const int_source& source)
{
    return source.taken - static_cast<std::uint64_t>(source.end - source.next);
}

}  // namespace smalltools
