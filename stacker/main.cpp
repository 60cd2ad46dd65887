#include <cstdio>

#include "report.h"
#include "stacker.h"

int main()
{
    static int_source in;
    source_from_fd(in, 0);
    int status = stacker_run(in, stdout, stderr);
    if (status == 0)
        status = close_output(stdout, stderr, "stacker");
    return status;
}
