// flipper's stream path, which reads the input once, front to back, and
// what it shares with the file path (file_path.h): the program's name,
// the count, the message for input that runs short, and revers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "int_format.h"
#include "int_scan.h"
#include "output.h"
#include "report.h"
#include "shown.h"
#include "storage.h"

namespace flipper {

inline constexpr char program[] = "flipper";

// Reverses the first number elements of mass in place; returns 0.
int revers(std::size_t number, std::int32_t* mass);

// A message's text, built in place: with no allocation, it can still be
// given when memory has run out.  Room for the longest: three 20-digit
// numbers, a token of token_shown bytes each escaped in at most 4, its
// quotes and "...", and under 80 bytes of fixed words.
struct message {
    static constexpr std::size_t room = 256;
    char text[room] = {};
    std::size_t length = 0;
};
static_assert(message::room >
              3 * 20 + smalltools::shown_byte_room * smalltools::token_shown + 5 + 80);
// The line that says it: the name, the message and the system's reason.
static_assert(sizeof program + message::room + 256 <= smalltools::line_room);

// Reads the count; on failure returns what the message says of it, else
// an empty text.
message count_problem(smalltools::int_source& in, std::uint64_t& number);


// Reports that only read of number numbers could be read, the scan of the
// next having ended with status (error is its errno, token what it saw,
// counted from where flipper began to read); returns 1.
int report_short_input(std::FILE* err, std::uint64_t number, std::uint64_t read,
                       smalltools::scan_status status, int error,
                       const smalltools::token_seen& token);

// The whole program over an input and an output; returns the exit status.
// This is the stream path: the input is read once, front to back.
int stream_path_run(smalltools::int_source& in, const smalltools::output& out, std::FILE* err,
                    const storage_steps& steps = {});

}  // namespace flipper
