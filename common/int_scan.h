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
#include <limits>
#include <type_traits>

#include <unistd.h>

struct int_source {
    int fd;            // -1 when the bytes in [next, end) are all there is
    const char* next;  // the first byte not yet consumed
    const char* end;
    int error;         // errno of the read that failed, 0 while none has
    char block[1 << 16];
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
    source.next = source.end = source.block;
    source.error = 0;
}

inline void source_from_memory(int_source& source, const char* data,
                               std::size_t size)
{
    source.fd = -1;
    source.next = data;
    source.end = data + size;
    source.error = 0;
}

// False at the end of the input or on a read error.
inline bool refill(int_source& source)
{
    if (source.fd < 0 || source.error != 0)
        return false;
    for (;;) {
        ssize_t got = read(source.fd, source.block, sizeof source.block);
        if (got > 0) {
            source.next = source.block;
            source.end = source.block + got;
            return true;
        }
        if (got == 0)
            return false;
        if (errno != EINTR) {
            source.error = errno;
            return false;
        }
    }
}

// isspace() in the C locale, without the locale lookup.
inline bool is_c_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

template <typename T>
scan_status scan_int(int_source& source, T& value)
{
    static_assert(std::is_integral_v<T> && std::is_signed_v<T>);
    using magnitude_type = std::make_unsigned_t<T>;

    for (;;) {
        if (source.next == source.end && !refill(source))
            return source.error ? scan_status::read_error : scan_status::end;
        if (!is_c_space(*source.next))
            break;
        ++source.next;
    }

    bool negative = false;
    if (*source.next == '+' || *source.next == '-') {
        negative = *source.next == '-';
        ++source.next;
    }
    const magnitude_type limit =
        static_cast<magnitude_type>(std::numeric_limits<T>::max()) + negative;

    magnitude_type magnitude = 0;
    bool any_digit = false;
    bool overflow = false;
    for (;;) {
        if (source.next == source.end && !refill(source)) {
            if (source.error)
                return scan_status::read_error;
            break;
        }
        unsigned digit = static_cast<unsigned char>(*source.next) - '0';
        if (digit > 9)
            break;
        any_digit = true;
        // Past the limit the digits are still consumed, as scanf does.
        if (!overflow) {
            if (magnitude > (limit - digit) / 10)
                overflow = true;
            else
                magnitude = static_cast<magnitude_type>(magnitude * 10 + digit);
        }
        ++source.next;
    }

    if (!any_digit)
        return scan_status::not_number;
    if (overflow)
        return negative ? scan_status::too_small : scan_status::too_large;
    // Unsigned to signed conversion is modular, so the most negative value
    // comes out right.
    value = static_cast<T>(negative ? magnitude_type(0) - magnitude : magnitude);
    return scan_status::ok;
}
