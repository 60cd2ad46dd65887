// flipper as its main runs it, but with as many workers as its first
// argument asks for, however many CPUs the machine has, after taking as
// many bytes from the heap as its second says: for the rows that hold
// the file path to what it gives back, with more workers than CI's CPUs
// and at each place a page boundary of the heap may fall.
#include <cstdio>
#include <cstdlib>

#include "file_path.h"
#include "output.h"
#include "report.h"

using namespace smalltools;
using namespace flipper;

// Seen from outside, so that the shift is not optimised away.
void* volatile shift = nullptr;

int main(int argc, char** argv)
{
    file_size_limit_is_a_write_error();
    file_options options;
    options.workers = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 0;
    shift = std::malloc(argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : 1);
    int status = flipper_run(0, output{1}, stderr, options);
    if (status == 0)
        status = close_output(1, stderr, "flipper");
    std::free(shift);
    return status;
}
