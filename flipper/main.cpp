/*
 * Answers the arguments first, and only if they leave a run to do reverses descriptor 0 onto
 * descriptor 1.
 */
#include <cstdio>

#include "arguments.h"
#include "file_path.h"
#include "output.h"
#include "report.h"

using namespace smalltools;
using namespace flipper;

int main(int argc, char** argv)
{
    // Comes before the first call that is handed the output, so that it covers that one too.
    file_size_limit_is_a_write_error();
    const program_usage usage{"flipper",
                              "Reads a count and that many integers from standard input, up to the\n"
                              "count's last number or the end of the input (Ctrl-D at a terminal),\n"
                              "and writes them to standard output in reverse order, each followed\n"
                              "by one space.",
                              "flipper < nums.txt", "reads standard input"};
    if (const arguments_answer a = answer_arguments(argc, argv, usage, output{1}, stderr); a.done)
        return a.status;
    int status = flipper_run(0, output{1}, stderr);
    // A failed run keeps its own status; after a run that returned 0, closing the output decides
    // the exit status.
    if (status == 0)
        status = close_output(1, stderr, "flipper");
    return status;
}
