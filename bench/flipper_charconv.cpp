// The reversal as a C++ programmer would write it today, as a second
// yardstick beside scanf and printf: the whole input read into memory,
// numbers parsed with std::from_chars and written with std::to_chars into
// one buffer.  Like flipper it takes a count, then that many numbers;
// unlike flipper it checks nothing it does not need to give the same
// output on good input.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

int main()
{
    std::string input;
    char block[1 << 16];
    for (ssize_t n; (n = read(0, block, sizeof block)) > 0;)
        input.append(block, static_cast<std::size_t>(n));
    const char* at = input.data();
    const char* const end = at + input.size();
    const auto skip_space = [&] {
        while (at != end && (*at == ' ' || (*at >= '\t' && *at <= '\r')))
            ++at;
    };
    skip_space();
    std::int64_t count = 0;
    at = std::from_chars(at + (at != end && *at == '+'), end, count).ptr;
    std::vector<std::int32_t> mass(static_cast<std::size_t>(count));
    for (std::int32_t& value : mass) {
        skip_space();
        const auto [next, error] = std::from_chars(at + (at != end && *at == '+'), end, value);
        if (error != std::errc())
            return 1;
        at = next;
    }
    std::vector<char> text(12 * mass.size() + 1);
    char* out = text.data();
    for (std::size_t i = mass.size(); i-- > 0;) {
        out = std::to_chars(out, out + 11, mass[i]).ptr;
        *out++ = ' ';
    }
    const std::size_t size = static_cast<std::size_t>(out - text.data());
    return std::fwrite(text.data(), 1, size, stdout) == size && std::fflush(stdout) == 0 ? 0 : 1;
}
