// What every program does with arguments: it takes none for its work, so
// --help or --version, alone, is answered on standard output, and any
// other argument list is refused in one line that names the argument and
// says how the program is used, rather than left to wait on a terminal
// for input that was meant as a file.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output.h"
#include "report.h"
#include "shown.h"

#ifndef SMALLTOOLS_VERSION
#define SMALLTOOLS_VERSION "unknown"
#endif

namespace smalltools {

// The most bytes of an unexpected argument a refusal shows: escaped, and
// with the program's name and usage, well within one line's room.
inline constexpr std::size_t argument_shown = 64;
static_assert(argument_shown * shown_byte_room + sizeof "..." + 384 <= line_room);

struct program_usage {
    const char* name;
    const char* summary;  // what it reads and writes, and how its input ends
    const char* example;  // a command line that shows how it is used
    const char* how;      // how it takes its input, after "it "
};

// The answer to the arguments: done is false when there are none and the
// program is to run; else the exit status: 0 after --help or --version
// once out is written and closed, 1 when it could not be, or for any other
// argument list.
struct arguments_answer {
    bool done;
    int status;
};

inline arguments_answer answer_arguments(int argc, char** argv, const program_usage& u,
                                         const output& out, std::FILE* err)
{
    if (argc < 2)
        return {false, 0};
    const bool help = std::strcmp(argv[1], "--help") == 0,
               version = std::strcmp(argv[1], "--version") == 0, alone = argc == 2;
    // The answer, gathered and written through the one writer of standard
    // output; room for the longest usage there is.
    char text[1024];
    int length = -1;
    if (alone && help)
        length = std::snprintf(text, sizeof text,
                               "usage: %s\n%s\n"
                               "It takes no arguments but --help and --version.\n"
                               "Exit status: 0 when the run completes; 1 on any failure, said in "
                               "one\nline on standard error.\n"
                               "See %s(1).\n",
                               u.example, u.summary, u.name);
    else if (alone && version)
        length = std::snprintf(text, sizeof text, "%s (smalltools) %s\n", u.name,
                               SMALLTOOLS_VERSION);
    if (length >= 0) {
        const auto size = std::min(static_cast<std::size_t>(length), sizeof text - 1);
        if (!write_all(out, text, size))
            return {true, report_failure(err, u.name, write_error_text, errno)};
        return {true, close_output(out.fd, err, u.name)};
    }
    // The first argument out of place: after --help or --version, the
    // one that follows it.  Shown as a token of the input is, so that the
    // line stays one line, and cut at argument_shown bytes.
    const char* const unexpected = argv[help || version ? 2 : 1];
    char shown[argument_shown * shown_byte_room + sizeof "..."];
    std::size_t used = 0;
    for (std::size_t i = 0; unexpected[i] != '\0'; ++i) {
        if (i == argument_shown) {
            std::memcpy(shown + used, "...", 3);
            used += 3;
            break;
        }
        used += shown_byte(static_cast<unsigned char>(unexpected[i]), shown + used);
    }
    say_line(err, "%s: unexpected argument \"%.*s\"; it %s, as in: %s; try '%s --help'\n",
             u.name, static_cast<int>(used), shown, u.how, u.example, u.name);
    return {true, 1};
}

}  // namespace smalltools
