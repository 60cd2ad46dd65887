#include <cstdio>

#include "report.h"
#include "stacker.h"

int main()
{
    static int_source in;
    source_from_fd(in, 0);
    int status = stacker_run(in, output{1}, stderr);
    if (status == 0)
        status = close_output(1, stderr, "stacker");
    return status;
}
