#include <cstdio>

#include "probe.h"
#include "report.h"

int main()
{
    int status = probe_run(stdout, stderr);
    if (status == 0)
        status = close_output(stdout, stderr, "probe");
    return status;
}
