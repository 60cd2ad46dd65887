// The least that writing N lines with one write each can cost: the same
// number of short lines, no reading, no formatting.  stacker flushes once
// per line, so this is the floor it is compared against.
#include <cstdlib>

#include <unistd.h>

int main(int argc, char** argv)
{
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    static const char line[] = "-123456789-1234567890\n";
    for (long i = 0; i < lines; ++i)
        if (write(1, line, sizeof line - 1) != static_cast<ssize_t>(sizeof line - 1))
            return 1;
    return 0;
}
