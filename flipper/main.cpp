#include <cstdio>

#include "file_path.h"
#include "report.h"

int main()
{
    int status = flipper_run_descriptor(0, output{1}, stderr);
    if (status == 0)
        status = close_output(1, stderr, "flipper");
    return status;
}
