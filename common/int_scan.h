// Reading decimal integers from a descriptor, block by block, with exactly
// the acceptance rules of scanf("%d"): white space, an optional sign, then
// digits up to the first non-digit, which stays in the input.  Unlike scanf
// it says when a value does not fit, and it never reads a block it does not
// need, so a program that has read its last number returns at once instead
// of waiting on a terminal for more.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <bit>
#include <limits>
#include <type_traits>

#include <unistd.h>

struct int_source {
    int fd;                // -1 when the input is the memory below
    const char* memory;    // what is left of an input given in memory
    std::size_t memory_left;
    const char* next;      // the first byte of the block not yet consumed
    const char* end;       // end of the bytes in the block
    int error;             // errno of the read that failed, 0 while none has
    std::uint64_t taken;   // bytes brought into the block so far
    // A NUL follows the last byte read: it is neither a digit nor white
    // space, so the scanning loops stop at the end of the block without
    // testing for it on every byte.  Seven more bytes let the digits be
    // taken eight at a time without reading past the array.
    char block[(1 << 16) + 8];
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
    source.memory = nullptr;
    source.memory_left = 0;
    source.next = source.end = source.block;
    // The bytes past the NUL are looked at, though never used.
    std::memset(source.block, 0, sizeof source.block);
    source.error = 0;
    source.taken = 0;
}

inline void source_from_memory(int_source& source, const char* data,
                               std::size_t size)
{
    source_from_fd(source, -1);
    source.memory = data;
    source.memory_left = size;
}

// Puts the next bytes of the input into the block; false at the end of
// the input or on a read error.  Kept out of line: it runs once a block,
// and inlined it crowds the scanning loops out of their registers.
[[gnu::noinline]] inline bool refill(int_source& source)
{
    constexpr std::size_t room = sizeof source.block - 8;
    std::size_t got = 0;
    if (source.fd < 0) {
        got = source.memory_left < room ? source.memory_left : room;
        std::memcpy(source.block, source.memory, got);
        source.memory += got;
        source.memory_left -= got;
    } else {
        while (source.error == 0) {
            ssize_t n = read(source.fd, source.block, room);
            if (n >= 0) {
                got = static_cast<std::size_t>(n);
                break;
            }
            if (errno != EINTR)
                source.error = errno;
        }
    }
    source.taken += got;
    source.next = source.block;
    source.end = source.block + got;
    source.block[got] = '\0';
    return got > 0;
}

// How many bytes of the input have been consumed.
inline std::uint64_t consumed(const int_source& source)
{
    return source.taken - static_cast<std::uint64_t>(source.end - source.next);
}

// isspace() in the C locale, without the locale lookup.
inline bool is_c_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// How many of the eight bytes of chunk, taken in memory order, are
// digits before the first that is not.  A byte is a digit when its high
// nibble is 3 and adding 6 leaves that nibble alone; carries run only
// toward later bytes, past the first non-digit, where they do no harm.
inline unsigned digit_run(std::uint64_t chunk)
{
    constexpr std::uint64_t high = 0xF0F0F0F0F0F0F0F0;
    constexpr std::uint64_t threes = 0x3030303030303030;
    const std::uint64_t not_digit =
        ((chunk & high) ^ threes) | (((chunk + 0x0606060606060606) & high) ^ threes);
    return not_digit == 0 ? 8 : static_cast<unsigned>(std::countr_zero(not_digit)) / 8;
}

// The value of the first length (1 to 8) digits of chunk.  Shifting them
// to the top of the word leaves leading zeros below; then neighbouring
// digits, pairs and quads are combined in place.
inline std::uint64_t digits_value(std::uint64_t chunk, unsigned length)
{
    std::uint64_t v = (chunk & 0x0F0F0F0F0F0F0F0F) << (8 * (8 - length));
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FF;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFF;
    return (v * 10000 + (v >> 32)) & 0xFFFFFFFF;
}

template <typename T>
scan_status scan_int(int_source& source, T& value)
{
    static_assert(std::is_integral_v<T> && std::is_signed_v<T> &&
                  sizeof(T) <= sizeof(std::uint64_t));
    static constexpr std::uint64_t power_of_ten[9] = {
        1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

    // The cursor lives in locals so the loops run in registers; it is put
    // back into the source around every refill and on every return.
    const char* next = source.next;
    const char* end = source.end;
    auto more = [&]() {
        source.next = next;
        bool got = refill(source);
        next = source.next;
        end = source.end;
        return got;
    };

    for (;;) {
        while (is_c_space(*next))
            ++next;
        if (next != end)
            break;
        if (!more())
            return source.error ? scan_status::read_error : scan_status::end;
    }

    // Without a branch: signs come in no order a predictor could learn.
    const char sign = *next;
    const bool negative = sign == '-';
    next += negative || sign == '+';

    std::uint64_t magnitude = 0;
    bool any_digit = false;
    bool overflow = false;  // the digits go on being consumed, as scanf does
    for (;;) {
        std::uint64_t chunk;
        std::memcpy(&chunk, next, sizeof chunk);
        const unsigned length = digit_run(chunk);
        if (length != 0) {
            any_digit = true;
            overflow = overflow ||
                       __builtin_mul_overflow(magnitude, power_of_ten[length], &magnitude) ||
                       __builtin_add_overflow(magnitude, digits_value(chunk, length), &magnitude);
            next += length;
            if (length == 8)
                continue;
        }
        // The run stopped at a byte that is not a digit, or at the NUL
        // after the block, where the number may go on in the next one.
        if (next != end || !more())
            break;
    }
    source.next = next;
    if (source.error)
        return scan_status::read_error;

    if (!any_digit)
        return scan_status::not_number;
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + negative;
    if (overflow || magnitude > limit)
        return negative ? scan_status::too_small : scan_status::too_large;
    // Unsigned to signed conversion is modular, so the most negative value
    // comes out right.
    value = static_cast<T>(negative ? std::uint64_t{0} - magnitude : magnitude);
    return scan_status::ok;
}
