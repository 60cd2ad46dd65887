// What scanf("%d") makes of a text, worked out with the C library's own
// strtoll and sscanf: the oracle the scanner is checked against by the
// unit tests and the fuzz targets.
#pragma once

#include <cstddef>
#include <string>

#include "int_scan.h"

struct reference_token {
    enum { ok, end, not_number, too_small, too_large } kind;
    long long value;
    std::size_t used;  // bytes from the start of the scan to the token's end
};

// The token at from in text, read as a T (std::int32_t or std::int64_t).
// std::string keeps the text NUL-terminated; a NUL inside it is a byte
// that is neither space nor digit, to the scanner and to both functions.
template <typename T>
reference_token reference_scan(const std::string& text, std::size_t from);

// Whether a scan's status is the one the reference gives.
bool agrees(smalltools::scan_status status, const reference_token& expected);
