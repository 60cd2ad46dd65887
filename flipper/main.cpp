#include <cstdio>

#include "flipper.h"
#include "report.h"

int main()
{
    static int_source in;
    source_from_fd(in, 0);
    int status = flipper_run(in, output{1}, stderr);
    if (status == 0)
        status = close_output(1, stderr, "flipper");
    return status;
}
