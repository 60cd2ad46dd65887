// The reversal done the plain way, with scanf and printf, as the yardstick
// flipper is measured against.  The numbers live on the heap only because
// ten million of them would not fit on the stack.
#include <cstdio>
#include <vector>

#include <sys/types.h>

static int revers(int number, int* mass)
{
    for (std::size_t index = 0; index < static_cast<std::size_t>(number / 2); ++index) {
        int temp_value = mass[index];
        mass[index] = mass[number - index - 1];
        mass[number - index - 1] = temp_value;
    }
    return 0;
}

int main()
{
    ssize_t count = 0;
    if (std::scanf("%zd", &count) != 1)
        return 1;
    const auto number = static_cast<std::size_t>(count);
    std::vector<int> mass(number);
    for (std::size_t i = 0; i < number; ++i)
        if (std::scanf("%d", &mass[i]) != 1)
            return 1;
    revers(static_cast<int>(number), mass.data());
    for (std::size_t i = 0; i < number; ++i)
        std::printf("%d ", mass[i]);
    return 0;
}
