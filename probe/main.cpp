/*
 * Settles the arguments first, then runs the probe and closes standard output; the first failure
 * gives the exit status.
 */
#include <cstdio>

#include "arguments.h"
#include "output.h"
#include "probe.h"
#include "report.h"

using namespace smalltools;
using namespace probe;

int main(int argc, char** argv)
{
    file_size_limit_is_a_write_error();
    const program_usage usage{"probe",
                              "Reads no input; takes a 5-byte block from the heap and writes to\n"
                              "standard output a fixed series of values around it, its address\n"
                              "among them.",
                              "probe", "takes no input"};
    if (const arguments_answer a = answer_arguments(argc, argv, usage, output{1}, stderr); a.done)
        return a.status;
    int status = probe_run(output{1}, stderr);
    // A failed run has already reported its error, so the close, which could report another, is
    // left to a run that returned 0.
    if (status == 0)
        status = close_output(1, stderr, "probe");
    return status;
}
