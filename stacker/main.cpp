/*
 * Runs stacker from descriptor 0 to descriptor 1, unless the arguments alone already settle the
 * exit status.
 */
#include <cstdio>

#include "arguments.h"
#include "output.h"
#include "report.h"
#include "stacker.h"

using namespace smalltools;
using namespace stacker;

int main(int argc, char** argv)
{
    // Comes before any write, the help text included, so that output past ulimit -f ends in status
    // 1 and not in SIGXFSZ.
    file_size_limit_is_a_write_error();
    const program_usage usage{"stacker",
                              "Reads weight and strength pairs from standard input, up to one whose\n"
                              "strength is 0 or the end of the input (Ctrl-D at a terminal), and\n"
                              "writes to standard output the men by weight, one a line, then their\n"
                              "tower's height.",
                              "stacker < men.txt", "reads standard input"};
    // A file name given by mistake is refused here, before any wait for input.
    if (const arguments_answer a = answer_arguments(argc, argv, usage, output{1}, stderr); a.done)
        return a.status;
    int status = stacker_run(0, output{1}, stderr);
    if (status == 0)
        status = close_output(1, stderr, "stacker");
    return status;
}
