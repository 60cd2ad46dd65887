#include <cerrno>
#include <cstdio>

#include "arguments.h"
#include "report.h"
#include "stacker.h"

int main(int argc, char** argv)
{
    const program_usage usage{"stacker",
                              "Reads weight and strength pairs from standard input, up to one whose\n"
                              "strength is 0 or the end of the input (Ctrl-D at a terminal), and\n"
                              "writes to standard output the men by weight, one a line, then their\n"
                              "tower's height.",
                              "stacker < men.txt", "reads standard input"};
    if (const arguments_answer a = answer_arguments(argc, argv, usage, stdout, stderr); a.done)
        return a.status;
    static int_source in;
    source_from_fd(in, 0);
    int status = stacker_run(in, output{1}, stderr);
    // After a read error nothing of the input is known to be consumed.
    if (in.error == 0 && !give_back_unread(in) && status == 0)
        status = report_failure(stderr, "stacker", "seek error on standard input", errno);
    if (status == 0)
        status = close_output(1, stderr, "stacker");
    return status;
}
