#include <cstdio>

#include "arguments.h"
#include "file_path.h"
#include "report.h"

int main(int argc, char** argv)
{
    const program_usage usage{"flipper",
                              "Reads a count and that many integers from standard input and "
                              "writes\nthem in reverse order.",
                              "flipper < nums.txt", "reads standard input"};
    if (const arguments_answer a = answer_arguments(argc, argv, usage, stdout, stderr); a.done)
        return a.status;
    int status = flipper_run_descriptor(0, output{1}, stderr);
    if (status == 0)
        status = close_output(1, stderr, "flipper");
    return status;
}
