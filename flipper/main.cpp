#include <cstdio>

#include "flipper.h"
#include "report.h"

int main()
{
    static int_source in;
    source_from_fd(in, 0);
    int status = flipper_run(in, stdout, stderr);
    if (status == 0)
        status = close_output(stdout, stderr, "flipper");
    return status;
}
