// How bytes from outside (a token of the input, an argument) are shown
// in a message, so that the message stays one line of plain text:
// printable ASCII as it is, a quote or a backslash after a backslash, any
// other byte as \xHH in upper case.
#pragma once

#include <cstddef>

namespace smalltools {

// The most bytes shown_byte writes.
inline constexpr std::size_t shown_byte_room = 4;

// Writes byte as it is shown at to; returns how many bytes that took.
inline std::size_t shown_byte(unsigned char byte, char* to)
{
    if (byte == '"' || byte == '\\') {
        to[0] = '\\';
        to[1] = static_cast<char>(byte);
        return 2;
    }
    if (byte >= 0x20 && byte < 0x7F) {
        to[0] = static_cast<char>(byte);
        return 1;
    }
    constexpr char hex[] = "0123456789ABCDEF";
    to[0] = '\\';
    to[1] = 'x';
    to[2] = hex[byte >> 4];
    to[3] = hex[byte & 15];
    return 4;
}

}  // namespace smalltools
