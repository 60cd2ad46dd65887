// How every fuzz target fails: the input, what was expected and what was
// found, on standard error, then abort, so that libFuzzer keeps the input
// and the log says what went wrong without a debugger.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "capture.h"

// The bytes as a C string literal would show them.
inline std::string quoted_bytes(const std::string& text)
{
    std::string shown = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        char escaped[5];
        if (byte == '"' || byte == '\\')
            std::snprintf(escaped, sizeof escaped, "\\%c", byte);
        else
            std::snprintf(escaped, sizeof escaped, byte >= 0x20 && byte < 0x7F ? "%c" : "\\x%02X",
                          byte);
        shown += escaped;
    }
    return shown + '"';
}

// A run in-process as the messages show it.
inline std::string described(const captured& run)
{
    return "status " + std::to_string(run.status) + ", out " + quoted_bytes(run.out) + ", err " +
           quoted_bytes(run.err);
}

[[noreturn]] inline void mismatch(const std::string& input, const std::string& expected,
                                  const std::string& found)
{
    std::fprintf(stderr, "input:    %s\nexpected: %s\nfound:    %s\n", input.c_str(),
                 expected.c_str(), found.c_str());
    std::abort();
}
