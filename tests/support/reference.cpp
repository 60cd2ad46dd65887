/*
 * strtoll settles a token's value, range and length; for a value in range, sscanf then reads the
 * same bytes, and any difference between the two aborts the process. Leading space is skipped by
 * hand only to recognise the end of the text and to find the sign. agrees matches the resulting
 * kind against a scanner's status.
 */
#include "reference.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

using namespace smalltools;

template <typename T>
reference_token reference_scan(const std::string& text, std::size_t from)
{
    std::size_t at = from;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (at == text.size())
        return {reference_token::end, 0, at - from};

    const char* start = text.c_str() + from;
    char* stop = nullptr;
    // strtoll leaves errno alone on success, so an old ERANGE would make a good number look out of
    // range.
    errno = 0;
    const long long value = std::strtoll(start, &stop, 10);
    if (stop == start)
        return {reference_token::not_number, 0, 0};
    const auto used = static_cast<std::size_t>(stop - start);
    const bool negative = text[at] == '-';
    // For 32 bits, 2147483648 fits a long long and is caught by the comparison; for 64 bits only
    // ERANGE can tell. The token is still used up whole: " -2147483649" gives too_small with 12
    // bytes used.
    if (errno == ERANGE || value < std::numeric_limits<T>::min() ||
        value > std::numeric_limits<T>::max())
        return {negative ? reference_token::too_small : reference_token::too_large, 0, used};

    // In range, where scanf is defined: it must agree with strtoll.
    long long scanned = 0;
    int scanned_used = 0;
    if constexpr (sizeof(T) == 4) {
        int v = 0;
        // %n is not counted in sscanf's result, so 1 means the number was converted.
        if (std::sscanf(start, "%d%n", &v, &scanned_used) != 1)
            std::abort();
        scanned = v;
    } else {
        if (std::sscanf(start, "%lld%n", &scanned, &scanned_used) != 1)
            std::abort();
    }
    if (scanned != value || static_cast<std::size_t>(scanned_used) != used)
        std::abort();
    return {reference_token::ok, value, used};
}

// The template's body is visible only here, so a T without a line like these would not link.
template reference_token reference_scan<std::int32_t>(const std::string&, std::size_t);
template reference_token reference_scan<std::int64_t>(const std::string&, std::size_t);

bool agrees(scan_status status, const reference_token& expected)
{
    switch (expected.kind) {
    case reference_token::ok: return status == scan_status::ok;
    case reference_token::end: return status == scan_status::end;
    case reference_token::not_number: return status == scan_status::not_number;
    case reference_token::too_small: return status == scan_status::too_small;
    case reference_token::too_large: return status == scan_status::too_large;
    }
    return false;
}
