// Runs a built program as a child process with chosen standard streams and
// collects what it writes, its exit status and any signal that ended it.
#pragma once

#include <string>
#include <vector>

#include <sys/resource.h>

// A terminal is a pseudo-terminal in canonical mode without echo; the
// input is typed into it at once, so "\x04" is Ctrl-D: a read returns
// what is on the line so far, or 0 at the start of a line.
enum class stdin_kind { pipe, file, directory, closed, terminal };
// A seqpacket socket keeps each write as one message, so the messages
// show how the output was cut into writes.  A file's bytes are read back
// when the child has exited; with same_as_input, standard output is a
// copy of the input file's descriptor (flipper 0<>f 1>&0), one open file
// description for both, and the file's bytes are read back whole.
enum class stdout_kind { pipe, dev_full, closed, seqpacket, file, same_as_input };

struct run_options {
    stdin_kind in = stdin_kind::pipe;
    stdout_kind out = stdout_kind::pipe;
    // Written again and again after the input until the child stops
    // reading; empty for none.
    std::string endless;
    // Leave the write end of the input pipe open until the child exits,
    // as a terminal would, so a child that waits for more input hangs.
    bool keep_stdin_open = false;
    // RLIMIT_AS, RLIMIT_STACK and RLIMIT_FSIZE for the child; 0 leaves
    // each as it is.
    rlim_t address_space = 0;
    rlim_t stack = 0;
    rlim_t file_size = 0;
    // Standard input and output pipes set non-blocking, as a careless
    // parent may leave them, with nothing written to the one or read
    // from the other for the first tenth of a second: the child meets
    // an empty input and a full output.
    bool nonblocking = false;
    // Standard error a pipe that is full when the child starts and set
    // non-blocking, drained only after a tenth of a second: the child's
    // message must wait for room.  What filled it is not in err.
    bool stderr_full = false;
    // Kill the child after this many seconds; 0 waits for ever.
    int timeout_seconds = 0;
};

struct run_result {
    std::string out;
    std::string err;
    int status = -1;  // exit status, -1 when a signal ended the child
    int signal = 0;
    bool timed_out = false;
    std::vector<std::string> messages;  // standard output's, for a seqpacket
    long long offset = -1;  // standard input a file: its offset after the child exits
    std::string file;       // and its bytes then
};

run_result run_program(const std::string& path, const std::string& input,
                       const run_options& options = {},
                       const std::vector<std::string>& args = {});
